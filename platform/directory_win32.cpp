#include <windows.h>

#include "platform/directory.h"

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
      CreateFileA(path.c_str(), FILE_LIST_DIRECTORY,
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

void closeDirectory(DirHandle handle) {
  if (handle.valid()) CloseHandle(reinterpret_cast<HANDLE>(handle.value));
}

}  // namespace platform
