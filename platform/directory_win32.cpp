#include <windows.h>

#include "platform/directory.h"
#include "platform/wide_path_win32.h"

namespace platform {
namespace {

// With backup semantics a plain file opens as well, and a device name such as
// COM1 or NUL opens the device in any directory. Neither has changes to
// follow, so both are refused at once rather than by every later read. The
// standard information is the one that needs no access right beyond the
// open handle. Returns false with the system's error code.
bool isDirectory(HANDLE handle, int* error) {
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard,
                                    sizeof standard)) {
    *error = static_cast<int>(GetLastError());
    return false;
  }
  if (!standard.Directory) {
    *error = ERROR_DIRECTORY;
    return false;
  }
  return true;
}

}  // namespace

DirHandle openDirectory(const std::string& path, int* error) {
  if (path.size() > kMaxDirectoryPath) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return {};
  }
  // Backup semantics let a directory be opened at all, overlapped lets its
  // change notifications be read asynchronously, and sharing every access
  // keeps the driver free to create, write, delete and rename its files.
  HANDLE handle =
      CreateFileW(widePath(path).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(GetLastError());
    return {};
  }
  if (!isDirectory(handle, error)) {
    CloseHandle(handle);
    return {};
  }
  *error = 0;
  // INVALID_HANDLE_VALUE is -1, the value of an invalid DirHandle.
  return {reinterpret_cast<intptr_t>(handle)};
}

bool directoryCanHoldFiles(const std::string& path, std::size_t longestName,
                           int* error) {
  // MAX_PATH counts UTF-16 units, the terminator included.
  if (widePath(path).size() + 1 + longestName > MAX_PATH - 1) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  std::size_t nameStart = path.find_last_of("\\/:") + 1;  // 0 when none
  std::string lastName = path.substr(nameStart);
  bool endsInBlankOrDot =
      !lastName.empty() && (lastName.back() == ' ' || lastName.back() == '.');
  if (endsInBlankOrDot && lastName != "." && lastName != "..") {
    *error = ERROR_INVALID_NAME;
    return false;
  }
  *error = 0;
  return true;
}

void closeDirectory(DirHandle handle) {
  if (handle.valid()) CloseHandle(reinterpret_cast<HANDLE>(handle.value));
}

}  // namespace platform
