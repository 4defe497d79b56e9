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

}  // namespace host
