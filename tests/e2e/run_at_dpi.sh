#!/usr/bin/env bash
# Runs a Windows program under Wine with the display set to the given dots per inch, in a
# Wine prefix of its own: the prefix that TANDREL_WINEPREFIX names (else the project's)
# with "-dpiN" appended, made and set on first use.
#
#   run_at_dpi.sh DPI WINE-RUN PROGRAM [ARGUMENTS...]
#
# WINE-RUN is the project's scripts/wine-run.sh, which makes a missing prefix.
set -euo pipefail
dpi="$1" wine_run="$2"
shift 2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export TANDREL_WINEPREFIX="${TANDREL_WINEPREFIX:-$root/build/wineprefix}-dpi$dpi"
if ! grep -qs "^\"LogPixels\"=$(printf 'dword:%08x' "$dpi")" "$TANDREL_WINEPREFIX/user.reg"; then
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  # The setting reaches the prefix's files when its server ends.
  WINEPREFIX="$TANDREL_WINEPREFIX" wineserver --wait || true
fi
exec "$wine_run" "$@"
