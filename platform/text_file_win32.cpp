#include <io.h>
#include <windows.h>

#include "platform/text_file.h"
#include "platform/wide_path_win32.h"

namespace platform {

// Another program lets go of a file without a notification.
const uint32_t kBusyFileRetryMs = 100;

bool fileExists(const std::string& path) {
  return _waccess(widePath(path).c_str(), 0) == 0;
}

// DeleteFileW() removes a symbolic link itself, and a file other programs
// hold open once the last of them closes it.
bool removeFile(const std::string& path) {
  return DeleteFileW(widePath(path).c_str()) != 0;
}

}  // namespace platform
