#!/usr/bin/env bash
# Makes the Windows installer from the release folder (cmake --install with the component
# "program"), so that it holds exactly the files of the release zip:
#
#   make-msi.sh FOLDER VERSION OUT.msi
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: make-msi.sh FOLDER VERSION OUT.msi" >&2
  exit 2
fi
folder="$(realpath "$1")" version="$2" out="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fragment="$(mktemp --suffix=.wxs)"
trap 'rm -f "$fragment"' EXIT
# wixl reads the files relative to the folder it runs in.
out="$(realpath "$out")"
cd "$folder"
find . -type f | LC_ALL=C sort |
  wixl-heat --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir \
    -p ./ --win64 >"$fragment"
wixl --arch x64 -D Version="$version" -D SourceDir=. -D Win64=yes \
  -o "$out" "$here/tandrel.wxs" "$fragment"
