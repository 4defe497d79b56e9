#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/directory.h"

namespace platform {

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
  // With backup semantics a plain file opens as well; it has no changes to
  // follow, so it is refused here rather than by every later read.
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) {
    *error = static_cast<int>(GetLastError());
    CloseHandle(handle);
    return {};
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = ERROR_DIRECTORY;
    CloseHandle(handle);
    return {};
  }
  *error = 0;
  return {reinterpret_cast<intptr_t>(handle)};
}

void closeDirectory(DirHandle handle) {
  if (handle.valid()) CloseHandle(reinterpret_cast<HANDLE>(handle.value));
}

}  // namespace platform
