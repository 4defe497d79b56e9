#include "host/start_checks_win32.h"

#include <windows.h>

#include <string>

#include "host/folder_rights_win32.h"
#include "host/windows_service_win32.h"
#include "platform/wide_path_win32.h"

namespace host {

std::string programFolderWarning() {
  std::wstring folder = programFolder();
  if (folder.empty()) return "";
  std::wstring rights;
  if (readRights(folder, &rights) != ERROR_SUCCESS ||
      !changeableByOthers(rights, processUserSid())) {
    return "";
  }
  return "Warning: users other than administrators can change the program's "
         "folder " +
         platform::utf8Text(folder) +
         ", and so the program that runs as this service. Install it in "
         "C:\\Program Files\\Varnolt, or run Varnolt.exe --set-up-service.";
}

std::string configurationRefusal(const std::string& configFile) {
  std::wstring rights;
  if (readRights(platform::widePath(configFile), &rights) != ERROR_SUCCESS ||
      !changeableByOthers(rights, processUserSid())) {
    return "";
  }
  return "Refusing the configuration file " + configFile +
         ": users other than administrators can change it. Run Varnolt.exe "
         "--set-up-service to reset the rights of the data folder.";
}

}  // namespace host
