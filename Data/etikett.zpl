^XA
^CI28
^PW800
^LL600
^FO40,30^A0N,45,45^FDPrinterfil for rør^FS
^FO40,90^A0N,30,30^FDKunde: [Kunde]^FS
^FO40,130^A0N,30,30^FDLeveringsadresse: [Adresse], [Postnr] [Sted]^FS
^FO40,170^A0N,30,30^FDOrdrenr: [OrdreNr]   Dato: [DagensDato]^FS
^FO40,210^A0N,30,30^FDRørtype: [Rørtype]  Ø [Diameter] mm  Lengde: [Lengde] m^FS
^FO40,250^A0N,30,30^FDMerknad: [Merknad]^FS
^FO40,300^BY2^BCN,100,Y,N,N^FD[OrdreNr]^FS
^FO40,440^A0N,25,25^FDPakket av [Pakker] – [Firma]^FS
^XZ
