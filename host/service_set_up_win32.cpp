// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <exception>
#include <string>

#include "config/config_loader.h"
#include "host/event_log_win32.h"
#include "host/folder_rights_win32.h"
#include "host/service_account_win32.h"
#include "host/service_manager.h"
#include "host/service_sid.h"
#include "host/setup_log_win32.h"
#include "host/trust_authority_win32.h"
#include "host/windows_service_win32.h"
#include "instances/instance_table.h"
#include "platform/wide_path_win32.h"

namespace host {
namespace {

// The set-up's exit statuses, one for each step that it cannot do without.
enum SetUpStatus : int {
  kSetUpDone = 0,
  kDataFolderFailed = 1,
  kConfigurationFailed = 2,
  kServiceMissing = 3,
  kAccountFailed = 4,
  kProgramFolderFailed = 5,
  kBadServiceAccount = 6,
  kTrustFailed = 7,
};

// The configuration the installer places beside the program, copied into a
// data folder that has none.
constexpr char kExampleConfigName[] = "Varnolt.exe.config.example";
constexpr char kConfigName[] = "Varnolt.exe.config";
// Where the account chosen with --service-account is kept for the next
// set-up, an upgrade's: under HKLM, which only administrators change (the
// data folder would let the service's own account choose LocalSystem).
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Varnolt";
constexpr wchar_t kAccountValue[] = L"ServiceAccount";
// How long the set-up waits for the service the installer has just created
// to be shown by the service control manager.
constexpr DWORD kServiceAppearanceLimitMs = 30000;
// After a crash the manager starts the service again after a minute, each
// time; a day without a crash starts the count again.
constexpr DWORD kRestartDelayMs = 60000;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;

// How long Windows waits at its shutdown for the service to stop, from the
// pre-shutdown control: the stop's default grace and its margin. Past it, or
// past a longer stopGracePeriod, Windows ends the service.
DWORD preshutdownTimeoutMs() {
  return static_cast<DWORD>(config::defaultListenerSettings().stopGracePeriod) +
         kStopMarginMs;
}

std::string errorText(DWORD error) { return "GLE=" + std::to_string(error); }

// The configuration file's rights: administrators change it, the service
// only reads it, so that the service's own account cannot choose the
// working directories the next set-up opens to it.
std::wstring configurationRights(const std::wstring& serviceSid) {
  return L"D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;" + serviceSid + L")";
}

// The account the service is to run as: the one given, else the one the
// last set-up kept, else the virtual account.
ServiceAccount storedServiceAccount() {
  wchar_t text[32] = L"";
  DWORD size = sizeof text;
  ServiceAccount account = ServiceAccount::kVirtual;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, kAccountValue,
                   RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS) {
    parseServiceAccount(platform::utf8Text(text), &account);
  }
  return account;
}

DWORD storeServiceAccount(ServiceAccount account) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr,
                                   0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  std::wstring name = platform::widePath(serviceAccountName(account));
  status =
      RegSetValueExW(key, kAccountValue, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(name.c_str()),
                     static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}

// Made with its rights in the one call, or, where it is there already
// (perhaps made by a user before the install), taken over.
int prepareDataFolder(const std::string& folder, const std::wstring& sid,
                      SetUpLog& log) {
  if (folder.empty()) {
    log.failure("Unable to find the data folder.");
    return kDataFolderFailed;
  }
  std::wstring wide = platform::widePath(folder);
  std::wstring rights = dataFolderRights(sid);
  DWORD error = createFolderWithRights(wide, rights);
  const char* done = "created";
  if (error == ERROR_ALREADY_EXISTS) {
    error = takeOverFolder(wide, rights);
    done = "taken over by administrators";
  }
  if (error != ERROR_SUCCESS) {
    log.failure(
        "Unable to set the owner and access rights of the data folder " +
        folder + ". " + errorText(error));
    return kDataFolderFailed;
  }
  log.open(folder);
  log.step("Data folder " + folder + " " + done +
           ": SYSTEM and administrators have full control, NT SERVICE\\" +
           kServiceName + " may change its files, no one else has access");
  return kSetUpDone;
}

// Never over a configuration that is there: it is the shop's.
int prepareConfiguration(const std::string& folder, const std::wstring& sid,
                         SetUpLog& log) {
  std::string config = folder + "\\" + kConfigName;
  std::wstring example =
      programFolder() + L"\\" + platform::widePath(kExampleConfigName);
  std::wstring wideConfig = platform::widePath(config);
  if (CopyFileW(example.c_str(), wideConfig.c_str(), TRUE)) {
    log.step("Example configuration written to " + config);
  } else if (GetLastError() == ERROR_FILE_EXISTS) {
    log.step("Configuration " + config + " kept");
  } else {
    log.failure("Unable to write " + config + " from " +
                platform::utf8Text(example) + ". " + errorText(GetLastError()));
    return kConfigurationFailed;
  }
  DWORD error = setProtectedRights(wideConfig, configurationRights(sid));
  if (error != ERROR_SUCCESS) {
    log.failure("Unable to set the access rights of " + config + ". " +
                errorText(error));
    return kConfigurationFailed;
  }
  log.step("Configuration " + config +
           ": changed only by SYSTEM and administrators");
  return kSetUpDone;
}

int protectProgramFolder(SetUpLog& log) {
  std::wstring folder = programFolder();
  DWORD error = setProtectedRights(folder, kProgramFolderRights);
  if (error != ERROR_SUCCESS) {
    log.failure("Unable to set the access rights of the program's folder " +
                platform::utf8Text(folder) + ". " + errorText(error));
    return kProgramFolderFailed;
  }
  log.step(
      "Program folder " + platform::utf8Text(folder) +
      ": changed only by SYSTEM and administrators, users read and run it");
  return kSetUpDone;
}

// Asked for, so a failure fails the set-up, after the steps before it.
int trustRequestedAuthority(const std::string& path, SetUpLog& log) {
  if (!trustAuthority(path)) {
    log.failure("Unable to add " + path +
                " to the machine's trusted root authorities. " +
                errorText(GetLastError()));
    return kTrustFailed;
  }
  log.step("Certificate authority " + path + " trusted by this machine");
  return kSetUpDone;
}

// Opens each configured working directory to the service's account, so
// that the account can write the receipts there and read the replies. One
// that cannot take the grant is said, not fatal: the service then says at
// start which directory it cannot open.
void grantWorkingDirectories(const std::string& folder,
                             const std::string& configFile,
                             const std::wstring& sid, SetUpLog& log) {
  std::string path = configFile;
  bool relative = path.size() < 2 || (path[1] != ':' && path[0] != '\\');
  if (relative) path = folder + "\\" + path;
  config::ListenerSettings settings = config::defaultListenerSettings();
  instances::InstanceTable links;
  try {
    config::loadConfiguration(path, settings, links);
  } catch (const std::exception& failure) {
    log.warning("No working directory opened to NT SERVICE\\" +
                std::string(kServiceName) + ": the configuration " + path +
                " cannot be read (" + failure.what() +
                "). Run Varnolt.exe --set-up-service once it is complete.");
    return;
  }
  for (auto& [comPort, link] : links) {
    DWORD error = grantModify(platform::widePath(link.workingDir), sid);
    if (error == ERROR_SUCCESS) {
      log.step("Working directory " + link.workingDir + ": NT SERVICE\\" +
               kServiceName + " may change its files");
    } else {
      log.warning("Unable to let NT SERVICE\\" + std::string(kServiceName) +
                  " change the files of the working directory " +
                  link.workingDir + ". " + errorText(error) +
                  ". Create it and run Varnolt.exe --set-up-service again, or "
                  "run the service as LocalSystem (--set-up-service "
                  "--service-account LocalSystem).");
    }
  }
}

int setAccount(SC_HANDLE service, ServiceAccount account, SetUpLog& log) {
  DWORD error =
      setServiceAccount(service, platform::widePath(kServiceName), account);
  if (error == ERROR_SUCCESS) error = storeServiceAccount(account);
  if (error != ERROR_SUCCESS) {
    log.failure(std::string("Unable to set the account of service ") +
                kServiceName + ". " + errorText(error));
    return kAccountFailed;
  }
  log.step(std::string("Service ") + kServiceName + " runs as " +
           describeServiceAccount(service));
  return kSetUpDone;
}

// Restart after a crash, and after a failure once the failure-actions flag
// is set; past the last action the manager repeats that one. Returns the
// system's error code, 0 on success.
DWORD setRecoveryActions(SC_HANDLE service) {
  SC_ACTION restart[3] = {{SC_ACTION_RESTART, kRestartDelayMs},
                          {SC_ACTION_RESTART, kRestartDelayMs},
                          {SC_ACTION_RESTART, kRestartDelayMs}};
  SERVICE_FAILURE_ACTIONSW actions{};
  actions.dwResetPeriod = kFailureCountResetSeconds;
  actions.cActions = 3;
  actions.lpsaActions = restart;
  if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS,
                             &actions)) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

// What the service does at a failure and at a shutdown of Windows. A service
// without them still serves, so their failures are only said.
void setStopAndFailureHandling(SC_HANDLE service, SetUpLog& log) {
  // The recovery actions then answer a stop with a failure's exit code as
  // they answer a crash; without it a service that ends for a failure stays
  // down.
  SERVICE_FAILURE_ACTIONS_FLAG flag{};
  flag.fFailureActionsOnNonCrashFailures = TRUE;
  if (ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG,
                            &flag)) {
    log.step(std::string("Service ") + kServiceName +
             " restarts after a failure as after a crash");
  } else {
    log.warning(std::string("Unable to have service ") + kServiceName +
                " restart after a failure. " + errorText(GetLastError()));
  }
  // The pre-shutdown control comes before the shutdown's short limit, which
  // the shutdown control alone would leave the stop (about 5 to 20 s).
  SERVICE_PRESHUTDOWN_INFO preshutdown{};
  preshutdown.dwPreshutdownTimeout = preshutdownTimeoutMs();
  if (ChangeServiceConfig2W(service, SERVICE_CONFIG_PRESHUTDOWN_INFO,
                            &preshutdown)) {
    log.step(std::string("Service ") + kServiceName + " has " +
             std::to_string(preshutdownTimeoutMs() / 1000) +
             " s to stop at a shutdown");
  } else {
    log.warning(std::string("Unable to set the shutdown time of service ") +
                kServiceName + ". " + errorText(GetLastError()));
  }
}

// The service's account and, since a service that restarts by hand only
// still serves, its recovery actions, which are only said when they fail.
int configureService(ServiceAccount account, SetUpLog& log) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    log.failure("Unable to open the service control manager. " +
                errorText(GetLastError()));
    return kServiceMissing;
  }
  // Restarting is one of the service's actions only with the right to start
  // it.
  SC_HANDLE service = openServiceWhenItAppears(
      manager, platform::widePath(kServiceName),
      SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG | SERVICE_START,
      kServiceAppearanceLimitMs);
  if (service == nullptr) {
    log.failure(std::string("Unable to open service ") + kServiceName + ". " +
                errorText(GetLastError()));
    CloseServiceHandle(manager);
    return kServiceMissing;
  }
  int status = setAccount(service, account, log);
  DWORD error = setRecoveryActions(service);
  if (error == ERROR_SUCCESS) {
    log.step(std::string("Service ") + kServiceName + " restarts " +
             std::to_string(kRestartDelayMs / 1000) + " s after a crash");
  } else {
    log.warning(std::string("Unable to set the recovery actions of service ") +
                kServiceName + ". " + errorText(error));
  }
  setStopAndFailureHandling(service, log);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return status;
}

}  // namespace

int setUpService(const CommandLine& commandLine) {
  SetUpLog log;
  ServiceAccount account = storedServiceAccount();
  if (!commandLine.serviceAccount.empty() &&
      !parseServiceAccount(commandLine.serviceAccount, &account)) {
    log.failure("Unknown service account " + commandLine.serviceAccount +
                ": give virtual or LocalSystem.");
    return kBadServiceAccount;
  }
  // Without them a folder someone else owns cannot be taken over; that
  // step says so.
  enableOwnershipPrivileges();
  std::wstring sid = platform::widePath(serviceSid(kServiceName));
  std::string folder = serviceDataFolder(commandLine);
  int status = prepareDataFolder(folder, sid, log);
  if (status == kSetUpDone) status = prepareConfiguration(folder, sid, log);
  if (status == kSetUpDone) status = protectProgramFolder(log);
  if (status == kSetUpDone && !commandLine.trustedCa.empty()) {
    status = trustRequestedAuthority(commandLine.trustedCa, log);
  }
  if (status != kSetUpDone) return status;
  DWORD error = registerEventSource(programPath());
  if (error == ERROR_SUCCESS) {
    log.step(std::string("Event source ") + kServiceName +
             " registered in the Application log");
  } else {
    log.warning(std::string("Unable to register the event source ") +
                kServiceName + ". " + errorText(error));
  }
  status = configureService(account, log);
  if (status != kSetUpDone) return status;
  if (account == ServiceAccount::kVirtual) {
    grantWorkingDirectories(folder, commandLine.configFile, sid, log);
  }
  log.step("Set-up done");
  return kSetUpDone;
}

}  // namespace host
