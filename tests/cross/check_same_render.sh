#!/usr/bin/env bash
# Both builds draw alike: the same printer files rendered by the Linux tandrel-cli and by
# tandrel-cli.exe under Wine give PNG files with the same bytes, label by label.
#
#   check_same_render.sh LINUX_TANDREL_CLI WINDOWS_TANDREL_CLI_EXE [PRINTER_FILE ...]
#
# Without printer files it renders labels.zpl beside this script and the samples of Data/.
set -u
if [ $# -lt 2 ]; then
  echo "usage: check_same_render.sh tandrel-cli tandrel-cli.exe [printer file ...]" >&2
  exit 2
fi
native="$(realpath "$1")" windows="$(realpath "$2")"
shift 2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$here/labels.zpl" "$root/Data/etikett.zpl")

source "$root/tests/support/checks.sh"

for file in "${files[@]}"; do
  name="$(basename "${file%.*}")"
  mkdir -p "$work/linux" "$work/windows"
  "$native" --render "$file" --preview "$work/linux/$name.png" >/dev/null 2>"$work/err.txt"
  code=$?
  check "tandrel-cli draws $name" '[ $code -eq 0 ] || { cat "$work/err.txt"; false; }'
  # Under Wine, in the build's bin folder with its fonts, and a Windows locale of its own.
  (cd "$(dirname "$windows")" &&
    LC_ALL=C "$root/scripts/wine-run.sh" "$(basename "$windows")" --render "$file" \
      --preview "$work/windows/$name.png" >/dev/null 2>"$work/err.txt")
  code=$?
  check "tandrel-cli.exe draws $name under Wine" '[ $code -eq 0 ] || { cat "$work/err.txt"; false; }'
  for picture in "$work/linux/$name"*.png; do
    label="$(basename "$picture")"
    check "$label has the same bytes from both builds" \
      'cmp -s "$picture" "$work/windows/$label"'
  done
  check "both builds drew the same number of labels of $name" \
    '[ "$(ls "$work/linux" | grep -c "^$name")" = "$(ls "$work/windows" | grep -c "^$name")" ]'
done

checks_done
