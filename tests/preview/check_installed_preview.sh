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
checks_done
