// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "host/service_host.h"
#include "host/service_manager.h"
#include "host/windows_service_win32.h"
#include "platform/console_line.h"
#include "platform/rotating_file.h"
#include "platform/wide_path_win32.h"

namespace host {
namespace {

// Where the console lines of the service go, in its data folder.
constexpr char kLogFileName[] = "Varnolt.log";
// How long the bind is tried again at start: at boot the network may get a
// configured serverAddress after the service starts, and after a crash a
// connection of the last run may hold the port for a while. The service
// reports RUNNING while it waits, so the manager's start lock is not held.
constexpr DWORD kBindWaitMs = 60000;
// How long the manager should allow for the start-up before it takes the
// service for hung: loading the configuration, opening each working
// directory and binding the port.
constexpr DWORD kStartWaitHintMs = 30000;
// The service-specific exit codes of a service that ends for a failure:
// before it served (the configuration, a working directory, the data
// folder, the address or the port: what a console program ends with status
// 1 for), and after (accepting failed, no memory for a connection).
constexpr DWORD kStartUpFailureCode = 1;
constexpr DWORD kRunTimeFailureCode = 2;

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

  // `exitCode` is 0, or the service-specific code of a failure
  // (kStartUpFailureCode, kRunTimeFailureCode).
  void report(DWORD state, DWORD waitHintMs, DWORD exitCode = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? kControlsAccepted : 0;
    status.dwWin32ExitCode =
        exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    bool pending =
        state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? ++checkPoint_ : 0;
    status.dwWaitHint = waitHintMs;
    // A report the manager refuses leaves it with the last one; nothing here
    // could make it take this one.
    SetServiceStatus(handle_, &status);
  }

  void serving() override {
    served_.store(true);
    report(SERVICE_RUNNING, 0);
  }

  void waitingToBind() override { report(SERVICE_RUNNING, 0); }

  void stopping(std::chrono::milliseconds grace) override {
    report(SERVICE_STOP_PENDING,
           static_cast<DWORD>(grace.count()) + kStopMarginMs);
  }

  // Every failure is a non-zero exit code, which the recovery actions
  // answer (failureActionsOnNonCrashFailures, set up by --set-up-service).
  void ending(int status) override {
    DWORD code = status == 0      ? 0
                 : served_.load() ? kRunTimeFailureCode
                                  : kStartUpFailureCode;
    report(SERVICE_STOPPED, 0, code);
  }

  std::chrono::milliseconds bindWait() const override {
    return std::chrono::milliseconds(kBindWaitMs);
  }

 private:
  static DWORD WINAPI handleControl(DWORD control, DWORD, void*, void*) {
    switch (control) {
      case SERVICE_CONTROL_STOP:
      case SERVICE_CONTROL_PRESHUTDOWN:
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

  // Stop; at a shutdown of Windows the pre-shutdown control, which comes
  // before the shutdown's short limit and may take as long as
  // --set-up-service has asked for, the stop's grace included; and the
  // shutdown control, which then only asks again.
  static constexpr DWORD kControlsAccepted = SERVICE_ACCEPT_STOP |
                                             SERVICE_ACCEPT_PRESHUTDOWN |
                                             SERVICE_ACCEPT_SHUTDOWN;

  std::mutex mutex_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
  DWORD checkPoint_ = 0;
  // Whether the service has served: a failure after that is a run-time
  // failure, one before it a start-up failure.
  std::atomic<bool> served_{false};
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
  std::wstring wide = platform::widePath(folder);
  if (create && !CreateDirectoryW(wide.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return SetCurrentDirectoryW(wide.c_str()) != 0;
}

// A service has no console: the lines of both its streams are appended to
// the log file in the data folder, in the text mode a console has, and the
// file is rotated like the engine's logs. The console's queue stays in
// front of it, so a slow disk holds up no call.
class LogFileSink final : public platform::ConsoleSink {
 public:
  LogFileSink() : file_(kLogFileName, true) {}
  void write(platform::ConsoleStream, const std::string& text) override {
    file_.append(text.data(), text.size());
  }

 private:
  platform::RotatingFile file_;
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

}  // namespace

void runUnderServiceManager(const CommandLine& commandLine) {
  // The service is installed with --service: what started the process, a
  // debugger or a wrapper included, does not matter.
  if (commandLine.asService) {
    serviceCommandLine = commandLine;
    std::string name = kServiceName;
    SERVICE_TABLE_ENTRYA services[] = {{name.data(), serviceMain},
                                       {nullptr, nullptr}};
    // Returns once the service has ended, which runService() does by ending
    // the process itself, or when the manager does not take the process for
    // one of its services, as when --service is given in a console.
    if (StartServiceCtrlDispatcherA(services)) std::_Exit(0);
    std::fprintf(stderr,
                 "Unable to run as the service %s: --service is for the "
                 "service control manager. GLE=%lu\n",
                 kServiceName, GetLastError());
    std::_Exit(1);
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
Started by the service control manager with --service, as the installer
installs it, it runs as the Windows service "Varnolt": its data folder is %ProgramData%\Varnolt unless --data-folder
names another, its progress lines go to Varnolt.log there, a start-up failure
stops the service with service-specific exit code 1 and a failure while it
serves with 2, and the stop, pre-shutdown and shutdown controls stop it in
order. Started from a console it runs as a console program, which Ctrl+C or
closing the window ends at once.
)") + kOrderlyStopHelp + R"(
  --set-up-service   as the installer does once the service "Varnolt"
                     exists: makes the data folder changeable only by
                     SYSTEM and administrators, writes the example
                     configuration there when it holds none, sets the
                     service to restart after a crash or a failure, and
                     gives it the time of its stop at a shutdown
  --service          runs as the Windows service, as the service control
                     manager starts it
)";
  return help.c_str();
}

}  // namespace host
