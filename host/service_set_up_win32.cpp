// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <cstdio>
#include <string>

#include "host/service_manager.h"
#include "host/trust_authority_win32.h"
#include "host/windows_service_win32.h"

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
// After a crash the manager starts the service again after a minute, each
// time; a day without a crash starts the count again.
constexpr DWORD kRestartDelayMs = 60000;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;

// The folder that holds this program.
std::string programFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length == sizeof path) return "";
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\'));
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
    std::string path = folder;
    error = SetNamedSecurityInfoA(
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
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return GetLastError();
  // Restarting is one of the service's actions only with the right to start
  // it.
  SC_HANDLE service = OpenServiceA(manager, kServiceName,
                                   SERVICE_CHANGE_CONFIG | SERVICE_START);
  DWORD error = ERROR_SUCCESS;
  if (service == nullptr) {
    error = GetLastError();
  } else {
    SC_ACTION restart[3] = {{SC_ACTION_RESTART, kRestartDelayMs},
                            {SC_ACTION_RESTART, kRestartDelayMs},
                            {SC_ACTION_RESTART, kRestartDelayMs}};
    SERVICE_FAILURE_ACTIONSA actions{};
    actions.dwResetPeriod = kFailureCountResetSeconds;
    actions.cActions = 3;
    actions.lpsaActions = restart;
    if (!ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS,
                               &actions)) {
      error = GetLastError();
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return error;
}

}  // namespace

int setUpService(const CommandLine& commandLine) {
  std::string folder = serviceDataFolder(commandLine);
  if (folder.empty() || (!CreateDirectoryA(folder.c_str(), nullptr) &&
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
  if (CopyFileA(example.c_str(), config.c_str(), TRUE)) {
    std::printf("Example configuration written to %s\n", config.c_str());
  } else if (GetLastError() == ERROR_FILE_EXISTS) {
    std::printf("Configuration %s kept\n", config.c_str());
  } else {
    std::fprintf(stderr, "Unable to write %s from %s. GLE=%lu\n",
                 config.c_str(), example.c_str(), GetLastError());
    return 1;
  }

  // Asked for, so a failure fails the set-up, after the steps above.
  if (!commandLine.trustedCa.empty()) {
    if (!trustAuthority(commandLine.trustedCa)) {
      std::fprintf(stderr,
                   "Unable to add %s to the machine's trusted root "
                   "authorities. GLE=%lu\n",
                   commandLine.trustedCa.c_str(), GetLastError());
      return 1;
    }
    std::printf("Certificate authority %s trusted by this machine\n",
                commandLine.trustedCa.c_str());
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
  return 0;
}

}  // namespace host
