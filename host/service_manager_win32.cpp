// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/event_log_win32.h"
#include "host/log_stamp.h"
#include "host/service_host.h"
#include "host/service_manager.h"
#include "host/start_checks_win32.h"
#include "host/windows_service_win32.h"
#include "platform/console_line.h"
#include "platform/local_time.h"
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
  // The stop, or the failure with the last error text, is also written to
  // the Event Log, where an administrator looks first.
  void ending(int status) override {
    DWORD code = status == 0      ? 0
                 : served_.load() ? kRunTimeFailureCode
                                  : kStartUpFailureCode;
    if (status == 0) {
      writeEvent(EventKind::kInformation,
                 std::string("The service ") + kServiceName + " has stopped.");
    } else {
      writeEvent(EventKind::kError,
                 std::string("The service ") + kServiceName +
                     " has stopped with status " + std::to_string(code) + ": " +
                     (lastError_ ? lastError_() : std::string()));
    }
    report(SERVICE_STOPPED, 0, code);
  }

  // Where ending() takes the last error text from.
  void readLastErrorWith(std::function<std::string()> lastError) {
    lastError_ = std::move(lastError);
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
  std::function<std::string()> lastError_;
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
// the log file in the data folder, in the text mode a console has, each
// with the local time it was written at before it, and the file is rotated
// like the engine's logs. The console's queue stays in front of it, so a
// slow disk holds up no call.
class LogFileSink final : public platform::ConsoleSink {
 public:
  LogFileSink() : file_(kLogFileName, true) {}
  // A start-up failure's text has no line end, as a console shows it; in
  // the file the next start's lines would join it. Each text the console
  // queues is whole lines but that one, so a text is ended here.
  void write(platform::ConsoleStream stream, const std::string& text) override {
    std::string ended = text;
    if (!ended.empty() && ended.back() != '\n') ended += '\n';
    std::string stamped =
        stampers_[stream == platform::ConsoleStream::kErr].stamp(
            ended, isoTimeStamp(platform::localTimeNow()));
    file_.append(stamped.data(), stamped.size());
    if (stream == platform::ConsoleStream::kErr) {
      std::lock_guard<std::mutex> lock(mutex_);
      lastError_ = text;
    }
  }

  // The last text on standard error: why a start-up failed.
  std::string lastError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
  }

 private:
  platform::RotatingFile file_;
  std::mutex mutex_;
  std::string lastError_;
  // Each stream's writer thread calls with its own stream only.
  LineStamper stampers_[2];
};

// Warns when users may change the program, and ends the service when they
// may change its configuration, before anything of it is read.
void endUnlessFilesAreSafe(const CommandLine& commandLine,
                           ServiceStatusReporter& reporter) {
  std::string warning = programFolderWarning();
  if (!warning.empty()) {
    platform::writeConsoleErrorText(warning + "\n");
    writeEvent(EventKind::kWarning, warning);
  }
  std::string refusal = configurationRefusal(commandLine.configFile);
  if (refusal.empty()) return;
  platform::writeConsoleErrorText(refusal + "\n");
  platform::flushConsole(kStopMarginMs);
  reporter.ending(1);
  std::_Exit(1);
}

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
  // the Event Log and the exit code in the service's status tell it.
  if (!enterDataFolder(folder, true)) {
    DWORD error = GetLastError();
    reporter.readLastErrorWith([&] {
      return "Unable to enter the data folder " + folder +
             ". GLE=" + std::to_string(error);
    });
    reporter.ending(1);
    std::_Exit(1);
  }
  auto sink = std::make_shared<LogFileSink>();
  reporter.readLastErrorWith([sink] { return sink->lastError(); });
  platform::replaceConsoleSink(sink);
  endUnlessFilesAreSafe(serviceCommandLine, reporter);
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
                     exists: makes the data folder private to SYSTEM,
                     administrators and the service's account, writes the
                     example configuration there when it holds none, closes
                     the program's folder to changes by users, registers
                     the event source, has the service run as
                     NT SERVICE\Varnolt, lets that account change the files
                     of each configured working directory, sets the service
                     to restart after a crash or a failure and gives it the
                     time of its stop at a shutdown; its steps go to
                     setup.log in the data folder
  --service-account ACCOUNT
                     with --set-up-service: "virtual" (NT SERVICE\Varnolt,
                     the default) or "LocalSystem", for a driver whose
                     folder cannot be opened to the virtual account; later
                     set-ups, an upgrade's, keep the choice
  --trust-ca FILE    with --set-up-service: adds the certificate authority
                     in FILE (shop-ca.pem) to the machine's trusted roots
  --service          runs as the Windows service, as the service control
                     manager starts it
)";
  return help.c_str();
}

}  // namespace host
