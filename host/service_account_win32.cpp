// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
// clang-format on

#include "host/service_account_win32.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/wide_path_win32.h"

namespace host {
namespace {

// The one privilege the service uses: passing through folders it has no
// rights on, to reach a driver's working directory. Listed twice-ended, as
// the manager takes a list.
constexpr wchar_t kRequiredPrivileges[] = L"SeChangeNotifyPrivilege\0";

// How long, between two looks, the wait for a service to appear sleeps where
// the manager cannot tell of its creation.
constexpr DWORD kAppearanceRetryMs = 100;

// The manager hands over the names of the services created.
void WINAPI onServiceCreated(void* parameter) {
  auto* notify = static_cast<SERVICE_NOTIFYW*>(parameter);
  if (notify->pszServiceNames != nullptr) LocalFree(notify->pszServiceNames);
  notify->pszServiceNames = nullptr;
}

}  // namespace

bool parseServiceAccount(const std::string& text, ServiceAccount* account) {
  if (_stricmp(text.c_str(), "virtual") == 0) {
    *account = ServiceAccount::kVirtual;
    return true;
  }
  if (_stricmp(text.c_str(), "LocalSystem") == 0) {
    *account = ServiceAccount::kLocalSystem;
    return true;
  }
  return false;
}

const char* serviceAccountName(ServiceAccount account) {
  return account == ServiceAccount::kVirtual ? "virtual" : "LocalSystem";
}

SC_HANDLE openServiceWhenItAppears(SC_HANDLE manager,
                                   const std::wstring& serviceName,
                                   DWORD access, DWORD limitMs) {
  ULONGLONG deadline = GetTickCount64() + limitMs;
  for (;;) {
    SC_HANDLE service = OpenServiceW(manager, serviceName.c_str(), access);
    if (service != nullptr || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) {
      return service;
    }
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
      return nullptr;
    }
    DWORD left = static_cast<DWORD>(deadline - now);
    // The manager calls onServiceCreated() in an alertable wait of this
    // thread once a service is created. One that cannot tell (Wine's) is
    // asked again after a moment.
    // The manager may write it until `manager` is closed, after this
    // returns: it lives as long as the process (the set-up is one thread).
    static SERVICE_NOTIFYW notify;
    notify = SERVICE_NOTIFYW{};
    notify.dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
    notify.pfnNotifyCallback = onServiceCreated;
    if (NotifyServiceStatusChangeW(manager, SERVICE_NOTIFY_CREATED, &notify) ==
        ERROR_SUCCESS) {
      SleepEx(left, TRUE);
    } else {
      Sleep(left < kAppearanceRetryMs ? left : kAppearanceRetryMs);
    }
  }
}

DWORD setServiceAccount(SC_HANDLE service, const std::wstring& serviceName,
                        ServiceAccount account) {
  bool isVirtual = account == ServiceAccount::kVirtual;
  // A virtual account needs a service SID, so its type goes first.
  SERVICE_SID_INFO sidInfo{static_cast<DWORD>(
      isVirtual ? SERVICE_SID_TYPE_RESTRICTED : SERVICE_SID_TYPE_UNRESTRICTED)};
  if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_SERVICE_SID_INFO,
                             &sidInfo) &&
      GetLastError() != ERROR_INVALID_LEVEL) {
    return GetLastError();
  }
  std::wstring name =
      isVirtual ? L"NT SERVICE\\" + serviceName : std::wstring(L"LocalSystem");
  // Neither account has a password; the binary path and the rest stay.
  if (!ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                            SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                            nullptr, name.c_str(), L"", nullptr)) {
    return GetLastError();
  }
  std::wstring privileges(kRequiredPrivileges,
                          sizeof kRequiredPrivileges / sizeof(wchar_t));
  SERVICE_REQUIRED_PRIVILEGES_INFOW required{privileges.data()};
  if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO,
                             &required) &&
      GetLastError() != ERROR_INVALID_LEVEL) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

std::string describeServiceAccount(SC_HANDLE service) {
  std::string account = "unknown";
  DWORD needed = 0;
  QueryServiceConfigW(service, nullptr, 0, &needed);
  std::vector<BYTE> config(needed + sizeof(QUERY_SERVICE_CONFIGW));
  auto* query = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
  if (QueryServiceConfigW(service, query, static_cast<DWORD>(config.size()),
                          &needed) &&
      query->lpServiceStartName != nullptr) {
    account = platform::utf8Text(query->lpServiceStartName);
  }
  std::string sidType = "unknown";
  SERVICE_SID_INFO sidInfo{};
  if (QueryServiceConfig2W(service, SERVICE_CONFIG_SERVICE_SID_INFO,
                           reinterpret_cast<BYTE*>(&sidInfo), sizeof sidInfo,
                           &needed)) {
    switch (sidInfo.dwServiceSidType) {
      case SERVICE_SID_TYPE_NONE:
        sidType = "none";
        break;
      case SERVICE_SID_TYPE_UNRESTRICTED:
        sidType = "unrestricted";
        break;
      case SERVICE_SID_TYPE_RESTRICTED:
        sidType = "restricted";
        break;
    }
  }
  std::string privileges = "unknown";
  QueryServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO,
                       nullptr, 0, &needed);
  std::vector<BYTE> list(needed + sizeof(SERVICE_REQUIRED_PRIVILEGES_INFOW));
  auto* required =
      reinterpret_cast<SERVICE_REQUIRED_PRIVILEGES_INFOW*>(list.data());
  if (QueryServiceConfig2W(service, SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO,
                           list.data(), static_cast<DWORD>(list.size()),
                           &needed) &&
      required->pmszRequiredPrivileges != nullptr) {
    privileges.clear();
    for (const wchar_t* at = required->pmszRequiredPrivileges; *at != L'\0';
         at += wcslen(at) + 1) {
      if (!privileges.empty()) privileges += ",";
      privileges += std::string(at, at + wcslen(at));
    }
  }
  return account + ", service SID " + sidType + ", privileges " + privileges;
}

}  // namespace host
