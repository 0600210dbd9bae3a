/*
 * Turns the argument list into CommandArguments, or into a finished CommandLineResult for help,
 * the version and wrong usage. The parser first reads the options from left to right, storing them
 * through pointers into the arguments it builds, and then judges the combination. Those checks
 * begin with values that must be well formed whatever the sub-command, and go on to one
 * sub-command after another, each returning as soon as its own rules hold. The order of the checks
 * therefore decides both what is accepted and which message a mixed command line gets. Nothing is
 * printed here; the caller does that with the result.
 */
#include "cli/command_options.h"

#include <algorithm>
#include <utility>

#include "delivery/destination.h"
#include "generation/generation_options.h"
#include "preview/preview_settings.h"
#include "tandrel_version.h"

namespace tandrel {

namespace {

// One literal joined from many pieces, with the platform's parts spliced in by the preprocessor. A
// branch may begin in the middle of a printed line: the default of --config ends its common piece
// with "(standard: " and each branch goes on from there. An edit has to keep both branches
// complete, and the semicolon stays after the last #endif.
constexpr char16_t kHelp[] =
    u"Bruk: tandrel-cli --mal FIL --xml FIL [--xml FIL ...] --printer FIL [valg]\n"
    u"      tandrel-cli --mal FIL --xml FIL [--printer FIL] --print-to SKRIVER [valg]\n"
    u"      tandrel-cli --check --mal FIL --xml FIL [--json] [valg]\n"
    u"      tandrel-cli --mal FIL --xml FIL [--printer FIL] --preview BILDE.png [valg]\n"
    u"      tandrel-cli --render PRINTERFIL --preview BILDE.png [valg]\n"
    u"      tandrel-cli --list-printers\n"
    u"      tandrel-cli --printer-status SKRIVER\n"
    u"      tandrel-cli --watch MAPPE --mal FIL (--printer FIL | --print-to SKRIVER)\n"
    u"                  [--done MAPPE] [--failed MAPPE] [valg]\n"
    u"      tandrel-cli --service [--config FIL]\n"
#ifdef _WIN32
    u"      tandrel-cli --install-service [--config FIL]\n"
    u"      tandrel-cli --uninstall-service\n"
#endif
    u"\n"
    u"Lager en printerfil: fyller plassholderne i malen med verdier og skriver\n"
    u"resultatet som UTF-8 uten merke (eller i malens tegnsett, se --encoding).\n"
    u"\n"
    u"Plassholdere\n"
    u"  En plassholder er et navn i hakeparenteser i malen, for eksempel [Kunde].\n"
    u"  Verdien hentes fra den f\u00f8rste kilden som har en, i denne rekkef\u00f8lgen:\n"
    u"    1. XML-filen: <variable name=\"Kunde\">Firma AS</variable>\n"
    u"    2. dagens dato for [DagensDato] (brukerens korte datoformat, eller\n"
    u"       DatoFormat under [Program] i innstillingsfilen, for eksempel dd.MM.yyyy)\n"
    u"    3. seksjonen [Variabler] i innstillingsfilen: Kunde=Firma AS\n"
    u"  En plassholder som ingen kilde kjenner, fjernes (se --strict og --check).\n"
    u"  Store og sm\u00e5 bokstaver: navnet i XML-filen m\u00e5 skrives n\u00f8yaktig som i "
    u"malen,\n"
    u"  og den f\u00f8rste skrivem\u00e5ten i malen avgj\u00f8r ([Kunde] og [KUNDE] f\u00e5r "
    u"begge\n"
    u"  verdien til Kunde); innstillingsfilen skiller ikke mellom store og sm\u00e5.\n"
    u"  Malen og XML-filen leses som UTF-8 med merke, UTF-16 LE eller BE med merke.\n"
    u"  En fil uten merke leses som UTF-8 n\u00e5r innholdet er gyldig UTF-8 og har\n"
    u"  minst \u00e9n byte fra 0x80 og opp; ellers (ogs\u00e5 en fil med bare ASCII)\n"
#ifdef _WIN32
    u"  i systemets ANSI-tegnsett.\n"
#else
    u"  som Windows-1252.\n"
#endif
    u"\n"
    u"Valg\n"
    u"  --mal FIL       malen\n"
    u"  --xml FIL       XML-datafilen; kan gis flere ganger og inneholde * og ?;\n"
    u"                  - leser fra standard inn\n"
    u"  --printer FIL   printerfilen som skal skrives; med flere datafiler m\u00e5 den\n"
    u"                  inneholde {navn}, som blir datafilens navn uten endelse;\n"
    u"                  - skriver til standard ut\n"
    u"  --print-to SKRIVER\n"
    u"                  send printerfilen som \u00e9n r\u00e5 jobb til en skriverk\u00f8\n"
    u"                  (Windows: k\u00f8en eller \\\\server\\delt; Linux: CUPS-k\u00f8en)\n"
    u"                  eller til tcp://VERT[:PORT] (port 9100 uten PORT); med\n"
    u"                  --printer skrives filen f\u00f8rst; flere datafiler blir hver sin\n"
    u"                  jobb, i navnerekkef\u00f8lge\n"
    u"  --print-timeout SEKUNDER\n"
    u"                  vent s\u00e5 lenge p\u00e5 at skriveren har skrevet ut jobben\n"
    u"                  (standard: SkriverVent under [Program], ellers 30); ellers\n"
    u"                  avbrytes jobben og det er en feil\n"
    u"  --no-printer-status\n"
    u"                  ikke sp\u00f8r en ZPL-skriver p\u00e5 tcp:// om status (~HS) f\u00f8r og\n"
    u"                  etter jobben (som SkriverStatus=0 under [Program]); uten svar\n"
    u"                  sies det at filen er sendt, med svar at den er skrevet ut\n"
    u"  --preview BILDE.png\n"
    u"                  tegn den utfylte ZPL-etiketten som et PNG-bilde; flere etiketter\n"
    u"                  blir BILDE-2.png, BILDE-3.png osv.; alene skrives ingen\n"
    u"                  printerfil og ingenting skrives ut; {navn} som i --printer\n"
    u"  --render PRINTERFIL\n"
    u"                  tegn en ferdig printerfil slik den er (med --preview)\n"
    u"  --label-size BxL\n"
    u"                  etikettens bredde og lengde i millimeter der printerfilen ikke\n"
    u"                  har ^PW og ^LL (standard: Etikett under [Program], ellers\n"
    u"                  101.6x152.4)\n"
    u"  --dpmm 6|8|12|24\n"
    u"                  skriverens punkter per millimeter (standard: Punkttetthet\n"
    u"                  under [Program], ellers 8)\n"
    u"  --list-printers vis skriverk\u00f8ene med tilstanden deres\n"
    u"  --printer-status SKRIVER\n"
    u"                  vis tilstanden til \u00e9n skriver, slik den selv oppgir den (en\n"
    u"                  k\u00f8 eller tcp://); avslutter med 1 n\u00e5r den ikke kan skrive ut\n"
    u"  --ini FIL       innstillingsfilen (standard: den Tandrel.ini som vinduet bruker)\n"
    u"  --check         skriv ingenting, men vis hvor hver plassholder f\u00e5r verdien fra\n"
    u"                  (og med --print-to om skriveren kan n\u00e5s)\n"
    u"  --json          rapporten fra --check som JSON\n"
    u"  --strict        en plassholder uten verdi eller en \u00ab[\u00bb uten \u00ab]\u00bb er en "
    u"feil,\n"
    u"                  og det samme er en XML-fil som er tom, ikke er gyldig XML\n"
    u"                  (linje og kolonne) eller ikke har noen <variable name=\"...\">:\n"
    u"                  ingenting skrives (som Streng=1 under [Program])\n"
    u"  --encoding template\n"
    u"                  skriv printerfilen i malens eget tegnsett (ANSI, UTF-16 eller\n"
    u"                  UTF-8, med merket malen hadde), slik at byte utenfor\n"
    u"                  plassholderne st\u00e5r uendret (som Tegnsett=Mal under [Program]);\n"
    u"                  --encoding utf-8 skriver UTF-8 uten merke (standard)\n"
    u"  --decode-xml    les verdiene som XML: &amp; og andre entiteter og tegnreferanser\n"
    u"                  tolkes, CDATA gir innholdet, og kommentarer hoppes over; enhver\n"
    u"                  gyldig skrivem\u00e5te av <variable name=\"...\"> leses, og en fil som\n"
    u"                  ikke er gyldig XML, er en feil (som TolkXml=1 under [Program])\n"
    u"  --quiet, -q     ingen melding ved suksess og ingen advarsler\n"
    u"  --watch MAPPE   overv\u00e5k mappen til Ctrl+C: hver XML-fil som kommer dit, blir\n"
    u"                  en printerfil (--printer med {navn}) og/eller en jobb til\n"
    u"                  --print-to, og flyttes s\u00e5 til --done (standard:\n"
    u"                  MAPPE/ferdig), eller til --failed (standard: MAPPE/feilet)\n"
    u"                  med grunnen i en fil ved siden av (.feil.txt); mappen m\u00e5\n"
    u"                  finnes, og den er streng (som --strict)\n"
    u"  --done MAPPE    mappen for ferdige XML-filer med --watch\n"
    u"  --failed MAPPE  mappen for XML-filer som feilet, med --watch\n"
    u"  --lenient       med --watch: ikke streng\n"
    u"  --settle MS     hvor lenge en fil m\u00e5 st\u00e5 ur\u00f8rt etter at den ble lukket "
    u"siste\n"
    u"                  gang, eller fantes ved start, f\u00f8r den tas (standard 2000)\n"
    u"  --service       overv\u00e5k hver mappe som en seksjon [Mappe NAVN] i\n"
    u"                  innstillingsfilen beskriver, i \u00e9n prosess, til den stoppes\n"
    u"                  (SIGTERM eller Ctrl+C); n\u00f8klene er de samme som valgene til\n"
    u"                  --watch: Mappe=, Mal=, Printer= (med {navn}) og/eller\n"
    u"                  Skriver=, Ferdig=, Feilet=, Streng=, Tegnsett=, TolkXml=,\n"
    u"                  SkriverVent= og Innstillinger=; en endret fil leses p\u00e5 nytt\n"
    u"  --config FIL    tjenestens innstillingsfil (standard: "
#ifdef _WIN32
    u"%ProgramData%\\Tandrel\\\n"
    u"                  tjeneste.ini)\n"
    u"  --install-service\n"
    u"                  installer Windows-tjenesten \u00abTandrel\u00bb (starter automatisk,\n"
    u"                  startes p\u00e5 nytt etter feil) med --service og --config FIL;\n"
    u"                  lager innstillingsfilen med et eksempel n\u00e5r den mangler\n"
    u"  --uninstall-service\n"
    u"                  stopp og fjern Windows-tjenesten \u00abTandrel\u00bb\n"
#else
    u"/etc/tandrel/\n"
    u"                  tjeneste.ini)\n"
#endif
    u"  --help, -h      vis denne teksten\n"
    u"  --version       vis versjonen\n"
    u"\n"
    u"Avslutningskoder\n"
    u"  0  alt gikk bra (med --check: hver plassholder f\u00e5r en verdi)\n"
    u"  1  minst \u00e9n printerfil ble ikke laget eller ikke skrevet ut (med --check:\n"
    u"     noe mangler en verdi, eller skriveren kan ikke n\u00e5s)\n"
    u"  2  feil bruk (med --service: en seksjon som ikke kan brukes)\n"
    u"\n"
    u"Eksempler\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --printer etikett.prn\n"
    u"  tandrel-cli --check --mal etikett.zpl --xml ordre.xml\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --preview etikett.png\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --print-to Zebra\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --print-to tcp://10.0.0.5\n"
#ifdef _WIN32
    u"  tandrel-cli --xml \"ordrer\\*.xml\" --printer \"ut\\{navn}.prn\" --mal etikett.zpl\n"
    u"  tandrel-cli --watch C:\\Ordrer --mal etikett.zpl --printer \"C:\\Utskrift\\{navn}.prn\"\n"
#else
    u"  tandrel-cli --xml 'ordrer/*.xml' --printer 'ut/{navn}.prn' --mal etikett.zpl\n"
    u"  tandrel-cli --watch ~/ordrer --mal etikett.zpl --printer 'ut/{navn}.prn'\n"
#endif
    ;

// The u prefix of the first piece holds for the whole joined literal, so TANDREL_VERSION has to be
// a string literal itself, not a number or a variable.
constexpr char16_t kVersion[] = u"tandrel-cli " TANDREL_VERSION "\n";

// Finds the field for a --watch option that takes a value, or null for other names, which lets the
// parser go on to its next test. The pointer leads into parsed and is good only as long as that
// object stays in place. --lenient is not here because it is a flag without a value.
std::optional<std::u16string>* WatchOption(CommandArguments& parsed, const std::u16string& name) {
  return name == u"--watch"    ? &parsed.watch
         : name == u"--done"   ? &parsed.done
         : name == u"--failed" ? &parsed.failed
         : name == u"--settle" ? &parsed.settle
                               : nullptr;
}

// Called when any option of --watch is given, not just --watch itself, so that a lone --done gets
// an answer about --watch rather than about a missing --mal. The arguments come back unchanged
// when they pass, and the caller returns them without running its later checks.
std::variant<CommandArguments, CommandLineResult> CheckWatchUsage(CommandArguments parsed) {
  if (!parsed.watch) {
    return UsageError(u"--done, --failed, --settle og --lenient brukes bare sammen med --watch");
  }
  if (parsed.lenient && parsed.strict) {
    return UsageError(u"--lenient og --strict kan ikke brukes sammen");
  }
  if (!parsed.mal || (!parsed.printer && !parsed.printTo)) {
    return UsageError(u"--watch m\u00e5 ha --mal og --printer (eller --print-to)");
  }
  if (!parsed.xml.empty() || parsed.check || parsed.json) {
    return UsageError(u"--watch kan ikke brukes sammen med --xml eller --check");
  }
  // Each incoming file gives its own printer file, and the field is what makes their names differ.
  // Without it one result would overwrite the next. With --print-to alone there is no file name to
  // check.
  if (parsed.printer && parsed.printer->find(kNameField) == std::u16string::npos) {
    return UsageError(u"med --watch m\u00e5 --printer inneholde {navn}");
  }
  // The default only lets the test below pass when --settle is absent; it is not stored, so
  // parsed.settle stays unset. The reference is valid because it prolongs the life of the string
  // that value_or returns.
  const std::u16string& settle = parsed.settle.value_or(u"2000");
  // Digits alone are accepted, so "-5", "1.5" and "2 000" are refused while "0" passes. Seven
  // digits at most gives 9999999 ms, a little under 2 hours and 47 minutes, which also fits a
  // 32-bit integer.
  if (settle.empty() || settle.size() > 7 ||
      settle.find_first_not_of(u"0123456789") != std::u16string::npos) {
    return UsageError(u"--settle m\u00e5 v\u00e6re et antall millisekunder");
  }
  return parsed;
}

// Used twice for each argument: to find the flag to set, and to tell whether the option belongs to
// the service at all. A new service flag added here is thus covered by both. --config takes a
// value and is handled apart from these.
bool* ServiceFlag(CommandArguments& parsed, const std::u16string& name) {
  return name == u"--service"             ? &parsed.service
         : name == u"--install-service"   ? &parsed.installService
         : name == u"--uninstall-service" ? &parsed.uninstallService
         : name == u"--as-service"        ? &parsed.asService
                                          : nullptr;
}

// Takes otherOptions from the parser because the arguments alone do not show it simply: an option
// of another sub-command may be in any of many fields. Once the first test has passed, exactly one
// of the three service commands is chosen, and the later tests rely on that.
std::variant<CommandArguments, CommandLineResult> CheckServiceUsage(CommandArguments parsed,
                                                                    bool otherOptions) {
  // Each bool counts as 0 or 1, so the sum is the number of commands given. A sum of 0 is possible
  // only when --config or --as-service brought the parser here, for example "--config a.ini"
  // alone, which gets the first text. The second text, for want of both, means that two or three
  // commands were given.
  if (parsed.service + parsed.installService + parsed.uninstallService != 1) {
    return UsageError(parsed.config || parsed.asService
                          ? u"--config brukes bare sammen med --service eller --install-service"
                          : u"--service, --install-service og --uninstall-service kan ikke "
                            u"brukes sammen");
  }
#ifndef _WIN32
  // The parser knows these options on all platforms, so that elsewhere than on Windows they get
  // this explanation instead of being called unknown arguments.
  if (parsed.installService || parsed.uninstallService || parsed.asService) {
    return UsageError(
        u"Windows-tjenesten finnes bare p\u00e5 Windows; p\u00e5 Linux kj\u00f8rer systemd "
        u"tandrel-cli --service (tandrel.service)");
  }
#endif
  // This covers harmless-looking options too: "--service --quiet" ends here, since --quiet is
  // neither a service flag nor --config.
  if (otherOptions) {
    return UsageError(
        u"--service kan ikke brukes sammen med andre valg enn --config; mappene "
        u"og valgene deres st\u00e5r i innstillingsfilen");
  }
  if (parsed.uninstallService && parsed.config) {
    return UsageError(u"--config brukes bare sammen med --service eller --install-service");
  }
  // With exactly one command chosen, this catches --as-service next to --install-service or
  // --uninstall-service.
  if (parsed.asService && !parsed.service) {
    return UsageError(u"--as-service brukes bare sammen med --service");
  }
  return parsed;
}

// What an option lacks when its value is missing: a folder, a printer, a number or a file.
std::u16string MissingValueText(const std::u16string& name) {
  if (name == u"--watch" || name == u"--done" || name == u"--failed") {
    return u" mangler en mappe";
  }
  if (name == u"--print-to" || name == u"--printer-status") {
    return u" mangler en skriver";
  }
  if (name == u"--settle" || name == u"--print-timeout" || name == u"--encoding" ||
      name == u"--label-size" || name == u"--dpmm") {
    return u" mangler en verdi";
  }
  // What is left takes a file: --mal, --xml, --printer, --ini, --config, --preview and --render. A
  // new option whose value is something else needs a test above, or its user is told that a file
  // is missing. The texts begin with a space because the parser puts the option's name directly in
  // front.
  return u" mangler en fil";
}

// Decides whether the next argument may serve as a value. A lone "-" is no option, which is what
// lets "--xml -" and "--printer -" through. A value that does begin with "--", or is "-h" or "-q",
// has to be joined to its option: "--mal=--x.zpl".
bool IsOption(const std::u16string& text) {
  return text.starts_with(u"--") || text == u"-h" || text == u"-q";
}

}  // namespace

// Gives the exit code for wrong usage, 2, apart from the 1 of a run that failed. The text goes to
// standard error and standard output stays empty, so a script that reads the output does not
// mistake the message for data.
CommandLineResult UsageError(const std::u16string& problem) {
  return {2,
          u"",
          u"tandrel-cli: " + problem +
              u"\nPr\u00f8v \u00abtandrel-cli --help\u00bb for mer informasjon.\n",
          {}};
}

// Stops at the first argument that settles the matter, reading from the left. "--help --foo"
// therefore shows the help, while "--foo --help" is a usage error, and so is "--mal --help", where
// --mal lacks its value.
std::variant<CommandArguments, CommandLineResult> ParseCommandLine(
    const std::vector<std::u16string>& arguments) {
  CommandArguments parsed;
  // Whether an option of another sub-command than the service's is given.
  bool otherOptions = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::u16string name = arguments[i];
    std::optional<std::u16string> value;
    // Splits at the first equals sign, so "--xml=a=b.xml" gives the name --xml and the value
    // "a=b.xml". The value has to be copied before the name is cut. "--ini=" gives an empty value,
    // which is not the same as a missing one. Arguments with a single dash are not split.
    if (const std::size_t equals = name.find(u'=');
        name.starts_with(u"--") && equals != std::u16string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    bool* flag = nullptr;
    if (name == u"--help" || name == u"-h") {
      return CommandLineResult{0, kHelp, u"", {}};
    } else if (name == u"--version") {
      return CommandLineResult{0, kVersion, u"", {}};
    } else if (name == u"--quiet" || name == u"-q") {
      flag = &parsed.quiet;
    } else if (name == u"--check") {
      flag = &parsed.check;
    } else if (name == u"--json") {
      flag = &parsed.json;
    } else if (name == u"--strict") {
      flag = &parsed.strict;
    } else if (name == u"--lenient") {
      flag = &parsed.lenient;
    } else if (name == u"--decode-xml") {
      flag = &parsed.decodeXml;
    } else if (name == u"--list-printers") {
      flag = &parsed.listPrinters;
    } else if (name == u"--no-printer-status") {
      flag = &parsed.noPrinterStatus;
    } else if (bool* serviceFlag = ServiceFlag(parsed, name)) {
      flag = serviceFlag;
    }
    // Has to come before the flag branch, which continues with the next argument; after it, flags
    // such as --quiet would not be noticed. "--service --config a.ini" leaves it false.
    otherOptions = otherOptions || (ServiceFlag(parsed, name) == nullptr && name != u"--config");
    if (flag != nullptr) {
      // "--quiet=1" is refused rather than read as a yes or no. Giving the same flag twice is
      // harmless, unlike the options with a value below.
      if (value) {
        return UsageError(name + u" tar ingen verdi");
      }
      *flag = true;
      continue;
    }
    // Stays null for --xml alone, since an unknown name returns before it is used. That null is
    // how the end of the loop knows to add to the list instead of filling a field.
    std::optional<std::u16string>* single = nullptr;
    if (name == u"--mal") {
      single = &parsed.mal;
    } else if (name == u"--printer") {
      single = &parsed.printer;
    } else if (name == u"--ini") {
      single = &parsed.ini;
    } else if (name == u"--encoding") {
      single = &parsed.encoding;
    } else if (name == u"--print-to") {
      single = &parsed.printTo;
    } else if (name == u"--print-timeout") {
      single = &parsed.printTimeout;
    } else if (name == u"--printer-status") {
      single = &parsed.printerStatus;
    } else if (name == u"--config") {
      single = &parsed.config;
    } else if (name == u"--preview") {
      single = &parsed.preview;
    } else if (name == u"--render") {
      single = &parsed.render;
    } else if (name == u"--label-size") {
      single = &parsed.labelSize;
    } else if (name == u"--dpmm") {
      single = &parsed.dotsPerMm;
    } else if (auto* watchOption = WatchOption(parsed, name)) {
      single = watchOption;
    } else if (name != u"--xml") {
      // Shows the argument as it was typed, with any "=value" that has been cut from name. A bare
      // file name without an option in front also ends here.
      return UsageError(u"ukjent argument \u00ab" + arguments[i] + u"\u00bb");
    }
    // Without a joined value the next argument is taken, and the increment keeps it from being
    // read as an option of its own in the next round. In "--mal --xml a.xml" the next argument is
    // an option, so --mal is reported instead of swallowing it.
    if (!value) {
      if (i + 1 >= arguments.size() || IsOption(arguments[i + 1])) {
        return UsageError(name + MissingValueText(name));
      }
      value = arguments[++i];
    }
    // --xml may be repeated and keeps the order given. The other options hold one value, and the
    // test asks whether one is present, not whether it has text: "--ini= --ini=a.ini" is also a
    // repetition.
    if (single == nullptr) {
      parsed.xml.push_back(*value);
    } else if (*single) {
      return UsageError(name + u" er gitt mer enn \u00e9n gang");
    } else {
      *single = *value;
    }
  }
  // This and the next tests of single values come before any sub-command is told apart, so a
  // malformed value is refused even where it would not be used. The number is only tested here;
  // the field keeps the text as given.
  if (parsed.printTimeout && !ParsePrintTimeout(*parsed.printTimeout)) {
    return UsageError(u"--print-timeout m\u00e5 v\u00e6re et antall sekunder fra 1 til 86400");
  }
  // The loop catches an absent value but not an empty one, as in "--print-to=" or a quoted empty
  // argument.
  if (parsed.printTo && parsed.printTo->empty()) {
    return UsageError(u"--print-to mangler en skriver");
  }
  if (parsed.printerStatus && parsed.printerStatus->empty()) {
    return UsageError(u"--printer-status mangler en skriver");
  }
  if (parsed.labelSize && !ParseLabelSize(*parsed.labelSize)) {
    return UsageError(
        u"--label-size m\u00e5 v\u00e6re bredde x lengde i millimeter, for eksempel 101.6x152.4");
  }
  if (parsed.dotsPerMm && !ParseDotsPerMm(*parsed.dotsPerMm)) {
    return UsageError(u"--dpmm m\u00e5 v\u00e6re 6, 8, 12 eller 24");
  }
  // --config and --as-service count here as well, so that either of them alone gets the service's
  // explanation. This comes ahead of the tests for --mal and --xml, which a service command line
  // does not have.
  if (parsed.service || parsed.installService || parsed.uninstallService || parsed.config ||
      parsed.asService) {
    return CheckServiceUsage(std::move(parsed), otherOptions);
  }
  // These two need neither template nor data, so they have to return before those are demanded.
  if (parsed.listPrinters || parsed.printerStatus) {
    return parsed;
  }
  // Drawing a finished printer file also does without --mal and --xml, and so is settled before
  // they are required. Options that shape the picture, such as --label-size and --dpmm, are not
  // among those refused.
  if (parsed.render) {
    if (!parsed.preview) {
      return UsageError(u"--render m\u00e5 ha --preview");
    }
    if (parsed.mal || !parsed.xml.empty() || parsed.printer || parsed.printTo || parsed.check ||
        parsed.watch) {
      return UsageError(
          u"--render tegner en ferdig printerfil og brukes uten --mal, --xml, "
          u"--printer, --print-to, --check og --watch");
    }
    return parsed;
  }
  // Has to stand before the --watch branch, which returns without looking at --preview itself.
  if (parsed.preview && (parsed.check || parsed.watch)) {
    return UsageError(u"--preview kan ikke brukes sammen med --check eller --watch");
  }
  if (parsed.watch || parsed.done || parsed.failed || parsed.settle || parsed.lenient) {
    return CheckWatchUsage(std::move(parsed));
  }
  // From here on only a generation or a --check is left, and both need a template and at least one
  // data file.
  if (!parsed.mal || parsed.xml.empty()) {
    return UsageError(u"--mal og --xml m\u00e5 oppgis");
  }
  // One target is enough, and --check needs none because it writes nothing. With --print-to or
  // --preview the printer file may be left out.
  if (!parsed.printer && !parsed.check && !parsed.printTo && !parsed.preview) {
    return UsageError(u"--printer m\u00e5 oppgis (eller --print-to, --preview eller --check)");
  }
  // The comparison is exact, so "UTF-8" in capitals is refused. An option that was not given stays
  // unset instead of being filled with the default.
  if (parsed.encoding && *parsed.encoding != u"template" && *parsed.encoding != u"utf-8") {
    return UsageError(u"--encoding tar template (malens eget tegnsett) eller utf-8");
  }
  // Standard input can serve as the data file, not as the template. An optional compares equal to
  // a value only when it holds one, and --mal is known to be set by now.
  if (parsed.mal == kStandardStream) {
    return UsageError(u"--mal - kan ikke brukes: malen m\u00e5 v\u00e6re en fil");
  }
  if (parsed.json && !parsed.check) {
    return UsageError(u"--json brukes bare sammen med --check");
  }
  // The count is of what was typed, before patterns are expanded: "*.xml" is one entry. "--xml -"
  // alone passes, while "--xml - --xml a.xml" is refused, and so is "--xml -" given twice, since
  // standard input can be read through only once.
  if (parsed.xml.size() > 1 &&
      std::find(parsed.xml.begin(), parsed.xml.end(), kStandardStream) != parsed.xml.end()) {
    return UsageError(u"--xml - kan ikke brukes sammen med andre datafiler");
  }
  return parsed;
}

}  // namespace tandrel
