/*
 * Installs and removes the Windows service and runs it under the service manager. Installing
 * registers a command line ending in --as-service, which the service manager starts later.
 * RunAsWindowsService then fills in the global state and gives its thread to the dispatcher, which
 * calls ServiceMain on another thread. ServiceMain works inside RunService until a stop control
 * reaches OnControl, which sets the shared stop request and waits for the finished event. Both
 * threads tell the service manager their state through Report.
 */
#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_options.h"
#include "cli/service_command.h"
#include "cli/service_config.h"
#include "cli/windows_service.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/system_error.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"
#include "tandrel_events.h"

namespace tandrel {

namespace {

// The service, its control handler and its event source share this name. RegisterEventSourceW
// finds the message texts by it, so the last part of kEventSourceKey must stay the same.
constexpr wchar_t kServiceName[] = L"Tandrel";
constexpr wchar_t kEventSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Tandrel";
// How long an uninstall waits for the running service to stop.
constexpr DWORD kStopWaitMs = 30000;

void CloseServiceHandleOf(SC_HANDLE handle) noexcept {
  ::CloseServiceHandle(handle);
}
using UniqueServiceHandle = UniqueResource<SC_HANDLE, CloseServiceHandleOf>;

void CloseKey(HKEY key) noexcept {
  ::RegCloseKey(key);
}
using UniqueKey = UniqueResource<HKEY, CloseKey>;

void CloseEventSource(HANDLE source) noexcept {
  ::DeregisterEventSource(source);
}
using UniqueEventSource = UniqueResource<HANDLE, CloseEventSource>;

void CloseEvent(HANDLE event) noexcept {
  ::CloseHandle(event);
}
using UniqueEvent = UniqueResource<HANDLE, CloseEvent>;

// Keeps a path with spaces, such as C:\Program Files, one argument in the service's command line.
std::u16string Quoted(const std::u16string& path) {
  return u"\"" + path + u"\"";
}

// A failure of the service manager or the registry, with the system's reason.
CommandLineResult SystemFailure(const std::u16string& what, DWORD error) {
  std::u16string text = what + u". " + SysErrorMessage(error);
  // Creating a service and writing under HKEY_LOCAL_MACHINE normally need an elevated process, so
  // this error gets a hint on top of the system's text.
  if (error == ERROR_ACCESS_DENIED) {
    text += u" (kj\u00f8r som administrator)";
  }
  return {1, u"", text + u"\n", {}};
}

// Writes the settings file with the example in UTF-16 with its mark, which the system's
// profile functions read with every letter, as the program's own settings file.
void WriteExampleConfig(const std::u16string& path) {
  // The result can be ignored: if the folder is still missing, CreateFileW below fails and that
  // failure is thrown.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(ExtractFilePath(path)), ignored);
  const std::u16string text = u"\uFEFF" + ServiceConfigExample();
  // CREATE_NEW fails when the file exists, so settings that appeared after the caller's check are
  // not overwritten.
  const UniqueFileHandle file(::CreateFileW(WideChars(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  const auto size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (!file || !::WriteFile(file.get(), text.data(), size, &written, nullptr) || written != size) {
    throw EInOutError(u"Kan ikke lage innstillingsfilen \u00ab" + path + u"\u00bb. " +
                      SysErrorMessage(::GetLastError()));
  }
}

// Registers the program as the Event Log's source "Tandrel", its texts in its own resources.
LONG RegisterAsEventSource(const std::u16string& program) {
  UniqueKey key;
  // An existing key is opened rather than refused, so installing again simply overwrites the
  // values.
  LONG error = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, key.put(), nullptr);
  if (error != ERROR_SUCCESS) {
    return error;
  }
  // The size is in bytes and counts the closing null: a path of 10 characters gives 22.
  error = ::RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(program.c_str()),
                           static_cast<DWORD>((program.size() + 1) * sizeof(char16_t)));
  if (error != ERROR_SUCCESS) {
    return error;
  }
  const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  return ::RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&types), sizeof types);
}

// Restarted 5 seconds after a failure, the third time within a day after a minute.
bool SetRestartOnFailure(SC_HANDLE service) {
  // Delays are in milliseconds. Failures after the third repeat the last action, a restart after a
  // minute.
  SC_ACTION actions[] = {
      {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}};
  SERVICE_FAILURE_ACTIONSW failureActions{};
  // In seconds: the failure count returns to zero after 86400 seconds without a failure.
  failureActions.dwResetPeriod = 24 * 60 * 60;
  failureActions.cActions = static_cast<DWORD>(std::size(actions));
  failureActions.lpsaActions = actions;
  return ::ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failureActions) != FALSE;
}

// The service's log: each text an event of the Event Log, and a line of the log file
// beside the settings file. The folders' threads and the service manager's write to it.
class ServiceLog : public CommandLineOutput {
 public:
  // For tjeneste.ini the file is tjeneste.log. FILE_APPEND_DATA alone puts each write at the end
  // of the file, and the sharing flags let others read, rename or delete the log while the service
  // runs. Either handle may fail to open; Write then skips that log and still uses the other.
  explicit ServiceLog(const std::u16string& config)
      : source_(::RegisterEventSourceW(nullptr, kServiceName)),
        file_(::CreateFileW(WideChars(ChangeFileExt(config, u".log")), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

  void Out(const std::u16string& text) override { Write(text, EVENTLOG_INFORMATION_TYPE); }
  void Err(const std::u16string& text) override { Write(text, EVENTLOG_WARNING_TYPE); }
  // Printer bytes are dropped; only text reaches the two logs.
  void PrinterOutput(const std::string&) override {}

 private:
  void Write(const std::u16string& text, WORD type) {
    // One lock covers both logs, so lines from different threads are not mixed and stand in the
    // same order in each.
    const std::lock_guard lock(mutex_);
    if (file_) {
      const std::string bytes = Utf16ToUtf8(text);
      DWORD written = 0;
      ::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    if (source_) {
      // Only the event loses its trailing line breaks; the file needs them to separate its lines.
      std::u16string line = text;
      while (line.ends_with(u'\n')) {
        line.pop_back();
      }
      // The pointer leads into line, which must therefore stay alive and unchanged until
      // ReportEventW returns.
      const wchar_t* strings[] = {WideChars(line)};
      ::ReportEventW(source_.get(), type, 0, TANDREL_EVENT_LINE, nullptr, 1, 0, strings, nullptr);
    }
  }

  std::mutex mutex_;
  UniqueEventSource source_;
  UniqueFileHandle file_;
};

// What the service manager's thread and the service's own share while it runs.
struct RunningService {
  // Held by Report around the status and its sending. The other fields rely on order instead:
  // config and finished are set before the dispatcher starts, and stop and log before RUNNING is
  // reported, the first state in which a stop is accepted.
  std::mutex mutex;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  std::u16string config;
  int exitCode = 0;
  // This and log point at locals of ServiceMain, so they are valid only while it runs.
  const StopRequest* stop = nullptr;
  ServiceLog* log = nullptr;
  UniqueEvent finished;
};
// Global because OnControl is registered with a null context and ServiceMain is called by the
// system, so neither is handed any state.
RunningService service;

void Report(DWORD state, int exitCode = 0) {
  const std::lock_guard lock(service.mutex);
  service.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  service.status.dwCurrentState = state;
  // Stop and shutdown are accepted only while running. OnControl thus never sees a null stop or
  // log, and no second stop arrives once STOP_PENDING is reported.
  service.status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A nonzero exit code is the program's own, not a Windows error. Exit code 2 is sent as
  // ERROR_SERVICE_SPECIFIC_ERROR with 2 in the specific field.
  service.status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  service.status.dwServiceSpecificExitCode = static_cast<DWORD>(exitCode);
  service.status.dwWaitHint =
      state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? 10000 : 0;
  // The checkpoint shows progress in pending states and is zero otherwise: START_PENDING sends 1,
  // RUNNING 0, STOP_PENDING 1, STOPPED 0.
  ++service.status.dwCheckPoint;
  if (state == SERVICE_RUNNING || state == SERVICE_STOPPED) {
    service.status.dwCheckPoint = 0;
  }
  ::SetServiceStatus(service.handle, &service.status);
}

// Runs on the thread that called the dispatcher, while ServiceMain works on its own. A stop blocks
// it for at most about a second.
DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // Reported before the request, so that ServiceMain's final STOPPED cannot be followed by a
      // late STOP_PENDING.
      Report(SERVICE_STOP_PENDING);
      service.stop->Request();
      // As after Ctrl+C: a stop that the file in hand has not let through within a second
      // ends the process; the data file is still in the folder and is taken at the next start.
      if (::WaitForSingleObject(service.finished.get(), 1000) == WAIT_TIMEOUT) {
        service.log->Err(u"Stoppet f\u00f8r filen i arbeid var ferdig; den tas ved neste start\n");
        // STOPPED must be reported before the process ends. Otherwise the service manager takes
        // the exit for a crash and runs the restart actions.
        Report(SERVICE_STOPPED);
        ::ExitProcess(0);
      }
      return NO_ERROR;
    // The service manager already holds the last status from Report, so there is nothing to send
    // again.
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  // Registration comes first because every Report needs the handle it returns.
  service.handle = ::RegisterServiceCtrlHandlerExW(kServiceName, OnControl, nullptr);
  if (service.handle == nullptr) {
    service.exitCode = 1;
    return;
  }
  Report(SERVICE_START_PENDING);
  ServiceLog log(service.config);
  const StopRequest stop;
  service.log = &log;
  service.stop = &stop;
  // Blocks for the service's whole working life. The callback passed along reports RUNNING, and
  // only from then on can a stop arrive. The event set afterwards releases an OnControl that is
  // waiting.
  service.exitCode = RunService(service.config, log, stop, [] { Report(SERVICE_RUNNING); });
  ::SetEvent(service.finished.get());
  // Comes last: after STOPPED the dispatcher returns and RunAsWindowsService reads exitCode, which
  // is set by then.
  Report(SERVICE_STOPPED, service.exitCode);
}

}  // namespace

std::u16string WindowsServiceConfig() {
  wchar_t folder[MAX_PATH];
  // The length is 0 when the variable is missing, and the size needed, at least MAX_PATH, when the
  // buffer is too small. Both cases fall back to the usual folder.
  const DWORD length = ::GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
  const std::u16string programData = length > 0 && length < MAX_PATH
                                         ? FromWide(std::wstring_view(folder, length))
                                         : u"C:\\ProgramData";
  return programData + u"\\Tandrel\\tjeneste.ini";
}

CommandLineResult InstallWindowsService(const std::optional<std::u16string>& given) {
  // The path must be absolute, since the service does not start in the folder where the install
  // was run.
  const std::u16string config = ExpandFileName(given.value_or(WindowsServiceConfig()));
  std::u16string out;
  if (!FileExists(config)) {
    WriteExampleConfig(config);
    out += u"Innstillingsfilen \u00ab" + config +
           u"\u00bb er laget med et eksempel; beskriv mappene der f\u00f8r tjenesten startes.\n";
  }
  const std::u16string program = ParamStr0();
  // Gives, for example: "C:\Program Files\Tandrel\tandrel-cli.exe" --service --config
  // "C:\ProgramData\Tandrel\tjeneste.ini" --as-service
  const std::u16string command =
      Quoted(program) + u" --service --config " + Quoted(config) + u" --as-service";
  const UniqueServiceHandle manager(
      ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!manager) {
    return SystemFailure(u"Kan ikke installere tjenesten \u00abTandrel\u00bb", ::GetLastError());
  }
  // With no account named, the service runs as LocalSystem.
  UniqueServiceHandle installed(
      ::CreateServiceW(manager.get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       WideChars(command), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!installed && ::GetLastError() == ERROR_SERVICE_EXISTS) {
    // Installed again: the same service with this program and settings file.
    installed.reset(::OpenServiceW(manager.get(), kServiceName, SERVICE_ALL_ACCESS));
    // Null arguments leave a setting as it is, so an account chosen for the service since the
    // first install is kept.
    if (installed &&
        !::ChangeServiceConfigW(installed.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, WideChars(command), nullptr, nullptr, nullptr,
                                nullptr, nullptr, kServiceName)) {
      installed.reset();
    }
  }
  if (!installed) {
    return SystemFailure(u"Kan ikke installere tjenesten \u00abTandrel\u00bb", ::GetLastError());
  }
  std::u16string description =
      u"Lager printerfiler av XML-filene i mappene som \u00ab" + config + u"\u00bb beskriver.";
  SERVICE_DESCRIPTIONW described{reinterpret_cast<wchar_t*>(description.data())};
  ::ChangeServiceConfig2W(installed.get(), SERVICE_CONFIG_DESCRIPTION, &described);
  if (!SetRestartOnFailure(installed.get())) {
    return SystemFailure(u"Kan ikke sette omstart etter feil for tjenesten \u00abTandrel\u00bb",
                         ::GetLastError());
  }
  // The registry functions return their error instead of setting the last error. A failure here
  // leaves the service registered, and a new install takes the branch for an existing service.
  if (const LONG error = RegisterAsEventSource(program); error != ERROR_SUCCESS) {
    return SystemFailure(u"Kan ikke registrere kilden \u00abTandrel\u00bb i hendelsesloggen",
                         static_cast<DWORD>(error));
  }
  out += u"Tjenesten \u00abTandrel\u00bb er installert og starter automatisk: " + command +
         u"\nLoggen: hendelsesloggen (Program, kilde \u00abTandrel\u00bb) og \u00ab" +
         ChangeFileExt(config, u".log") +
         u"\u00bb.\nStart den med \u00abnet start Tandrel\u00bb.\n";
  return {0, out, u"", {}};
}

CommandLineResult UninstallWindowsService() {
  const UniqueServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    return SystemFailure(u"Kan ikke fjerne tjenesten \u00abTandrel\u00bb", ::GetLastError());
  }
  // Asks only for the rights used below: stopping, querying and deleting.
  const UniqueServiceHandle installed(
      ::OpenServiceW(manager.get(), kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!installed) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) {
      return {1, u"", u"Tjenesten \u00abTandrel\u00bb er ikke installert.\n", {}};
    }
    return SystemFailure(u"Kan ikke fjerne tjenesten \u00abTandrel\u00bb", error);
  }
  SERVICE_STATUS status{};
  if (::QueryServiceStatus(installed.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
    ::ControlService(installed.get(), SERVICE_CONTROL_STOP, &status);
    // Polls every 250 ms, at most 120 times. Running out of time is not an error; the deletion is
    // tried anyway.
    for (DWORD waited = 0; waited < kStopWaitMs && status.dwCurrentState != SERVICE_STOPPED;
         waited += 250) {
      ::Sleep(250);
      if (!::QueryServiceStatus(installed.get(), &status)) {
        break;
      }
    }
  }
  // Only marks the service for deletion. It disappears once it has stopped and every open handle
  // to it is closed.
  if (!::DeleteService(installed.get())) {
    return SystemFailure(u"Kan ikke fjerne tjenesten \u00abTandrel\u00bb", ::GetLastError());
  }
  ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEventSourceKey);
  return {0,
          u"Tjenesten \u00abTandrel\u00bb er fjernet; innstillingsfilen og loggfilen er der "
          u"fortsatt.\n",
          u"",
          {}};
}

CommandLineResult RunAsWindowsService(const std::u16string& config) {
  service.config = ExpandFileName(config);
  // Manual reset and unset at first: once ServiceMain sets it, it stays set, even if OnControl
  // starts waiting later.
  service.finished.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The null entry ends the table.
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain},
                                  {nullptr, nullptr}};
  // Returns only when the service has stopped, or at once with an error when the process was not
  // started by the service manager, as from a console.
  if (!::StartServiceCtrlDispatcherW(table)) {
    return UsageError(u"--as-service brukes bare av tjenestebehandleren (" +
                      SysErrorMessage(::GetLastError()) + u")");
  }
  return {service.exitCode, u"", u"", {}};
}

}  // namespace tandrel
