// windows.h first: shlobj.h uses its types.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "host/windows_service_win32.h"

#include "platform/wide_path_win32.h"

namespace host {
namespace {

// The folder under ProgramData that holds the configuration and the logs of
// the service, unless its command line names another.
constexpr char kDataFolderName[] = "Varnolt";

}  // namespace

std::string serviceDataFolder(const CommandLine& commandLine) {
  if (!commandLine.dataFolder.empty()) return commandLine.dataFolder;
  wchar_t programData[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr,
                       SHGFP_TYPE_CURRENT, programData) != S_OK) {
    return "";
  }
  return platform::utf8Text(programData) + "\\" + kDataFolderName;
}

std::wstring programPath() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return length == 0 || length == MAX_PATH ? L"" : std::wstring(path, length);
}

std::wstring programFolder() {
  std::wstring path = programPath();
  size_t end = path.find_last_of(L'\\');
  return end == std::wstring::npos ? L"" : path.substr(0, end);
}

}  // namespace host
