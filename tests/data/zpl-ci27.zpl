^XA
^CI27
^FO40,40^A0N,40,40^FDMottaker: [Kunde]^FS
^FO40,100^A0N,30,30^FDVare: [Vare]^FS
^FO40,150^A0N,30,30^FDPris: [Pris]^FS
^FO40,200^A0N,25,25^FDKvalitet: Førsteklasses^FS
^XZ
