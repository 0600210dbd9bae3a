#include "cli/command_line.h"

#include <exception>
#include <optional>

#include "generation/generation_run.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "settings/settings_location.h"
#include "tandrel_version.h"

namespace tandrel {

namespace {

constexpr char16_t kUsage[] =
    u"Bruk: tandrel-cli --mal FIL --xml FIL --printer FIL [--ini FIL] [--quiet]\n"
    u"\n"
    u"Lager en printerfil: fyller plassholderne i malen med verdier fra XML-filen,\n"
    u"dagens dato eller seksjonen [Variabler] i innstillingsfilen, og skriver\n"
    u"resultatet som UTF-8.\n"
    u"\n"
    u"  --mal FIL      malen\n"
    u"  --xml FIL      XML-datafilen\n"
    u"  --printer FIL  printerfilen som skal skrives\n"
    u"  --ini FIL      innstillingsfilen (standard: Tandrel.ini ved programmet)\n"
    u"  --quiet        skriv ingenting ved suksess\n"
    u"  --help         vis denne teksten\n"
    u"  --version      vis versjonen\n";

constexpr char16_t kVersion[] = u"tandrel-cli " TANDREL_VERSION "\n";

CommandLineResult UsageError(const std::u16string& problem) {
  return {2, u"", u"tandrel-cli: " + problem + u"\n\n" + kUsage};
}

}  // namespace

std::u16string DefaultSettingsFile() {
  // The same file as the window's.
  return SettingsFileLocation(ExtractFilePath(ParamStr0()) + u"Tandrel.ini");
}

CommandLineResult RunCommandLine(const std::vector<std::u16string>& arguments,
                                 const std::u16string& defaultIni) {
  std::optional<std::u16string> mal;
  std::optional<std::u16string> xml;
  std::optional<std::u16string> printer;
  std::u16string ini = defaultIni;
  bool quiet = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::u16string name = arguments[i];
    std::optional<std::u16string> value;
    if (const std::size_t equals = name.find(u'=');
        name.starts_with(u"--") && equals != std::u16string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == u"--help" || name == u"-h") {
      return {0, kUsage, u""};
    }
    if (name == u"--version") {
      return {0, kVersion, u""};
    }
    if (name == u"--quiet" || name == u"-q") {
      quiet = true;
      continue;
    }
    std::optional<std::u16string>* target = nullptr;
    if (name == u"--mal") {
      target = &mal;
    } else if (name == u"--xml") {
      target = &xml;
    } else if (name == u"--printer") {
      target = &printer;
    } else if (name != u"--ini") {
      return UsageError(u"ukjent argument \u00ab" + arguments[i] + u"\u00bb");
    }
    if (!value) {
      if (i + 1 >= arguments.size()) {
        return UsageError(name + u" mangler en fil");
      }
      value = arguments[++i];
    }
    if (target != nullptr) {
      *target = *value;
    } else {
      ini = *value;
    }
  }
  if (!mal || !xml || !printer) {
    return UsageError(u"--mal, --xml og --printer m\u00e5 alle oppgis");
  }

  try {
    // The profile functions look for a relative name in the Windows folder: make it full.
    const TIniFile settings(ExpandFileName(ini));
    GeneratePrinterFile({*mal, *xml, *printer}, settings);
  } catch (const EAbort&) {
    return {1, u"", u""};
  } catch (const std::exception& failure) {
    return {1, u"", ErrorDisplayText(failure) + u"\n"};
  }
  return {0, quiet ? u"" : kSuccessMessage + u"\n", u""};
}

}  // namespace tandrel
