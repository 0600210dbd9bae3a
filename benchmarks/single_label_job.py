"""The single label job of the start-up benchmarks: an 835-byte ZPL label with 12
placeholders (one of them [DagensDato]), its data file and an empty settings file."""
import os

NAMES = ["Kunde", "Adresse", "Postnr", "Sted", "OrdreNr", "DagensDato", "Rørtype", "Diameter",
         "Lengde", "Merknad", "Pakker", "Firma"]


def write_job(work):
    """Writes the template, the data file and the settings file into work; returns their paths."""
    label = ("\ufeff^XA\r\n^CI28\r\n^PW800\r\n^LL1200\r\n"
             "^FO40,30^A0N,45,45^FDPrinterfil for rør^FS\r\n"
             "^FO40,90^GB720,3,3^FS\r\n")
    for i, name in enumerate(NAMES):
        label += f"^FO40,{120 + 60 * i}^A0N,30,30^FB720,1,0,L^FD{name}: [{name}]^FS\r\n"
    label += "^FO40,860^BY2^BCN,100,Y,N,N^FD[OrdreNr]^FS\r\n^PQ1,0,1,Y\r\n^XZ\r\n"
    data = "\ufeff<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ordre>\r\n"
    for name in NAMES:
        if name != "DagensDato":
            data += f"  <variable name=\"{name}\">Verdi for {name}, øæå</variable>\r\n"
    data += "</ordre>\r\n"
    mal, xml, ini = (os.path.join(work, n) for n in ("etikett.zpl", "ordre.xml", "Tandrel.ini"))
    with open(mal, "w", encoding="utf-8", newline="") as f:
        f.write(label)
    with open(xml, "w", encoding="utf-8", newline="") as f:
        f.write(data)
    open(ini, "w").close()
    return mal, xml, ini
