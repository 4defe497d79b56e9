// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "host/log_stamp.h"
#include "host/service_host.h"
#include "host/service_manager.h"
#include "host/windows_service_win32.h"
#include "platform/console_line.h"
#include "platform/local_time.h"
#include "platform/rotating_file.h"

namespace host {
namespace {

// Where the console lines of the service go, in its data folder.
constexpr char kLogFileName[] = "Varnolt.log";
// How long a configured serverAddress that is not up yet is waited for at
// start: at boot the network may get its address after the service starts.
constexpr DWORD kAddressWaitMs = 60000;
// How long the manager should allow for the start-up before it takes the
// service for hung: loading the configuration, opening each working
// directory and binding the port, with the wait for its address.
constexpr DWORD kStartWaitHintMs = kAddressWaitMs + 30000;
// How long the manager should allow, beyond the calls' grace, for the
// watchers to stop and the process to end.
constexpr DWORD kStopMarginMs = 10000;

// Tells the service control manager the state of the service. Called by the
// service's own thread and by the control handler, which the manager runs on
// the process's first thread, so each report is made whole under a lock.
class ServiceStatusReporter final : public RunObserver {
 public:
  bool registerHandler(const char* serviceName) {
    handle_ =
        RegisterServiceCtrlHandlerExA(serviceName, handleControl, nullptr);
    return handle_ != nullptr;
  }

  // `exitCode` is the service's own exit status: 0, or the status a console
  // program would end with, given as a service-specific code.
  void report(DWORD state, DWORD waitHintMs, int exitCode = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN
                                 : 0;
    status.dwWin32ExitCode =
        exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = static_cast<DWORD>(exitCode);
    bool pending =
        state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? ++checkPoint_ : 0;
    status.dwWaitHint = waitHintMs;
    // A report the manager refuses leaves it with the last one; nothing here
    // could make it take this one.
    SetServiceStatus(handle_, &status);
  }

  void serving() override { report(SERVICE_RUNNING, 0); }

  void stopping(std::chrono::milliseconds grace) override {
    report(SERVICE_STOP_PENDING,
           static_cast<DWORD>(grace.count()) + kStopMarginMs);
  }

  void ending(int status) override { report(SERVICE_STOPPED, 0, status); }

  std::chrono::milliseconds addressWait() const override {
    return std::chrono::milliseconds(kAddressWaitMs);
  }

 private:
  static DWORD WINAPI handleControl(DWORD control, DWORD, void*, void*) {
    switch (control) {
      case SERVICE_CONTROL_STOP:
      case SERVICE_CONTROL_SHUTDOWN:
        // The serving thread reports STOP_PENDING within moments, once it has
        // closed the listener, so that a manager that sees it knows no
        // connection is accepted any more.
        requestStop();
        return NO_ERROR;
      case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
      default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
  }

  std::mutex mutex_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
  DWORD checkPoint_ = 0;
};

// The process's command line, for the service's thread; set before the
// dispatcher starts it. Process-wide, as the dispatcher calls serviceMain()
// with nothing of ours.
CommandLine serviceCommandLine;

// Makes the data folder the current directory, creating it when `create` and
// it does not exist yet (an installer creates it with its access rights;
// created here it inherits those of the folder it is in).
bool enterDataFolder(const std::string& folder, bool create) {
  if (folder.empty()) return false;
  if (create && !CreateDirectoryA(folder.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return SetCurrentDirectoryA(folder.c_str()) != 0;
}

// A service has no console: the lines of both its streams are appended to
// the log file in the data folder, in the text mode a console has, each
// with the local time it was written at before it, and the file is rotated
// like the engine's logs. The console's queue stays in front of it, so a
// slow disk holds up no call.
class LogFileSink final : public platform::ConsoleSink {
 public:
  LogFileSink() : file_(kLogFileName, true) {}
  void write(platform::ConsoleStream stream, const std::string& text) override {
    std::string stamped =
        stampers_[stream == platform::ConsoleStream::kErr].stamp(
            text, isoTimeStamp(platform::localTimeNow()));
    file_.append(stamped.data(), stamped.size());
  }

 private:
  platform::RotatingFile file_;
  // Each stream's writer thread calls with its own stream only.
  LineStamper stampers_[2];
};

// The service's thread, started by the dispatcher; `arguments[0]` is the
// name the service is installed under.
void WINAPI serviceMain(DWORD count, char** arguments) {
  const char* name = count > 0 ? arguments[0] : kServiceName;
  // This thread ends only with the process, so the reporter lives as long.
  ServiceStatusReporter reporter;
  // Without its handler the service cannot say anything to the manager,
  // which then sees it fail to start.
  if (!reporter.registerHandler(name)) std::_Exit(1);
  reporter.report(SERVICE_START_PENDING, kStartWaitHintMs);
  std::string folder = serviceDataFolder(serviceCommandLine);
  // The failure cannot be written to the log, which lives in that folder;
  // the exit code in the service's status tells it.
  if (!enterDataFolder(folder, true)) {
    reporter.ending(1);
    std::_Exit(1);
  }
  platform::replaceConsoleSink(std::make_shared<LogFileSink>());
  runService(serviceCommandLine, reporter);
}

// The system's record of process `id`; false when it has none.
bool findProcess(HANDLE snapshot, DWORD id, PROCESSENTRY32* entry) {
  entry->dwSize = sizeof *entry;
  for (BOOL more = Process32First(snapshot, entry); more;
       more = Process32Next(snapshot, entry)) {
    if (entry->th32ProcessID == id) return true;
  }
  return false;
}

// True when the service control manager started this process: its parent is
// services.exe. Asking the manager itself (the dispatcher's refusal) is no
// test, since outside a service it may take seconds to refuse.
bool startedByServiceManager() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry;
  bool started = findProcess(snapshot, GetCurrentProcessId(), &entry) &&
                 findProcess(snapshot, entry.th32ParentProcessID, &entry) &&
                 _stricmp(entry.szExeFile, "services.exe") == 0;
  CloseHandle(snapshot);
  return started;
}

}  // namespace

void runUnderServiceManager(const CommandLine& commandLine) {
  if (startedByServiceManager()) {
    serviceCommandLine = commandLine;
    std::string name = kServiceName;
    SERVICE_TABLE_ENTRYA services[] = {{name.data(), serviceMain},
                                       {nullptr, nullptr}};
    // Returns once the service has ended, which runService() does by ending
    // the process itself, or when the manager does not take the process for
    // one of its services.
    BOOL dispatched = StartServiceCtrlDispatcherA(services);
    std::_Exit(dispatched ? 0 : 1);
  }

  if (!commandLine.dataFolder.empty() &&
      !enterDataFolder(commandLine.dataFolder, false)) {
    std::fprintf(stderr, "Unable to enter the data folder %s. GLE=%lu\n",
                 commandLine.dataFolder.c_str(), GetLastError());
    std::_Exit(1);
  }
  // runService() never returns, so the observer lives as long as the
  // process.
  RunObserver console;
  runService(commandLine, console);
}

const char* serviceManagerHelp() {
  static const std::string help = std::string(R"(
Started by the service control manager it runs as the Windows service
"Varnolt": its data folder is %ProgramData%\Varnolt unless --data-folder
names another, its progress lines go to Varnolt.log there, a start-up failure
stops the service with its exit status as the service-specific exit code, and
the stop and shutdown controls stop it in order. Started from a console it
runs as a console program, which Ctrl+C or closing the window ends at once.
)") + kOrderlyStopHelp + R"(
  --set-up-service   as the installer does once the service "Varnolt"
                     exists: makes the data folder changeable only by
                     SYSTEM and administrators, writes the example
                     configuration there when it holds none, and sets the
                     service to restart after a crash
  --trust-ca FILE    with --set-up-service: adds the certificate authority
                     in FILE (shop-ca.pem) to the machine's trusted roots
)";
  return help.c_str();
}

}  // namespace host
