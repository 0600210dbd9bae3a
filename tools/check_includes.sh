#!/usr/bin/env bash
# Checks the rule of which folder may include which (README, "Layout"): each folder of the
# program may include only itself and the folders below it, so that the core builds and is
# tested without any window, printing stays out of what does not deliver, and the two
# windows never include each other. Prints every include that breaks the rule.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# folder: the folders its sources may include from
allowed_for() {
  case "$1" in
    platform) echo "platform" ;;
    settings) echo "platform settings" ;;
    generation) echo "platform settings generation" ;;
    delivery) echo "platform settings generation delivery" ;;
    preview) echo "platform preview" ;;
    cli) echo "platform settings generation delivery preview cli" ;;
    ui) echo "platform settings generation delivery preview ui" ;;
    ui/win32) echo "platform settings generation delivery preview ui ui/win32" ;;
    ui/qt) echo "platform settings generation delivery preview ui ui/qt" ;;
    app | app/linux) echo "platform settings generation delivery preview ui ui/win32 ui/qt" ;;
    *) echo "*" ;;
  esac
}

broken=0
while IFS= read -r file; do
  folder="$(dirname "$file")"
  allowed="$(allowed_for "$folder")"
  [ "$allowed" = "*" ] && continue
  while IFS= read -r included; do
    target="$(dirname "$included")"
    ok=0
    for a in $allowed; do
      if [ "$target" = "$a" ]; then
        ok=1
      fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file: includes \"$included\", but $folder/ may include only: $allowed"
      broken=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.cpp' '*.h' | grep -v '^\(tests\|benchmarks\|fuzz\|tools\)/')

if [ $broken -ne 0 ]; then
  exit 1
fi
echo "Includes follow the folder rule."
