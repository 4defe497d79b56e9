// The account the Windows service runs as: by default its virtual account
// "NT SERVICE\<name>", with a restricted service SID and only the
// privileges it needs, so that a fault in it gives no more than the rights
// granted to that account; LocalSystem where a driver's folder cannot take
// a grant for it. Thread-safe.
#ifndef HOST_SERVICE_ACCOUNT_WIN32_H_
#define HOST_SERVICE_ACCOUNT_WIN32_H_

#include <windows.h>

#include <string>

namespace host {

enum class ServiceAccount { kVirtual, kLocalSystem };

// The --service-account values: "virtual" (NT SERVICE\<name>) and
// "LocalSystem", in any case. False for any other text.
bool parseServiceAccount(const std::string& text, ServiceAccount* account);

// The name of `account` as --service-account takes it.
const char* serviceAccountName(ServiceAccount account);

// Opens service `serviceName` with `access`, waiting at most `limitMs` for
// it to appear, as a service just installed may not be shown at once.
// Null with the system's error code in GetLastError() when it does not.
SC_HANDLE openServiceWhenItAppears(SC_HANDLE manager,
                                   const std::wstring& serviceName,
                                   DWORD access, DWORD limitMs);

// Has `service` run as `account`: the virtual account with a restricted
// service SID, or LocalSystem with an unrestricted one; either with only
// SeChangeNotifyPrivilege. A manager that keeps no service SID type or no
// required privileges (ERROR_INVALID_LEVEL: Wine's) is left without them,
// which describeServiceAccount() shows. REQUIRES: `service` opened with
// SERVICE_CHANGE_CONFIG. Returns the system's error code, 0 on success.
DWORD setServiceAccount(SC_HANDLE service, const std::wstring& serviceName,
                        ServiceAccount account);

// What the manager holds for `service`: its account, its service SID type
// and its required privileges, as one line of text ("unknown" for what it
// does not say). REQUIRES: `service` opened with SERVICE_QUERY_CONFIG.
std::string describeServiceAccount(SC_HANDLE service);

}  // namespace host

#endif  // HOST_SERVICE_ACCOUNT_WIN32_H_
