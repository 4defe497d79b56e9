// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <cstdio>
#include <string>

#include "host/service_manager.h"
#include "host/windows_service_win32.h"
#include "platform/wide_path_win32.h"

namespace host {
namespace {

// The configuration the installer places beside the program, copied into a
// data folder that has none.
constexpr char kExampleConfigName[] = "Varnolt.exe.config.example";
constexpr char kConfigName[] = "Varnolt.exe.config";
// The data folder's access: full control for SYSTEM, which the service runs
// as, and for administrators, read for users; protected, so that
// ProgramData's own rights, which let any user add files, do not apply. The
// entries are inherited by the files and folders in it.
constexpr char kDataFolderRights[] =
    "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// After a crash, or an end with a failure's exit code, the manager starts
// the service again after a minute, each time: past the last action it
// repeats that one. A day without a failure starts the count again.
constexpr DWORD kRestartDelayMs = 60000;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;

// How long Windows waits at its shutdown for the service to stop, from the
// pre-shutdown control: the stop's grace and its margin. Past it, or past a
// longer stopGracePeriod, Windows ends the service.
constexpr DWORD kPreshutdownTimeoutMs = kDefaultStopGraceMs + kStopMarginMs;

// The folder that holds this program.
std::string programFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return "";
  std::string folder = platform::utf8Text(std::wstring(path, length));
  return folder.substr(0, folder.find_last_of('\\'));
}

// Sets one item of the service's configuration, `info` at `level`, as
// ChangeServiceConfig2 takes it, with the service opened for `access`.
// Returns the system's error code, 0 on success.
DWORD changeServiceConfig(DWORD level, void* info,
                          DWORD access = SERVICE_CHANGE_CONFIG) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return GetLastError();
  SC_HANDLE service = OpenServiceA(manager, kServiceName, access);
  DWORD error = ERROR_SUCCESS;
  if (service == nullptr || !ChangeServiceConfig2A(service, level, info)) {
    error = GetLastError();
  }
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return error;
}

// What the service does at a failure and at a shutdown of Windows. A service
// without them still serves, so their failures are only said.
void setStopAndFailureHandling() {
  // The recovery actions then answer a stop with a failure's exit code as
  // they answer a crash; without it a service that ends for a failure stays
  // down.
  SERVICE_FAILURE_ACTIONS_FLAG flag{};
  flag.fFailureActionsOnNonCrashFailures = TRUE;
  DWORD error = changeServiceConfig(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag);
  if (error == ERROR_SUCCESS) {
    std::printf("Service %s restarts after a failure as after a crash\n",
                kServiceName);
  } else {
    std::fprintf(stderr,
                 "Unable to have service %s restart after a failure. "
                 "GLE=%lu\n",
                 kServiceName, error);
  }
  // The pre-shutdown control comes before the shutdown's short limit, which
  // the shutdown control alone would leave the stop (about 5 to 20 s).
  SERVICE_PRESHUTDOWN_INFO preshutdown{};
  preshutdown.dwPreshutdownTimeout = kPreshutdownTimeoutMs;
  error = changeServiceConfig(SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown);
  if (error == ERROR_SUCCESS) {
    std::printf("Service %s has %lu s to stop at a shutdown\n", kServiceName,
                kPreshutdownTimeoutMs / 1000);
  } else {
    std::fprintf(stderr,
                 "Unable to set the shutdown time of service %s. GLE=%lu\n",
                 kServiceName, error);
  }
}

bool restrictDataFolder(const std::string& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          kDataFolderRights, SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  DWORD error = ERROR_INVALID_SECURITY_DESCR;
  if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
      present) {
    std::wstring path = platform::widePath(folder);
    error = SetNamedSecurityInfoW(
        path.data(), SE_FILE_OBJECT,
        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, dacl, nullptr);
  }
  LocalFree(descriptor);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

// Restart after a crash. Returns the system's error code, 0 on success.
DWORD setRecoveryActions() {
  SC_ACTION restart[3] = {{SC_ACTION_RESTART, kRestartDelayMs},
                          {SC_ACTION_RESTART, kRestartDelayMs},
                          {SC_ACTION_RESTART, kRestartDelayMs}};
  SERVICE_FAILURE_ACTIONSA actions{};
  actions.dwResetPeriod = kFailureCountResetSeconds;
  actions.cActions = 3;
  actions.lpsaActions = restart;
  // Restarting is one of the service's actions only with the right to start
  // it.
  return changeServiceConfig(SERVICE_CONFIG_FAILURE_ACTIONS, &actions,
                             SERVICE_CHANGE_CONFIG | SERVICE_START);
}

}  // namespace

int setUpService(const CommandLine& commandLine) {
  std::string folder = serviceDataFolder(commandLine);
  if (folder.empty() ||
      (!CreateDirectoryW(platform::widePath(folder).c_str(), nullptr) &&
       GetLastError() != ERROR_ALREADY_EXISTS)) {
    std::fprintf(stderr, "Unable to create the data folder %s. GLE=%lu\n",
                 folder.c_str(), GetLastError());
    return 1;
  }
  if (!restrictDataFolder(folder)) {
    std::fprintf(stderr,
                 "Unable to set the access rights of the data folder %s. "
                 "GLE=%lu\n",
                 folder.c_str(), GetLastError());
    return 1;
  }
  std::printf("Data folder %s: changed only by SYSTEM and administrators\n",
              folder.c_str());

  // Never over a configuration that is there: it is the shop's.
  std::string config = folder + "\\" + kConfigName;
  std::string example = programFolder() + "\\" + kExampleConfigName;
  if (CopyFileW(platform::widePath(example).c_str(),
                platform::widePath(config).c_str(), TRUE)) {
    std::printf("Example configuration written to %s\n", config.c_str());
  } else if (GetLastError() == ERROR_FILE_EXISTS) {
    std::printf("Configuration %s kept\n", config.c_str());
  } else {
    std::fprintf(stderr, "Unable to write %s from %s. GLE=%lu\n",
                 config.c_str(), example.c_str(), GetLastError());
    return 1;
  }

  // A service that restarts by hand only still serves; so this one is only
  // said.
  DWORD error = setRecoveryActions();
  if (error == ERROR_SUCCESS) {
    std::printf("Service %s restarts %lu s after a crash\n", kServiceName,
                kRestartDelayMs / 1000);
  } else {
    std::fprintf(stderr,
                 "Unable to set the recovery actions of service %s. GLE=%lu\n",
                 kServiceName, error);
  }
  setStopAndFailureHandling();
  return 0;
}

}  // namespace host
