#!/usr/bin/env bash
# Runs the built tandrel-cli as a script would, on the sample files: the printer file's
# bytes, the texts printed and the exit codes. Usage: check_cli.sh DATA_DIR CLI [RUNNER...]
set -u
data="$1"
shift
cli=("$@")
[ "${cli[0]}" = "" ] && cli=("${cli[@]:1}")
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)"

cp "$data/etikett.zpl" "$data/ordre.xml" "$data/ordre-uten-bom.xml" "$work/"
printf '[Variabler]\r\nPakker=Kari Nordmann\r\nFirma=Tandrel AS\r\n' >"$work/innstillinger.ini"
ini_before="$(md5sum <"$work/innstillinger.ini")"
cd "$work"
# Windows programs take backslashes; Wine runs them.
sep=/
[ ${#cli[@]} -gt 1 ] && sep='\'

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
check "failure message with its full stop on standard error" '[ "$(tr -d "\r" <err.txt | head -n 1)" = "The specified file was not found." ]'
check "failure names the template and its full path" '[ "$(tr -d "\r" <err.txt | sed -n 2p)" = "mal: $(pwd -P)${sep}mangler.zpl" ] || [ "$(tr -d "\r" <err.txt | sed -n 2p | tr "\\\\" /)" = "mal: Z:$(pwd -P)/mangler.zpl" ]'
check "no printer file after a failure" '[ ! -e ut2.prn ]'

"${cli[@]}" --mal etikett.zpl >out.txt 2>err.txt
code=$?
check "wrong usage exits 2" '[ $code -eq 2 ]'
check "wrong usage says what is wrong in one line, then where to learn more" '[ "$(tr -d "\r" <err.txt)" = "tandrel-cli: --mal og --xml må oppgis
Prøv «tandrel-cli --help» for mer informasjon." ]'
"${cli[@]}" --mal --xml ordre.xml --printer ut3.prn >out.txt 2>err.txt
code=$?
check "an option given as a value is wrong usage" '[ $code -eq 2 ] && [ ! -e ut3.prn ] && grep -q "tandrel-cli: --mal mangler en fil" err.txt'
"${cli[@]}" --help >out.txt 2>err.txt
code=$?
check "help explains the sources and shows the batch example" '[ $code -eq 0 ] && grep -q "3. seksjonen \[Variabler\]" out.txt && grep -qF "{navn}.prn" out.txt'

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

# Check, warnings and strict.
"${cli[@]}" --check --mal etikett.zpl --xml ordre.xml --ini innstillinger.ini >out.txt 2>err.txt
code=$?
check "check of the sample: every placeholder has a value" '[ $code -eq 0 ] && grep -q "12 av 12 plassholdere får en verdi." out.txt'
check "check tells how the template was read" 'grep -q "^mal: .*etikett.zpl (UTF-8 med merke)" out.txt'
"${cli[@]}" --check --json --mal etikett.zpl --xml ordre.xml --ini innstillinger.ini >out.json 2>err.txt
check "check as JSON" 'python3 -c "import json,sys; r=json.load(open(\"out.json\",encoding=\"utf-8\")); sys.exit(0 if r[\"complete\"] and r[\"data\"][0][\"placeholders\"][0][\"name\"]==\"Kunde\" else 1)"'
printf '^FD[Kunder]^FS\r\n^FD[Kunde]^FS' >feil.zpl
"${cli[@]}" --mal feil.zpl --xml ordre.xml --printer feil.prn >out.txt 2>err.txt
code=$?
check "a misspelt placeholder: success with a warning naming it and its line" '[ $code -eq 0 ] && [ -e feil.prn ] && [ "$(tr -d "\r" <err.txt)" = "Advarsel: [Kunder] på linje 1 har ingen verdi og er fjernet" ]'
rm -f feil.prn
"${cli[@]}" --strict --mal feil.zpl --xml ordre.xml --printer feil.prn >out.txt 2>err.txt
code=$?
check "strict refuses it and writes nothing" '[ $code -eq 1 ] && [ ! -e feil.prn ] && grep -q "^Printerfilen er ikke skrevet: \[Kunder\] på linje 1 har ingen verdi." err.txt'

# Batch: a wildcard expanded by the program itself, {navn}, one failure among good files.
mkdir ordrer ut andre
cp ordre.xml ordrer/o1.xml
sed 's/Blåbær Rørleggerservice AS/Fjord VVS/' ordre.xml >ordrer/o2.xml
printf '\xEF\xBB\xBF\xF8' >ordrer/o3.xml
"${cli[@]}" --xml "ordrer${sep}*.xml" --printer "ut${sep}{navn}.prn" --mal etikett.zpl --ini innstillinger.ini >out.txt 2>err.txt
code=$?
check "batch with a failing file exits 1" '[ $code -eq 1 ]'
check "batch wrote the good files" 'grep -q "Kunde: Blåbær" ut/o1.prn && grep -q "Kunde: Fjord VVS" ut/o2.prn && [ ! -e ut/o3.prn ]'
check "batch names the failing data file" 'grep -q "o3.xml: No mapping" err.txt'
check "batch ends with a summary" '[ "$(tr -d "\r" <err.txt | tail -n 1)" = "2 printerfiler generert, 1 feilet." ]'
rm ordrer/o3.xml ut/*
"${cli[@]}" --xml "ordrer${sep}*.xml" --printer "ut${sep}{navn}.prn" --mal etikett.zpl >out.txt 2>err.txt
code=$?
check "the batch example of the README" '[ $code -eq 0 ] && [ -s ut/o1.prn ] && [ -s ut/o2.prn ] && [ "$(tr -d "\r" <out.txt | tail -n 1)" = "2 printerfiler generert, 0 feilet." ]'
rm ut/*
cp ordre.xml andre/o1.xml
"${cli[@]}" --xml "ordrer${sep}o1.xml" --xml "andre${sep}o1.xml" --printer "ut${sep}{navn}.prn" --mal etikett.zpl >out.txt 2>err.txt
code=$?
check "two data files for one printer file: refused, nothing written" '[ $code -eq 1 ] && [ -z "$(ls ut)" ] && grep -q "ingen printerfil er skrevet" err.txt'

# Pipes: data from standard input, the printer file to standard output, bytes as in a file.
"${cli[@]}" --mal etikett.zpl --xml - --printer - --ini innstillinger.ini <ordre.xml >pipe.prn 2>err.txt
code=$?
check "pipes give the printer file's bytes exactly" '[ $code -eq 0 ] && cmp -s pipe.prn etikett.prn && [ ! -s err.txt ]'

# Labels in the printer's own code page: a binary EPL2 job and a ZPL template with ^CI27, both
# saved in Windows-1252.
cp "$fixtures/epl2-logo.epl" "$fixtures/zpl-ci27.zpl" "$fixtures/despatch-advice.xml" .
printf '<variable name="Kunde">Åse Kjærstad-Ødegård</variable><variable name="Mål">40 × 30 cm</variable><variable name="Ordrenr">40117</variable><variable name="Vare">Brunost</variable><variable name="Pris">89,90 €</variable>' >etiketter.xml
: >tom.ini
python3 - <<'PY'
job = open("epl2-logo.epl", "rb").read()
for name, value in (("[M\xe5l]", "40 \xd7 30 cm"), ("[Kunde]", "\xc5se Kj\xe6rstad-\xd8deg\xe5rd"), ("[Ordrenr]", "40117")):
    job = job.replace(name.encode("latin-1"), value.encode("cp1252"))
open("epl-forventet.prn", "wb").write(job)
PY
"${cli[@]}" --encoding template --mal epl2-logo.epl --xml etiketter.xml --printer epl.prn --ini tom.ini >out.txt 2>err.txt
code=$?
check "binary EPL2 job in its own code page: every byte outside the placeholders kept" '[ $code -eq 0 ] && cmp -s epl.prn epl-forventet.prn && [ ! -s err.txt ]'
"${cli[@]}" --mal epl2-logo.epl --xml etiketter.xml --printer epl8.prn --ini tom.ini >out.txt 2>err.txt
code=$?
check "binary EPL2 job written as UTF-8: warned of" '[ $code -eq 0 ] && [ "$(tr -d "\r" <err.txt)" = "Advarsel: Malen har binære data (fra linje 5), og 261 byte fra 0x80 og opp blir endret når printerfilen skrives som UTF-8; sett Tegnsett=Mal under [Program] (--encoding template) for å skrive malens byte uendret" ]'
"${cli[@]}" --mal zpl-ci27.zpl --xml etiketter.xml --printer zpl8.prn --ini tom.ini >out.txt 2>err.txt
check "ZPL with ^CI27 and UTF-8 text: warned of" '[ "$(tr -d "\r" <err.txt)" = "Advarsel: Malen er ZPL og velger et enkeltbyte-tegnsett med ^CI27 på linje 2, men printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da skriver ut feil; skriv ^CI28 i malen, eller sett Tegnsett=Mal under [Program] (--encoding template)" ]'
printf '[Program]\r\nTegnsett=Mal\r\n' >mal.ini
"${cli[@]}" --mal zpl-ci27.zpl --xml etiketter.xml --printer zpl.prn --ini mal.ini >out.txt 2>err.txt
code=$?
check "ZPL with ^CI27 and Tegnsett=Mal: Windows-1252 bytes, no warning" '[ $code -eq 0 ] && [ ! -s err.txt ] && grep -q "$(printf "Mottaker: \xc5se Kj\xe6rstad-\xd8deg\xe5rd")" zpl.prn && grep -q "$(printf "Pris: 89,90 \x80")" zpl.prn'
"${cli[@]}" --mal etikett.zpl --xml despatch-advice.xml --printer ehf.prn --ini innstillinger.ini >out.txt 2>err.txt
check "data in another shape: warned of" 'grep -q "^Advarsel: Datafilen har ingen <variable name=\"…\">" err.txt'

# The sample run of scripts/run.sh: a complete label with the sample's own settings file.
cp "$data/eksempel.ini" .
"${cli[@]}" --mal etikett.zpl --xml ordre.xml --printer eksempel.prn --ini eksempel.ini >out.txt 2>err.txt
code=$?
check "sample run with the sample settings: no warning, every value filled" '[ $code -eq 0 ] && [ ! -s err.txt ] && grep -q "Pakket av Kari Nordmann – Tandrel AS" eksempel.prn'

# Printing never depends on the preview's fonts: a program without its fonts folder still
# writes the printer file, and says that the values' fit was not checked.
mkdir -p uten-skrifter
cp "${cli[${#cli[@]}-1]}" uten-skrifter/
bare=("${cli[@]}")
bare[${#bare[@]}-1]="uten-skrifter/$(basename "${cli[${#cli[@]}-1]}")"
printf '^XA\r\n^FO10,10^A0N,30,30^FD[Kunde]^FS\r\n^XZ\r\n' >felt.zpl
"${bare[@]}" --mal felt.zpl --xml ordre.xml --printer felt.prn --ini innstillinger.ini >out.txt 2>err.txt
code=$?
check "without the preview's fonts: the printer file is written" '[ $code -eq 0 ] && grep -q "FDBlåbær Rørleggerservice AS^FS" felt.prn'
check "without the preview's fonts: the fit is said to be unchecked" 'grep -q "^Advarsel: Om verdiene får plass på etiketten, er ikke sjekket: Skrifttypen til forhåndsvisningen mangler: " err.txt'

checks_done
