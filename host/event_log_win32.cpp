#include "host/event_log_win32.h"

#include <string>

#include "platform/wide_path_win32.h"

namespace host {
namespace {

constexpr wchar_t kEventSource[] = L"Varnolt";
constexpr wchar_t kSourceKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Varnolt";
// The one message of the message table (event_messages.mc): "%1".
constexpr DWORD kTextEventId = 1;

WORD eventType(EventKind kind) {
  switch (kind) {
    case EventKind::kInformation:
      return EVENTLOG_INFORMATION_TYPE;
    case EventKind::kWarning:
      return EVENTLOG_WARNING_TYPE;
    case EventKind::kError:
      break;
  }
  return EVENTLOG_ERROR_TYPE;
}

}  // namespace

DWORD registerEventSource(const std::wstring& messageFile) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSourceKey, 0, nullptr,
                                   0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  DWORD types =
      EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  status = RegSetValueExW(
      key, L"EventMessageFile", 0, REG_EXPAND_SZ,
      reinterpret_cast<const BYTE*>(messageFile.c_str()),
      static_cast<DWORD>((messageFile.size() + 1) * sizeof(wchar_t)));
  if (status == ERROR_SUCCESS) {
    status =
        RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&types), sizeof types);
  }
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}

void writeEvent(EventKind kind, const std::string& text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  HANDLE source = RegisterEventSourceW(nullptr, kEventSource);
  if (source == nullptr) return;
  // The texts are the service's own bytes, decoded as its paths are.
  std::wstring wide = platform::widePath(line);
  const wchar_t* strings[] = {wide.c_str()};
  ReportEventW(source, eventType(kind), 0, kTextEventId, nullptr, 1, 0, strings,
               nullptr);
  DeregisterEventSource(source);
}

}  // namespace host
