#!/usr/bin/env bash
# The installed tandrel-cli draws a preview: cmake --install into a prefix of the test's own,
# then a label drawn by the program installed there. Usage: check_installed_preview.sh BUILD_DIR
set -u
build="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
printf '^XA^FO20,20^A0N,40,40^FDTandrel^FS^FO20,80^BY2^BCN,60,Y^FD12345^FS^XZ' >"$work/etikett.zpl"
"$work/prefix/bin/tandrel-cli" --render "$work/etikett.zpl" --preview "$work/etikett.png" \
  >"$work/out.txt" 2>"$work/err.txt"
code=$?
check "the installed program draws the label" \
  '[ $code -eq 0 ] && [ "$(head -c 8 "$work/etikett.png" | od -An -tx1 | tr -d " ")" = "89504e470d0a1a0a" ]'
check "and says nothing is missing" '[ ! -s "$work/err.txt" ]'
# Without its fonts it says which one is missing.
rm -rf "$work/prefix/share/tandrel/fonts"
"$work/prefix/bin/tandrel-cli" --render "$work/etikett.zpl" --preview "$work/uten.png" \
  >"$work/out.txt" 2>"$work/err.txt"
code=$?
check "without fonts: exit code 1 and the missing font named" \
  '[ $code -eq 1 ] && grep -q "^Skrifttypen til forh.ndsvisningen mangler: $work/prefix/share/tandrel/fonts/" "$work/err.txt"'
# A label generated without the fonts still prints: the fit check notes, for each data file,
# that it could not measure the values.
printf '^XA^CI28^PW200^FO10,10^A0N,30^FD[Kunde]^FS^FO10,50^BY2^BCN,40,Y^FD[Kode]^FS^XZ' \
  >"$work/mal.zpl"
printf '<ordre><variable name="Kunde">Blåbær Rørlegger AS</variable></ordre>' >"$work/a.xml"
printf '<ordre><variable name="Kode">12345</variable></ordre>' >"$work/b.xml"
"$work/prefix/bin/tandrel-cli" --mal "$work/mal.zpl" --xml "$work/a.xml" --xml "$work/b.xml" \
  --printer "$work/{navn}.prn" --ini "$work/Tandrel.ini" >"$work/out.txt" 2>"$work/err.txt"
code=$?
missing="Advarsel: Om verdiene f.r plass p. etiketten, er ikke sjekket: Skrifttypen til \
forh.ndsvisningen mangler: $work/prefix/share/tandrel/fonts/texgyreheroscn-bold.otf"
check "without fonts: the printer files are written, exit code 0" \
  '[ $code -eq 0 ] && grep -q "FDBlåbær Rørlegger AS^FS" "$work/a.prn" && grep -q "FD12345^FS" "$work/b.prn"'
check "and each data file notes that the fit was not checked, naming the font" \
  '[ "$(grep -c "^$work/[ab].xml: $missing$" "$work/err.txt")" -eq 2 ]'
# A damaged face (a truncated file) is refused, not read past its end: the label is written
# with a note that the fit was not checked.
mkdir -p "$work/prefix/share/tandrel/fonts"
head -c 3000 "$build/bin/fonts/DejaVuSansMono-Bold.ttf" \
  >"$work/prefix/share/tandrel/fonts/DejaVuSansMono-Bold.ttf"
printf '^XA^CI28^PW200^FO10,10^ADN^FD[Kunde]^FS^XZ' >"$work/mal.zpl"
"$work/prefix/bin/tandrel-cli" --mal "$work/mal.zpl" --xml "$work/a.xml" --printer "$work/c.prn" \
  --ini "$work/Tandrel.ini" >"$work/out.txt" 2>"$work/err.txt"
code=$?
check "a truncated font: exit code 0, the printer file written, the font named" \
  '[ $code -eq 0 ] && grep -q "FDBlåbær Rørlegger AS^FS" "$work/c.prn" &&
   grep -q "^Advarsel: Om verdiene f.r plass p. etiketten, er ikke sjekket: Skrifttypen til forh.ndsvisningen kan ikke leses: $work/prefix/share/tandrel/fonts/DejaVuSansMono-Bold.ttf$" "$work/err.txt"'
checks_done
