/*
 * Turns the service's settings file into checked command arguments, one set per watched folder.
 * ReadServiceConfig reads the file, picks out the folder sections and passes each to a
 * SectionReader, which resolves paths, checks values and fills a CommandArguments. Faults are
 * returned as texts and the first one ends the reading, so a caller gets either a list with at
 * least one section or a single fault. Names and folders are compared across sections in
 * ReadServiceConfig, since a SectionReader handles one section at a time.
 */
#include "cli/service_config.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "delivery/destination.h"
#include "generation/generation_options.h"
#include "platform/file_paths.h"
#include "platform/text_case.h"
#include "platform/text_file.h"
#include "settings/ini_text.h"

namespace tandrel {

namespace {

// The trailing space is part of the match: "[Mappe Lager]" is a folder section, "[Mappelager]" is
// not.
constexpr std::u16string_view kSectionPrefix = u"Mappe ";

// A new key also goes into the fault text in SectionReader::Read and into ServiceConfigExample,
// and the array's size must follow.
constexpr std::array<std::u16string_view, 11> kKeys{
    u"Mappe",  u"Mal",      u"Printer", u"Skriver",     u"Ferdig",       u"Feilet",
    u"Streng", u"Tegnsett", u"TolkXml", u"SkriverVent", u"Innstillinger"};

// A path of the settings file: a relative one from the file's folder.
std::u16string FromFolderOf(const std::u16string& configPath, const std::u16string& path) {
  // With the settings file at "/etc/tandrel/tjeneste.ini", "maler/a.zpl" becomes
  // "/etc/tandrel/maler/a.zpl", whatever the process's current folder is. A path with a drive or a
  // leading separator skips the joining.
  const std::filesystem::path given(path);
  if (given.has_root_directory() || given.has_root_name()) {
    return ExpandFileName(path);
  }
  return ExpandFileName(ExtractFilePath(ExpandFileName(configPath)) + path);
}

class SectionReader {
 public:
  SectionReader(const IniDocument& document, const std::u16string& configPath,
                std::u16string section, std::u16string name)
      : document_(document),
        configPath_(configPath),
        section_(std::move(section)),
        name_(std::move(name)) {}

  std::variant<ServiceSection, ServiceConfigError> Read() const {
    // Unknown keys are refused before the values are read, so a misspelt optional key is reported
    // instead of silently leaving its default. Letter case does not matter: "mal" passes as "Mal".
    for (const auto& key : document_.KeyNames(section_)) {
      bool known = false;
      for (const auto known_key : kKeys) {
        known = known || SameTextIgnoringCase(key, known_key);
      }
      if (!known) {
        return Fault(key +
                     u"= er ikke en kjent n\u00f8kkel (kjente: Mappe, Mal, Printer, "
                     u"Skriver, Ferdig, Feilet, Streng, Tegnsett, TolkXml, SkriverVent, "
                     u"Innstillinger)");
      }
    }
    ServiceSection result{name_, {}};
    CommandArguments& arguments = result.arguments;
    const auto folder = Value(u"Mappe");
    if (!folder) {
      return Fault(u"Mappe= mangler: den overv\u00e5kede mappen");
    }
    const auto templatePath = Value(u"Mal");
    if (!templatePath) {
      return Fault(u"Mal= mangler: malen for mappens filer");
    }
    const auto printer = Value(u"Printer");
    const auto printTo = Value(u"Skriver");
    // Either destination is enough, and both together are allowed.
    if (!printer && !printTo) {
      return Fault(u"Printer= (med {navn}) eller Skriver= mangler: hvor printerfilene skal");
    }
    // The path is a pattern for many data files; without the field they would all share one
    // printer file name.
    if (printer && printer->find(kNameField) == std::u16string::npos) {
      return Fault(u"Printer=" + *printer + u" m\u00e5 inneholde {navn}");
    }
    arguments.watch = FromFolderOf(configPath_, *folder);
    // "lager/" is the folder "lager", as the log and the comparison with others name it.
    while (arguments.watch->size() > 1 &&
           (arguments.watch->ends_with(u'/') || arguments.watch->ends_with(u'\\')) &&
           !arguments.watch->ends_with(u":\\")) {
      // The loop stops at a lone "/" and at "C:\", where the separator is the root itself.
      arguments.watch->pop_back();
    }
    arguments.mal = FromFolderOf(configPath_, *templatePath);
    if (printer) {
      arguments.printer = FromFolderOf(configPath_, *printer);
    }
    // Passed on as written: a queue name or a tcp address is not resolved from the settings file's
    // folder.
    arguments.printTo = printTo;
    if (const auto done = Value(u"Ferdig")) {
      arguments.done = FromFolderOf(configPath_, *done);
    }
    if (const auto failed = Value(u"Feilet")) {
      arguments.failed = FromFolderOf(configPath_, *failed);
    }
    if (const auto settings = Value(u"Innstillinger")) {
      arguments.ini = FromFolderOf(configPath_, *settings);
    }
    if (const auto strict = Value(u"Streng")) {
      if (*strict != u"0" && *strict != u"1") {
        return Fault(u"Streng=" + *strict + u" er ugyldig (bruk 1 for streng kontroll eller 0)");
      }
      // The two flags are set as opposites: "1" gives strict true and lenient false, "0" the
      // reverse. Without the key both keep their defaults.
      arguments.strict = *strict == u"1";
      arguments.lenient = *strict == u"0";
    }
    if (const auto decode = Value(u"TolkXml")) {
      if (*decode != u"0" && *decode != u"1") {
        return Fault(u"TolkXml=" + *decode +
                     u" er ugyldig (bruk 1 for \u00e5 tolke verdiene som XML eller 0)");
      }
      arguments.decodeXml = *decode == u"1";
    }
    if (const auto encoding = Value(u"Tegnsett")) {
      // Either letter case is accepted, but the argument gets one fixed spelling: "MAL" becomes
      // "template".
      if (SameTextIgnoringCase(*encoding, u"Mal")) {
        arguments.encoding = u"template";
      } else if (SameTextIgnoringCase(*encoding, u"UTF-8")) {
        arguments.encoding = u"utf-8";
      } else {
        return Fault(u"Tegnsett=" + *encoding +
                     u" er ugyldig (bruk Mal for malens eget tegnsett eller UTF-8)");
      }
    }
    if (const auto wait = Value(u"SkriverVent")) {
      // Parsed here just to refuse a bad value early; the text itself is what is passed on.
      if (!ParsePrintTimeout(*wait)) {
        return Fault(u"SkriverVent=" + *wait +
                     u" er ugyldig (bruk et antall sekunder fra 1 til 86400)");
      }
      arguments.printTimeout = wait;
    }
    // The checks on disk use the resolved paths. Their messages show the value as written and the
    // full path, as a relative one may lead somewhere unexpected.
    if (!DirectoryExists(*arguments.watch)) {
      return Fault(u"Mappe=" + *folder + u": mappen \u00ab" + *arguments.watch +
                   u"\u00bb finnes ikke; den lages ikke");
    }
    if (!FileExists(*arguments.mal)) {
      return Fault(u"Mal=" + *templatePath + u": filen \u00ab" + *arguments.mal +
                   u"\u00bb finnes ikke");
    }
    if (arguments.ini && !FileExists(*arguments.ini)) {
      return Fault(u"Innstillinger=" + *Value(u"Innstillinger") + u": filen \u00ab" +
                   *arguments.ini + u"\u00bb finnes ikke");
    }
    return result;
  }

 private:
  // The key's value; nothing when it is missing or empty.
  std::optional<std::u16string> Value(std::u16string_view key) const {
    // The default is empty too, so "Ferdig=" with nothing after it counts as absent, and "Mal="
    // alone gives the missing-key fault.
    std::u16string value = document_.Read(section_, key, u"");
    if (value.empty()) {
      return std::nullopt;
    }
    return value;
  }

  ServiceConfigError Fault(const std::u16string& problem) const {
    return {u"[" + section_ + u"]: " + problem};
  }

  // Both references belong to the caller, here the locals of ReadServiceConfig, so a reader must
  // not be kept past that call.
  const IniDocument& document_;
  const std::u16string& configPath_;
  std::u16string section_;
  std::u16string name_;
};

ServiceConfigError FileFault(const std::u16string& path, const std::u16string& problem) {
  return {u"\u00ab" + path + u"\u00bb: " + problem};
}

}  // namespace

std::variant<std::vector<ServiceSection>, ServiceConfigError> ReadServiceConfig(
    const std::u16string& path) {
  const std::u16string full = ExpandFileName(path);
  if (!FileExists(full)) {
    return FileFault(full, u"filen finnes ikke");
  }
  std::string bytes;
  // A failed read becomes a fault like the others, so that RunService can log it for a changed
  // file and let the folders go on.
  try {
    bytes = ReadRegularFileBytes(full);
  } catch (const std::exception&) {
    return FileFault(full, u"filen kan ikke leses");
  }
  const IniDocument document(bytes);
  std::vector<ServiceSection> sections;
  // The sections by their folders' comparable paths, and by their names.
  std::map<std::u16string, std::u16string> folders;
  // Used as a set; the bool carries no meaning. Keys are upper case, so "[Mappe Lager]" and
  // "[mappe LAGER]" collide.
  std::map<std::u16string, bool> names;
  for (const auto& section : document.SectionNames()) {
    // "[Mappe ]" reads as "[Mappe]": a folder's section without its name.
    if (SameTextIgnoringCase(section, kSectionPrefix.substr(0, kSectionPrefix.size() - 1))) {
      return ServiceConfigError{u"[" + section + u"]: seksjonen mangler et navn ([Mappe NAVN])"};
    }
    if (section.size() < kSectionPrefix.size() ||
        !SameTextIgnoringCase(std::u16string_view(section).substr(0, kSectionPrefix.size()),
                              kSectionPrefix)) {
      // Sections such as [Variabler] share the file and are no fault here.
      continue;
    }
    const std::u16string name = section.substr(kSectionPrefix.size());
    if (name.find_first_not_of(u' ') == std::u16string::npos) {
      return ServiceConfigError{u"[" + section + u"]: seksjonen mangler et navn ([Mappe NAVN])"};
    }
    if (!names.try_emplace(AnsiUpperCase(section), true).second) {
      return ServiceConfigError{u"[" + section + u"]: seksjonen st\u00e5r mer enn \u00e9n gang"};
    }
    auto read = SectionReader(document, full, section, name).Read();
    if (auto* fault = std::get_if<ServiceConfigError>(&read)) {
      return *fault;
    }
    auto& served = std::get<ServiceSection>(read);
    const auto [other, added] =
        folders.try_emplace(ComparableFilePath(*served.arguments.watch), section);
    // Two threads on one folder would compete for the same files. other points at the earlier
    // entry, so the text can name both sections.
    if (!added) {
      return ServiceConfigError{u"[" + section + u"]: Mappe=" + *served.arguments.watch +
                                u" er samme mappe som i [" + other->second +
                                u"]; hver mappe kan bare ha \u00e9n seksjon"};
    }
    sections.push_back(std::move(served));
  }
  // Keeps the service from starting with nothing to watch.
  if (sections.empty()) {
    return FileFault(full, u"ingen seksjon [Mappe NAVN]; hver overv\u00e5ket mappe har en");
  }
  return sections;
}

// The example sections are commented out, so the text has to be edited before it serves a folder.
// Its keys and defaults are plain text: a change of either in the code must be carried over here
// by hand.
std::u16string ServiceConfigExample() {
  return u"; Tandrel-tjenesten: hver seksjon [Mappe NAVN] er en overv\u00e5ket mappe.\r\n"
         u"; Hver XML-fil som kommer dit, blir en printerfil og/eller en jobb til en skriver,\r\n"
         u"; og flyttes s\u00e5 til Ferdig, eller til Feilet med grunnen i en fil ved siden av.\r\n"
         u"; En relativ sti regnes fra mappen denne filen st\u00e5r i. Filen leses p\u00e5 nytt\r\n"
         u"; n\u00e5r den endres; en endring som ikke kan brukes, logges, og tjenesten\r\n"
         u"; fortsetter med innstillingene fra f\u00f8r.\r\n"
         u";\r\n"
         u";   Mappe=         mappen som overv\u00e5kes (m\u00e5 finnes)\r\n"
         u";   Mal=           malen\r\n"
         u";   Printer=       printerfilene, med {navn} for datafilens navn uten endelse\r\n"
         u";   Skriver=       en skriverk\u00f8 som tjenestens konto ser, \\\\server\\delt\r\n"
         u";                  eller tcp://VERT[:PORT] (Printer= og/eller Skriver=)\r\n"
         u";   Ferdig=        mappen for ferdige filer (standard: MAPPE\\ferdig)\r\n"
         u";   Feilet=        mappen for filer som feilet (standard: MAPPE\\feilet)\r\n"
         u";   Streng=        1 streng kontroll (standard), 0 ikke\r\n"
         u";   Tegnsett=      Mal for malens eget tegnsett, UTF-8 (standard)\r\n"
         u";   TolkXml=       1 for \u00e5 lese verdiene som XML\r\n"
         u";   SkriverVent=   sekunder \u00e5 vente p\u00e5 skriveren (standard 30)\r\n"
         u";   Innstillinger= filen med [Variabler] (standard: denne filen)\r\n"
         u";\r\n"
         u"; Eksempel (fjern semikolonene):\r\n"
         u";\r\n"
         u"; [Mappe Lager]\r\n"
         u"; Mappe=C:\\Ordrer\\Lager\r\n"
         u"; Mal=C:\\Ordrer\\etikett.zpl\r\n"
         u"; Skriver=tcp://10.0.0.5\r\n"
         u";\r\n"
         u"; [Mappe Butikk]\r\n"
         u"; Mappe=C:\\Ordrer\\Butikk\r\n"
         u"; Mal=C:\\Ordrer\\hylle.zpl\r\n"
         u"; Printer=C:\\Utskrift\\{navn}.prn\r\n"
         u";\r\n"
         u"; [Variabler]\r\n"
         u"; Firma=Tandrel AS\r\n";
}

}  // namespace tandrel
