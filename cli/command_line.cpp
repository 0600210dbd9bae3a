#include "cli/command_line.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "cli/check_report.h"
#include "cli/hot_folder.h"
#include "cli/preview_printer_sink.h"
#include "generation/file_printer_sink.h"
#include "generation/generation_pipeline.h"
#include "generation/printer_queue_sink.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/printer_queue.h"
#include "platform/unicode.h"
#include "preview/fit_check.h"
#include "preview/preview_settings.h"
#include "settings/ini_file.h"
#include "settings/settings_location.h"
#include "tandrel_version.h"

namespace tandrel {

namespace {

constexpr char16_t kHelp[] =
    u"Bruk: tandrel-cli --mal FIL --xml FIL [--xml FIL ...] --printer FIL [valg]\n"
    u"      tandrel-cli --mal FIL --xml FIL [--printer FIL] --print-to SKRIVER [valg]\n"
    u"      tandrel-cli --check --mal FIL --xml FIL [--json] [valg]\n"
    u"      tandrel-cli --mal FIL --xml FIL [--printer FIL] --preview BILDE.png [valg]\n"
    u"      tandrel-cli --render PRINTERFIL --preview BILDE.png [valg]\n"
    u"      tandrel-cli --list-printers\n"
    u"      tandrel-cli --watch MAPPE --mal FIL (--printer FIL | --print-to SKRIVER)\n"
    u"                  [--done MAPPE] [--failed MAPPE] [valg]\n"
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
    u"  Malen og XML-filen leses som UTF-8 med merke, UTF-16 LE eller BE med merke;\n"
    u"  uten merke som UTF-8 n\u00e5r innholdet er gyldig UTF-8, ellers i systemets\n"
    u"  ANSI-tegnsett.\n"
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
    u"  --ini FIL       innstillingsfilen (standard: den Tandrel.ini som vinduet bruker)\n"
    u"  --check         skriv ingenting, men vis hvor hver plassholder f\u00e5r verdien fra\n"
    u"                  (og med --print-to om skriveren kan n\u00e5s)\n"
    u"  --json          rapporten fra --check som JSON\n"
    u"  --strict        en plassholder uten verdi eller en \u00ab[\u00bb uten \u00ab]\u00bb er en "
    u"feil:\n"
    u"                  ingenting skrives (som Streng=1 under [Program])\n"
    u"  --encoding template\n"
    u"                  skriv printerfilen i malens eget tegnsett (ANSI, UTF-16 eller\n"
    u"                  UTF-8, med merket malen hadde), slik at byte utenfor\n"
    u"                  plassholderne st\u00e5r uendret (som Tegnsett=Mal under [Program]);\n"
    u"                  --encoding utf-8 skriver UTF-8 uten merke (standard)\n"
    u"  --decode-xml    les verdiene som XML: &amp; og andre entiteter og tegnreferanser\n"
    u"                  tolkes, CDATA gir innholdet, og kommentarer hoppes over\n"
    u"                  (som TolkXml=1 under [Program])\n"
    u"  --quiet         ingen melding ved suksess og ingen advarsler\n"
    u"  --watch MAPPE   overv\u00e5k mappen til Ctrl+C: hver XML-fil som kommer dit, blir\n"
    u"                  en printerfil (--printer med {navn}) og/eller en jobb til\n"
    u"                  --print-to, og flyttes s\u00e5 til --done (standard:\n"
    u"                  MAPPE/ferdig), eller til --failed (standard: MAPPE/feilet)\n"
    u"                  med grunnen i en fil ved siden av (.feil.txt)\n"
    u"  --settle MS     hvor lenge en fil som fantes ved start, m\u00e5 st\u00e5 ur\u00f8rt "
    u"f\u00f8r\n"
    u"                  den tas (standard 2000)\n"
    u"  --help          vis denne teksten\n"
    u"  --version       vis versjonen\n"
    u"\n"
    u"Avslutningskoder\n"
    u"  0  alt gikk bra (med --check: hver plassholder f\u00e5r en verdi)\n"
    u"  1  minst \u00e9n printerfil ble ikke laget eller ikke skrevet ut (med --check:\n"
    u"     noe mangler en verdi, eller skriveren kan ikke n\u00e5s)\n"
    u"  2  feil bruk\n"
    u"\n"
    u"Eksempler\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --printer etikett.prn\n"
    u"  tandrel-cli --check --mal etikett.zpl --xml ordre.xml\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --preview etikett.png\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --print-to Zebra\n"
    u"  tandrel-cli --mal etikett.zpl --xml ordre.xml --print-to tcp://10.0.0.5\n"
    u"  tandrel-cli --xml \"ordrer\\*.xml\" --printer \"ut\\{navn}.prn\" --mal etikett.zpl\n";

constexpr char16_t kVersion[] = u"tandrel-cli " TANDREL_VERSION "\n";
constexpr char16_t kNameField[] = u"{navn}";
constexpr char16_t kStandardStream[] = u"-";

CommandLineResult UsageError(const std::u16string& problem) {
  return {2,
          u"",
          u"tandrel-cli: " + problem +
              u"\nPr\u00f8v \u00abtandrel-cli --help\u00bb for mer informasjon.\n",
          {}};
}

struct Arguments {
  std::optional<std::u16string> mal;
  std::vector<std::u16string> xml;
  std::optional<std::u16string> printer;
  std::optional<std::u16string> ini;
  std::optional<std::u16string> printTo;
  std::optional<std::u16string> printTimeout;
  bool listPrinters = false;
  std::optional<std::u16string> watch;  // a hot folder, with where its files end
  std::optional<std::u16string> done;
  std::optional<std::u16string> failed;
  std::optional<std::u16string> settle;
  bool check = false;
  bool json = false;
  bool strict = false;
  bool quiet = false;
  std::optional<std::u16string> encoding;
  bool decodeXml = false;
  std::optional<std::u16string> preview;  // the PNG of the first label
  std::optional<std::u16string> render;   // a printer file drawn as it stands
  std::optional<std::u16string> labelSize;
  std::optional<std::u16string> dotsPerMm;
};

std::optional<std::u16string>* WatchOption(Arguments& parsed, const std::u16string& name) {
  return name == u"--watch"    ? &parsed.watch
         : name == u"--done"   ? &parsed.done
         : name == u"--failed" ? &parsed.failed
         : name == u"--settle" ? &parsed.settle
                               : nullptr;
}

std::variant<Arguments, CommandLineResult> CheckWatchUsage(Arguments parsed) {
  if (!parsed.watch) {
    return UsageError(u"--done, --failed og --settle brukes bare sammen med --watch");
  }
  if (!parsed.mal || (!parsed.printer && !parsed.printTo)) {
    return UsageError(u"--watch m\u00e5 ha --mal og --printer (eller --print-to)");
  }
  if (!parsed.xml.empty() || parsed.check || parsed.json) {
    return UsageError(u"--watch kan ikke brukes sammen med --xml eller --check");
  }
  if (parsed.printer && parsed.printer->find(u"{navn}") == std::u16string::npos) {
    return UsageError(u"med --watch m\u00e5 --printer inneholde {navn}");
  }
  const std::u16string& settle = parsed.settle.value_or(u"2000");
  if (settle.empty() || settle.size() > 7 ||
      settle.find_first_not_of(u"0123456789") != std::u16string::npos) {
    return UsageError(u"--settle m\u00e5 v\u00e6re et antall millisekunder");
  }
  return parsed;
}

bool IsOption(const std::u16string& text) {
  return text.starts_with(u"--") || text == u"-h" || text == u"-q";
}

// The arguments, or the result to end with at once (help, version, wrong usage).
std::variant<Arguments, CommandLineResult> Parse(const std::vector<std::u16string>& arguments) {
  Arguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::u16string name = arguments[i];
    std::optional<std::u16string> value;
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
    } else if (name == u"--decode-xml") {
      flag = &parsed.decodeXml;
    } else if (name == u"--list-printers") {
      flag = &parsed.listPrinters;
    }
    if (flag != nullptr) {
      if (value) {
        return UsageError(name + u" tar ingen verdi");
      }
      *flag = true;
      continue;
    }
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
      return UsageError(u"ukjent argument \u00ab" + arguments[i] + u"\u00bb");
    }
    if (!value) {
      if (i + 1 >= arguments.size() || IsOption(arguments[i + 1])) {
        const bool takesValue = name == u"--settle" || name == u"--label-size" || name == u"--dpmm";
        return UsageError(name + (takesValue ? u" mangler en verdi" : u" mangler en fil"));
      }
      value = arguments[++i];
    }
    if (single == nullptr) {
      parsed.xml.push_back(*value);
    } else if (*single) {
      return UsageError(name + u" er gitt mer enn \u00e9n gang");
    } else {
      *single = *value;
    }
  }
  if (parsed.printTimeout && !ParsePrintTimeout(*parsed.printTimeout)) {
    return UsageError(u"--print-timeout m\u00e5 v\u00e6re et antall sekunder fra 1 til 86400");
  }
  if (parsed.printTo && parsed.printTo->empty()) {
    return UsageError(u"--print-to mangler en skriver");
  }
  if (parsed.labelSize && !ParseLabelSize(*parsed.labelSize)) {
    return UsageError(
        u"--label-size m\u00e5 v\u00e6re bredde x lengde i millimeter, for eksempel 101.6x152.4");
  }
  if (parsed.dotsPerMm && !ParseDotsPerMm(*parsed.dotsPerMm)) {
    return UsageError(u"--dpmm m\u00e5 v\u00e6re 6, 8, 12 eller 24");
  }
  if (parsed.listPrinters) {
    return parsed;
  }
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
  if (parsed.preview && (parsed.check || parsed.watch)) {
    return UsageError(u"--preview kan ikke brukes sammen med --check eller --watch");
  }
  if (parsed.watch || parsed.done || parsed.failed || parsed.settle) {
    return CheckWatchUsage(std::move(parsed));
  }
  if (!parsed.mal || parsed.xml.empty()) {
    return UsageError(u"--mal og --xml m\u00e5 oppgis");
  }
  if (!parsed.printer && !parsed.check && !parsed.printTo && !parsed.preview) {
    return UsageError(u"--printer m\u00e5 oppgis (eller --print-to, --preview eller --check)");
  }
  if (parsed.encoding && *parsed.encoding != u"template" && *parsed.encoding != u"utf-8") {
    return UsageError(u"--encoding tar template (malens eget tegnsett) eller utf-8");
  }
  if (parsed.mal == kStandardStream) {
    return UsageError(u"--mal - kan ikke brukes: malen m\u00e5 v\u00e6re en fil");
  }
  if (parsed.json && !parsed.check) {
    return UsageError(u"--json brukes bare sammen med --check");
  }
  if (parsed.xml.size() > 1 &&
      std::find(parsed.xml.begin(), parsed.xml.end(), kStandardStream) != parsed.xml.end()) {
    return UsageError(u"--xml - kan ikke brukes sammen med andre datafiler");
  }
  return parsed;
}

std::optional<OutputEncoding> EncodingOverride(const std::optional<std::u16string>& encoding) {
  if (!encoding) {
    return std::nullopt;
  }
  return *encoding == u"template" ? OutputEncoding::kTemplate : OutputEncoding::kUtf8;
}

// A failure of one step: its message as the error box shows it, and the line that names the
// file it concerns (empty when it concerns no one file).
struct Failure {
  std::u16string message;
  std::u16string file;

  std::u16string Text() const { return message + u"\n" + (file.empty() ? u"" : file + u"\n"); }
};

// A failure of the command line's own, shown as the platform's are.
Failure OwnFailure(const std::u16string& message, std::u16string file) {
  return {ErrorDisplayText(Exception(message)), std::move(file)};
}

std::u16string FileLine(const std::u16string& role, const std::u16string& path) {
  if (path == kStandardStream) {
    return role + (role == u"printer" ? u": standard ut" : u": standard inn");
  }
  // A blank path names no folder: it is shown as it was given.
  if (path.find_first_not_of(u' ') == std::u16string::npos) {
    return role + u": " + path;
  }
  return role + u": " + ExpandFileName(path);
}

// The failure of a run as the command line prints it.
Failure FailureOf(const RunFailure& failure, const std::u16string& path) {
  static constexpr const char16_t* kRoles[] = {u"innstillinger", u"mal", u"xml", u"printer"};
  try {
    failure.Rethrow();
  } catch (const std::exception& error) {
    return {ErrorDisplayText(error), FileLine(kRoles[static_cast<int>(failure.input)], path)};
  }
}

// One data file of the run: a file found, standard input, or a pattern that found nothing.
struct DataFile {
  std::u16string path;
  bool found = true;
  std::u16string printer;
  std::u16string preview;
};

std::vector<DataFile> DataFiles(const std::vector<std::u16string>& patterns) {
  std::vector<DataFile> files;
  for (const auto& pattern : patterns) {
    if (pattern == kStandardStream || !HasWildcards(pattern)) {
      files.push_back({pattern, true, {}, {}});
      continue;
    }
    const auto matches = FindMatchingFiles(pattern);
    if (matches.empty()) {
      files.push_back({pattern, false, {}, {}});
    }
    for (const auto& match : matches) {
      files.push_back({match, true, {}, {}});
    }
  }
  return files;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view what,
                          const std::u16string& with) {
  for (std::size_t at = text.find(what); at != std::u16string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Writes the printer file's bytes to standard output once they are all there, so that a
// refused or failed run writes nothing.
class StandardOutputSink : public PrinterSink {
 public:
  explicit StandardOutputSink(CommandLineOutput& output) : output_(output) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Commit() override { output_.PrinterOutput(bytes_); }

 private:
  CommandLineOutput& output_;
  std::string bytes_;
};

class CommandLineRun {
 public:
  CommandLineRun(Arguments arguments, const std::u16string& defaultIni,
                 const StandardInputReader& readStandardInput, CommandLineOutput& output)
      : output_(output),
        readStandardInput_(readStandardInput),
        arguments_(std::move(arguments)),
        // The profile functions look for a relative name in the Windows folder: make it full.
        settings_(ExpandFileName(arguments_.ini.value_or(defaultIni))),
        pipeline_(
            settings_,
            [&readStandardInput](const std::u16string& path) {
              return path == kStandardStream ? readStandardInput() : ReadInputFile(path);
            },
            GenerationOverrides{arguments_.strict, EncodingOverride(arguments_.encoding),
                                arguments_.decodeXml}) {
    // Every ZPL run warns of values that no longer fit on the label.
    pipeline_.SetFilledFileCheck(
        [this](const std::u16string& templateText) { return FitCheck(preview_)(templateText); });
  }

  CommandLineResult Run() {
    if (arguments_.listPrinters) {
      return ListPrinters();
    }
    if (arguments_.watch) {
      return Watch();
    }
    if (arguments_.render) {
      return Render();
    }
    auto files = DataFiles(arguments_.xml);
    if (!arguments_.check && arguments_.printer) {
      if (auto usage = FormPaths(files, *arguments_.printer, u"--printer", &DataFile::printer)) {
        return *usage;
      }
    }
    if (arguments_.preview) {
      if (auto usage = FormPaths(files, *arguments_.preview, u"--preview", &DataFile::preview)) {
        return *usage;
      }
    }
    if (arguments_.ini && !arguments_.quiet && !FileExists(settings_.FileName())) {
      output_.Err(u"Advarsel: innstillingsfilen finnes ikke: " + settings_.FileName() + u"\n");
    }
    if (auto failure = ReadPreviewSettings()) {
      return Failed(*failure);
    }
    if (auto failure = pipeline_.Prepare(*arguments_.mal)) {
      return Failed(FailureOf(*failure, failure->input == RunInput::kSettings ? settings_.FileName()
                                                                              : *arguments_.mal));
    }
    if (arguments_.check) {
      return Check(files);
    }
    if (auto failure = Collision(files)) {
      return Failed(*failure);
    }
    return Generate(files);
  }

 private:
  // Puts each data file's name into the printer (or preview) path; wrong usage when several
  // data files would share a path without {navn}.
  std::optional<CommandLineResult> FormPaths(std::vector<DataFile>& files,
                                             const std::u16string& path,
                                             const std::u16string& option,
                                             std::u16string DataFile::*field) const {
    const bool hasName = path.find(kNameField) != std::u16string::npos;
    if (files.size() > 1 && !hasName) {
      return UsageError(u"med flere datafiler m\u00e5 " + option + u" inneholde {navn}");
    }
    if (hasName && arguments_.xml.front() == kStandardStream) {
      return UsageError(u"{navn} kan ikke brukes med --xml -");
    }
    for (auto& file : files) {
      file.*field = ReplaceAll(path, kNameField, ExtractFileNameWithoutExt(file.path));
    }
    return std::nullopt;
  }

  // Two data files that would write the same printer file refuse the whole run.
  static std::optional<Failure> Collision(const std::vector<DataFile>& files) {
    std::unordered_map<std::u16string, const DataFile*> writers;
    for (const auto& file : files) {
      if (!file.found || file.printer.empty() || file.printer == kStandardStream) {
        continue;
      }
      const auto [earlier, added] = writers.try_emplace(ComparableFilePath(file.printer), &file);
      if (!added && ComparableFilePath(ExpandFileName(earlier->second->path)) ==
                        ComparableFilePath(ExpandFileName(file.path))) {
        return OwnFailure(u"Datafilen \u00ab" + file.path +
                              u"\u00bb er nevnt mer enn \u00e9n gang; ingen printerfil er skrevet",
                          FileLine(u"xml", file.path));
      }
      if (!added) {
        return OwnFailure(u"Printerfilen ville bli skrevet b\u00e5de for \u00ab" +
                              earlier->second->path + u"\u00bb og \u00ab" + file.path +
                              u"\u00bb; ingen printerfil er skrevet",
                          FileLine(u"printer", file.printer));
      }
    }
    return std::nullopt;
  }

  static Failure NothingMatches(const DataFile& file) {
    return OwnFailure(u"Ingen filer passer til \u00ab" + file.path + u"\u00bb",
                      FileLine(u"xml", file.path));
  }

  static CommandLineResult Failed(const Failure& failure) { return {1, u"", failure.Text(), {}}; }

  // What a data file's run has to say: its warnings, and its failure or success line.
  struct Told {
    std::vector<std::u16string> warnings;
    std::optional<Failure> failure;
    std::vector<std::u16string> notDrawn;  // by the preview
  };

  CommandLineResult Generate(const std::vector<DataFile>& files) {
    const bool batch = files.size() > 1;
    if (!batch) {
      const Told told = GenerateOne(files.front(), nullptr);
      Tell(files.front(), told, u"");
      return {told.failure ? 1 : 0, u"", u"", {}};
    }
    // A batch's printer files are made durable together, a group at a time; a file's lines
    // are told once it is in place, and the summary once all are.
    FileReplacementBatch durable;
    std::vector<Told> told;
    told.reserve(files.size());
    // A printer is sent each job after its printer file is in place, so a printing batch
    // puts each file in place on its own.
    // So does a previewing batch, whose preview may fail after its printer file is handed on.
    FileReplacementBatch* const together =
        arguments_.printTo || arguments_.preview ? nullptr : &durable;
    for (const auto& file : files) {
      told.push_back(GenerateOne(file, together));
    }
    const std::vector<std::exception_ptr> placed = durable.Commit();
    std::size_t next = 0;
    std::size_t generated = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Each data file that ran whole handed its printer file to the batch, in order.
      if (!told[i].failure && next < placed.size()) {
        if (const std::exception_ptr failed = placed[next++]) {
          told[i].failure = FailureOf({RunInput::kPrinter, failed}, files[i].printer);
        }
      }
      if (!told[i].failure) {
        ++generated;
      }
      Tell(files[i], told[i], files[i].path + u": ");
    }
    const std::size_t failed = files.size() - generated;
    const std::u16string summary =
        DecimalText(generated) + u" printerfiler generert, " + DecimalText(failed) + u" feilet.\n";
    if (failed > 0) {
      output_.Err(summary);
    } else if (!arguments_.quiet) {
      output_.Out(summary);
    }
    return {failed > 0 ? 1 : 0, u"", u"", {}};
  }

  // Prints a data file's warnings, then its failure or its success line. In a batch every
  // line about a data file begins with its name (prefix).
  void Tell(const DataFile& file, const Told& told, const std::u16string& prefix) {
    // Warnings about a printer file that was not written would only mislead.
    if (!arguments_.quiet && !told.failure) {
      for (const auto& warning : told.warnings) {
        output_.Err(prefix + u"Advarsel: " + warning + u"\n");
      }
    }
    if (!arguments_.quiet && !told.notDrawn.empty()) {
      output_.Err(prefix + PreviewNotDrawnText(told.notDrawn) + u"\n");
    }
    if (told.failure) {
      const Failure& failure = *told.failure;
      output_.Err(prefix + failure.message + u"\n" +
                  (failure.file.empty() ? u"" : prefix + failure.file + u"\n"));
    } else if (!arguments_.quiet && !file.preview.empty() && file.printer.empty() &&
               !arguments_.printTo) {
      output_.Out(prefix + u"Forh\u00e5ndsvisning skrevet: " + file.preview + u"\n");
    } else if (!arguments_.quiet && file.printer != kStandardStream) {
      const std::u16string message =
          arguments_.printTo ? SentMessage(*arguments_.printTo) : kSuccessMessage;
      output_.Out(prefix + message +
                  (prefix.empty() || file.printer.empty() ? u"" : u" (" + file.printer + u")") +
                  u"\n");
    }
  }

  // One data file's run through the pipeline, to its printer file (made durable with the
  // batch's others, when there is a batch) or standard output.
  Told GenerateOne(const DataFile& file, FileReplacementBatch* batch) {
    if (!file.found) {
      return {{}, NothingMatches(file), {}};
    }
    const PreviewPrinterSink* previewSink = nullptr;
    const SinkOpener openSink = [&]() -> std::unique_ptr<PrinterSink> {
      std::unique_ptr<PrinterSink> sink;
      if (file.printer == kStandardStream) {
        sink = std::make_unique<StandardOutputSink>(output_);
      } else if (!file.printer.empty() && batch != nullptr) {
        sink = std::make_unique<FilePrinterSink>(file.printer, *batch);
      } else if (!file.printer.empty()) {
        sink = std::make_unique<FilePrinterSink>(file.printer);
      }
      sink =
          ThenPrinter(std::move(sink), arguments_.printTo.value_or(u""), file.path, PrintTimeout());
      if (!file.preview.empty()) {
        auto preview =
            std::make_unique<PreviewPrinterSink>(std::move(sink), file.preview, preview_);
        previewSink = preview.get();
        sink = std::move(preview);
      }
      return sink;
    };
    RunOutcome outcome = pipeline_.Run(file.path, &openSink);
    Told told{std::move(outcome.warnings), std::nullopt, {}};
    if (previewSink != nullptr) {
      told.notDrawn = previewSink->NotDrawn();
    }
    if (outcome.failure) {
      told.failure = RunFailureOf(*outcome.failure, file.path, file.printer, file.preview);
    }
    return told;
  }

  // The failure of a data file's run as the command line prints it, with the line that names
  // the input it concerns; a printer that did not print is named as the target it is.
  Failure RunFailureOf(const RunFailure& failure, const std::u16string& dataPath,
                       const std::u16string& printerPath,
                       const std::u16string& previewPath = {}) const {
    try {
      failure.Rethrow();
    } catch (const EPreviewNotZpl& error) {
      return {ErrorDisplayText(error), FileLine(u"forh\u00e5ndsvisning", previewPath)};
    } catch (const EPrintError& error) {
      return {ErrorDisplayText(error), u"skriver: " + arguments_.printTo.value_or(u"")};
    } catch (...) {
    }
    const RunInput input = failure.input;
    return FailureOf(failure, input == RunInput::kData       ? dataPath
                              : input == RunInput::kPrinter  ? printerPath
                              : input == RunInput::kSettings ? settings_.FileName()
                                                             : *arguments_.mal);
  }

  // The label size and density from the settings, then from the command line.
  std::optional<Failure> ReadPreviewSettings() {
    try {
      preview_ = ReadPreviewOptions(settings_);
    } catch (const std::exception& error) {
      return Failure{ErrorDisplayText(error), FileLine(u"innstillinger", settings_.FileName())};
    }
    if (arguments_.labelSize) {
      preview_.size = *ParseLabelSize(*arguments_.labelSize);
    }
    if (arguments_.dotsPerMm) {
      preview_.dotsPerMm = *ParseDotsPerMm(*arguments_.dotsPerMm);
    }
    return std::nullopt;
  }

  // --render: an existing printer file drawn as it stands, with no filling.
  CommandLineResult Render() {
    if (auto failure = ReadPreviewSettings()) {
      return Failed(*failure);
    }
    const PreviewOptions& options = preview_;
    const std::u16string& path = *arguments_.render;
    std::string bytes;
    try {
      bytes = path == kStandardStream ? readStandardInput_() : ReadInputFile(path);
    } catch (const std::exception& error) {
      return Failed({ErrorDisplayText(error), FileLine(u"printer", path)});
    }
    std::vector<std::u16string> notDrawn;
    try {
      notDrawn = WritePreview(bytes, *arguments_.preview, options);
    } catch (const EPreviewNotZpl& error) {
      return Failed({ErrorDisplayText(error), FileLine(u"printer", path)});
    } catch (const std::exception& error) {
      return Failed(
          {ErrorDisplayText(error), FileLine(u"forh\u00e5ndsvisning", *arguments_.preview)});
    }
    if (!arguments_.quiet && !notDrawn.empty()) {
      output_.Err(PreviewNotDrawnText(notDrawn) + u"\n");
    }
    return {
        0,
        arguments_.quiet ? u"" : u"Forh\u00e5ndsvisning skrevet: " + *arguments_.preview + u"\n",
        u"",
        {}};
  }

  static std::u16string PreviewNotDrawnText(const std::vector<std::u16string>& notDrawn) {
    std::u16string text = u"Forh\u00e5ndsvisningen tegnet ikke: ";
    for (std::size_t i = 0; i < notDrawn.size(); ++i) {
      text += (i > 0 ? u", " : u"") + notDrawn[i];
    }
    return text;
  }

  CommandLineResult Watch() {
    if (auto failure = ReadPreviewSettings()) {
      return Failed(*failure);
    }
    if (auto failure = pipeline_.Prepare(*arguments_.mal)) {
      return Failed(FailureOf(*failure, failure->input == RunInput::kSettings ? settings_.FileName()
                                                                              : *arguments_.mal));
    }
    const std::u16string& folder = *arguments_.watch;
    const HotFolderSettings settings{
        folder,
        arguments_.done.value_or(folder + u"/ferdig"),
        arguments_.failed.value_or(folder + u"/feilet"),
        *arguments_.mal,
        settings_.FileName(),
        std::chrono::milliseconds(std::stoi(Utf16ToUtf8(arguments_.settle.value_or(u"2000")))),
        arguments_.quiet};
    PrinterPathOf pathOf;
    if (arguments_.printer) {
      pathOf = [&](const std::u16string& dataPath) {
        return ReplaceAll(*arguments_.printer, kNameField, ExtractFileNameWithoutExt(dataPath));
      };
    }
    std::unique_ptr<HotFolderDestination> destination;
    if (arguments_.printTo) {
      destination = std::make_unique<PrinterQueueDestination>(pathOf, *arguments_.printTo,
                                                              [this] { return PrintTimeout(); });
    } else {
      destination = std::make_unique<PrinterFileDestination>(pathOf);
    }
    const RunFailureText failureText = [&](const RunFailure& failure, const std::u16string& data) {
      return RunFailureOf(failure, data, destination->Name(data)).Text();
    };
    return {WatchHotFolder(settings, pipeline_, *destination, failureText, output_), u"", u"", {}};
  }

  CommandLineResult Check(const std::vector<DataFile>& files) {
    CheckReport report;
    report.mal = {FullPath(*arguments_.mal), pipeline_.TemplateEncoding()};
    if (pipeline_.Options().encoding == OutputEncoding::kTemplate) {
      report.printerEncoding = pipeline_.TemplateEncoding();
    }
    report.settingsPath = settings_.FileName();
    report.settingsExist = FileExists(settings_.FileName());
    if (arguments_.printTo) {
      CheckedPrinter& printer = report.printer.emplace();
      printer.name = *arguments_.printTo;
      try {
        const PrinterQueueState state = ProbePrinter(printer.name, PrintTimeout());
        printer.state = state.state;
        printer.ready = state.ready;
      } catch (const std::exception& error) {
        printer.failure = ErrorDisplayText(error);
      }
    }
    for (const auto& file : files) {
      CheckedData checked{{FullPath(file.path), std::nullopt}, std::nullopt, {}, {}};
      if (!file.found) {
        checked.failure = NothingMatches(file).message;
      } else {
        RunOutcome outcome = pipeline_.Run(file.path, nullptr);
        checked.xml.encoding = outcome.dataEncoding;
        if (outcome.failure) {
          checked.failure = FailureOf(*outcome.failure, file.path).message;
        } else {
          checked.filled = std::move(outcome.filled);
          checked.printerNotes = std::move(outcome.printerNotes);
        }
      }
      report.data.push_back(std::move(checked));
    }
    return {report.Complete() ? 0 : 1,
            arguments_.json ? CheckReportJson(report) : CheckReportText(report),
            u"",
            {}};
  }

  // The --print-timeout given, else the settings' "SkriverVent".
  std::chrono::seconds PrintTimeout() const {
    return arguments_.printTimeout ? *ParsePrintTimeout(*arguments_.printTimeout)
                                   : pipeline_.Options().printTimeout;
  }

  CommandLineResult ListPrinters() {
    std::u16string text;
    try {
      for (const PrinterQueueState& queue : ListPrinterQueues()) {
        text += queue.name + u": " + queue.state + u"\n";
      }
    } catch (const std::exception& error) {
      return {1, u"", ErrorDisplayText(error) + u"\n", {}};
    }
    return {0, text.empty() ? u"Ingen skriverk\u00f8er funnet.\n" : text, u"", {}};
  }

  static std::u16string FullPath(const std::u16string& path) {
    return path == kStandardStream ? path : ExpandFileName(path);
  }

  CommandLineOutput& output_;
  const StandardInputReader& readStandardInput_;
  Arguments arguments_;
  const TIniFile settings_;
  PreviewOptions preview_;
  GenerationPipeline pipeline_;
};

}  // namespace

std::u16string DefaultSettingsFile() {
  // The same file as the window's.
  return SettingsFileLocation(ExtractFilePath(ParamStr0()) + u"Tandrel.ini");
}

int RunCommandLine(const std::vector<std::u16string>& arguments, const std::u16string& defaultIni,
                   const StandardInputReader& readStandardInput, CommandLineOutput& output) {
  auto parsed = Parse(arguments);
  CommandLineResult ended;
  if (auto* result = std::get_if<CommandLineResult>(&parsed)) {
    ended = std::move(*result);
  } else {
    try {
      ended = CommandLineRun(std::get<Arguments>(std::move(parsed)), defaultIni, readStandardInput,
                             output)
                  .Run();
    } catch (const std::exception& failure) {
      ended = {1, u"", ErrorDisplayText(failure) + u"\n", {}};
    }
  }
  if (!ended.out.empty()) {
    output.Out(ended.out);
  }
  if (!ended.err.empty()) {
    output.Err(ended.err);
  }
  return ended.exitCode;
}

CommandLineResult RunCommandLine(const std::vector<std::u16string>& arguments,
                                 const std::u16string& defaultIni,
                                 const StandardInputReader& readStandardInput) {
  class Collected : public CommandLineOutput {
   public:
    explicit Collected(CommandLineResult& result) : result_(result) {}
    void Out(const std::u16string& text) override { result_.out += text; }
    void Err(const std::u16string& text) override { result_.err += text; }
    void PrinterOutput(const std::string& bytes) override { result_.printerOutput += bytes; }

   private:
    CommandLineResult& result_;
  };
  CommandLineResult result;
  Collected collected(result);
  result.exitCode = RunCommandLine(arguments, defaultIni, readStandardInput, collected);
  return result;
}

}  // namespace tandrel
