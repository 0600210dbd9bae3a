#!/usr/bin/env bash
# The preview as a user runs it: tandrel-cli --render and --preview write PNG pictures whose
# barcodes zbarimg reads back, the label files beside them, and the warnings for values that
# no longer fit. Usage: check_preview_cli.sh DATA_DIR CLI [RUNNER...]
set -u
data="$1"
shift
cli=("$@")
[ "${cli[0]}" = "" ] && cli=("${cli[@]:1}")
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/preview" && pwd)"
cp "$fixtures"/*.zpl "$data/etikett.zpl" "$data/ordre.xml" "$work/"
cd "$work"
run() { "${cli[@]}" "$@" 2>err.txt | tr -d '\r' >out.txt; code=${PIPESTATUS[0]}; tr -d '\r' <err.txt >err2.txt; mv err2.txt err.txt; }
# The width and height in a PNG's header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
scanned() { zbarimg -q "$1" 2>/dev/null | sort | tr '\n' '|'; }

# Barcodes read back from the pictures.
while read -r fixture expected; do
  run --render "$fixture.zpl" --preview "$fixture.png"
  check "$fixture: rendered" '[ $code -eq 0 ] && [ -f "$fixture.png" ]'
  check "$fixture: zbarimg reads $expected" '[ "$(scanned "$fixture.png")" = "$expected" ]'
done <<'TABLE'
code128 CODE-128:12345678|CODE-128:ABC|CODE-128:Tandrel-128|
code39 CODE-39:CODE39|CODE-39:RATIO2|
interleaved I2/5:12345678|
qr QR-Code:MORD2026|QR-Code:https://tandrel.no/spor/123|
TABLE
printf '^XA^PW300^LL500^FO40,20^BY2^BCR,80,Y^FDROTERT-42^FS^FO160,20^BY2^BCB,80,N^FDBUNN-7^FS^XZ' >turned.zpl
run --render turned.zpl --preview turned.png
check "turned Code 128 read back" '[ "$(scanned turned.png)" = "CODE-128:BUNN-7|CODE-128:ROTERT-42|" ]'

# --render: every label, the commands not drawn, the message.
run --render two_labels.zpl --preview to.png
check "--render says where the picture went" '[ "$(cat out.txt)" = "Forhåndsvisning skrevet: to.png" ]'
check "second label beside the first" '[ -f to.png ] && [ -f to-2.png ] && [ ! -f to-3.png ]'
printf '^XA^MD10^PR4^FO10,10^A0N,30^FDx^FS^MD5^XZ' >ukjent.zpl
run --render ukjent.zpl --preview ukjent.png
check "commands not drawn are listed" '[ $code -eq 0 ] && [ "$(cat err.txt)" = "Forhåndsvisningen tegnet ikke: ^MD (2), ^PR (1)" ]'

# Size and density: the file's ^PW/^LL, else --label-size/--dpmm, else the settings.
printf '^XA^FO10,10^GB20,20,20^FS^XZ' >uten.zpl
run --render uten.zpl --preview standard.png
check "default 101.6x152.4 mm at 8 dots/mm" '[ "$(size standard.png)" = "813x1219" ]'
run --render uten.zpl --preview liten.png --label-size 50x30 --dpmm 12
check "--label-size and --dpmm" '[ "$(size liten.png)" = "600x360" ]'
printf '[Program]\r\nEtikett=60,5x40\r\nPunkttetthet=6\r\n' >preview.ini
run --render uten.zpl --preview ini.png --ini preview.ini
check "Etikett= and Punkttetthet= in [Program]" '[ "$(size ini.png)" = "363x240" ]'
run --render uten.zpl --preview x.png --dpmm 7
check "--dpmm 7 is wrong usage" '[ $code -eq 2 ] && grep -q "^tandrel-cli: --dpmm må være 6, 8, 12 eller 24" err.txt'
run --render uten.zpl --preview x.png --label-size 100
check "--label-size without x is wrong usage" '[ $code -eq 2 ]'

# A filled label: alone no printer file; beside --printer both; {navn} in a batch.
run --mal etikett.zpl --xml ordre.xml --preview fylt.png
check "--preview alone writes only the picture" '[ $code -eq 0 ] && [ -f fylt.png ] && [ "$(ls *.prn 2>/dev/null)" = "" ]'
check "--preview alone says so" '[ "$(cat out.txt)" = "Forhåndsvisning skrevet: fylt.png" ]'
run --mal etikett.zpl --xml ordre.xml --printer fylt.prn --preview fylt2.png
check "--preview beside --printer writes both" '[ $code -eq 0 ] && [ -f fylt.prn ] && [ -f fylt2.png ]'
check "the preview reads the filled barcode" '[ "$(scanned fylt2.png)" = "CODE-128:ORD-2026-0457|" ]'
cp ordre.xml andre.xml
run --mal etikett.zpl --xml ordre.xml --xml andre.xml --preview "{navn}.png"
check "{navn} names each data file's picture" '[ $code -eq 0 ] && [ -f ordre.png ] && [ -f andre.png ]'
run --mal etikett.zpl --xml ordre.xml --xml andre.xml --preview samme.png
check "a batch without {navn} is wrong usage" '[ $code -eq 2 ]'

# Another printer language: a clear message and exit 1; the printer file is still written.
printf 'N\r\nA50,0,0,1,1,1,N,"[Kunde]"\r\nP1\r\n' >epl.txt
run --mal epl.txt --xml ordre.xml --printer epl.prn --preview epl.png
check "EPL: exit 1" '[ $code -eq 1 ]'
check "EPL: the printer file is written" 'grep -q "Blåbær" epl.prn'
check "EPL: the message says the preview draws ZPL" 'grep -q "^Printerfilen er ikke ZPL (den har ingen ^XA); forhåndsvisningen tegner bare ZPL.$" err.txt'
check "EPL: no picture" '[ ! -f epl.png ]'
run --render epl.prn --preview epl.png
check "--render of EPL: exit 1 and the message" '[ $code -eq 1 ] && grep -q "tegner bare ZPL" err.txt'

checks_done
