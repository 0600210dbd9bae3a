#!/usr/bin/env bash
# Runs the built tandrel-cli as a script would, on the sample files: the printer file's
# bytes, the texts printed and the exit codes. Usage: check_cli.sh DATA_DIR CLI [RUNNER...]
set -u
data="$1"
shift
cli=("$@")
[ "${cli[0]}" = "" ] && cli=("${cli[@]:1}")
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

cp "$data/etikett.zpl" "$data/ordre.xml" "$data/ordre-uten-bom.xml" "$work/"
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >"$work/innstillinger.ini"
ini_before="$(md5sum <"$work/innstillinger.ini")"
cd "$work"

out="$("${cli[@]}" --mal etikett.zpl --xml ordre.xml --printer etikett.prn --ini innstillinger.ini 2>err.txt)"
code=$?
check "sample run exits 0" '[ $code -eq 0 ]'
check "sample run says Printerfil generert!" '[ "$(printf %s "$out" | tr -d "\r")" = "Printerfil generert!" ]'
check "printer file has no byte-order mark" '[ "$(head -c 3 etikett.prn | od -An -tx1 | tr -d " ")" != "efbbbf" ]'
check "customer filled in UTF-8" 'grep -q "Kunde: Blåbær Rørleggerservice AS" etikett.prn'
check "fallback value from the settings file" 'grep -q "Pakket av Kari Nordmann – Tandrel AS" etikett.prn'
check "placeholder in a value filled, no bracket left" '! grep -q "\[" etikett.prn'
check "line breaks kept as CR LF" '[ "$(grep -c $'"'"'\r$'"'"' etikett.prn)" -eq 13 ]'
check "settings file never written" '[ "$(md5sum <innstillinger.ini)" = "$ini_before" ]'

# A data file saved as UTF-8 without a byte-order mark, as Notepad and XML tools save it.
"${cli[@]}" --quiet --mal etikett.zpl --xml ordre-uten-bom.xml --printer uten-bom.prn \
  --ini innstillinger.ini >out.txt 2>err.txt
code=$?
check "UTF-8 data without mark exits 0" '[ $code -eq 0 ]'
check "UTF-8 data without mark read as UTF-8" 'grep -q "Kunde: Ærlig Håndverk Sør AS" uten-bom.prn'
check "UTF-8 data without mark in values and names" 'grep -q "Rørtype: Kobberrør  Ø 15 mm" uten-bom.prn'

"${cli[@]}" --mal mangler.zpl --xml ordre.xml --printer ut2.prn >out.txt 2>err.txt
code=$?
check "failure exits 1" '[ $code -eq 1 ]'
check "failure message with its full stop on standard error" '[ "$(tr -d "\r" <err.txt)" = "The specified file was not found." ]'
check "no printer file after a failure" '[ ! -e ut2.prn ]'

"${cli[@]}" --mal etikett.zpl >out.txt 2>err.txt
code=$?
check "wrong usage exits 2" '[ $code -eq 2 ]'
check "wrong usage shows how to use it" 'grep -q "Bruk: tandrel-cli" err.txt'

# Without --ini: the desktop program's Tandrel.ini in the command line's own folder.
mkdir installert
cp "${cli[${#cli[@]}-1]}" installert/
printf '[Variabler]\r\nHylle=B-12\r\n' >installert/Tandrel.ini
printf '[Hylle]' >hylle.txt
installed=("${cli[@]:0:${#cli[@]}-1}" "installert/$(basename "${cli[${#cli[@]}-1]}")")
"${installed[@]}" --quiet --mal hylle.txt --xml ordre.xml --printer hylle.prn >out.txt 2>err.txt
code=$?
check "default settings file beside the program" '[ $code -eq 0 ] && [ "$(cat hylle.prn)" = "B-12" ]'
check "quiet prints nothing" '[ ! -s out.txt ]'

checks_done
