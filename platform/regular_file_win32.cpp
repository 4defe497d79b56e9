#include <windows.h>

#include <algorithm>

#include "platform/regular_file.h"
#include "platform/wide_path_win32.h"

namespace platform {
namespace {

// Other programs may open, write, rename and delete the file meanwhile.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE asHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// INVALID_HANDLE_VALUE is -1, RegularFile's value of no file.

// True for a plain file on disk: not a directory, a device or a pipe, and not
// a reparse point (a symbolic link or junction), which was opened itself
// rather than followed. The attributes come from the one query that holds
// while the driver deletes the file under the open handle; Wine fails the
// fuller GetFileInformationByHandle() then.
bool isRegularFile(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  FILE_ATTRIBUTE_TAG_INFO information;
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &information,
                                    sizeof information)) {
    return false;
  }
  return (information.FileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// True when a file whose open was refused for `error` is only about to go: a
// file that another program has deleted while it still holds it open (an
// installer, a driver replacing its reply) stays in its folder until that
// program closes it, and Windows refuses every open meanwhile, in older
// versions with ERROR_ACCESS_DENIED, which a file's rights give as well. So
// that error counts only when not even the file's attributes can be opened,
// which its rights do not refuse where its folder may be listed. A
// directory in a file's place, which the open refuses with the same error,
// opens this way, so it stays refused, not busy.
bool isPendingDeletion(const std::wstring& path, DWORD error) {
  if (error == ERROR_DELETE_PENDING) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  HANDLE file = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  DWORD attributesError = GetLastError();
  return attributesError == ERROR_ACCESS_DENIED ||
         attributesError == ERROR_DELETE_PENDING;
}

// Opens the file that `path` names itself, never what a reparse point in its
// last name leads to; anything but a regular file is refused. Device names
// open without blocking and are refused by their type.
// *busy tells whether a failed open met another program's hold on the file
// (a sharing or lock violation) or a file pending deletion, either of which
// may end.
intptr_t openRegularFile(const std::string& path, DWORD access, DWORD share,
                         DWORD disposition, bool* busy) {
  std::wstring widePathName = widePath(path);
  HANDLE file = CreateFileW(
      widePathName.c_str(), access, share, nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  *busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
          isPendingDeletion(widePathName, error);
  if (file != INVALID_HANDLE_VALUE && !isRegularFile(file)) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<intptr_t>(file);
}

}  // namespace

bool RegularFile::closeHandle(intptr_t handle) {
  return CloseHandle(asHandle(handle)) != 0;
}

// The file is emptied only once it is known to be a regular file, so a
// refused reparse point or device is left as it was.
bool RegularFile::openForWriting(const std::string& path, bool* busy,
                                 NewFileReaders) {
  reset(openRegularFile(path, GENERIC_WRITE, kShareAll, OPEN_ALWAYS, busy));
  if (isOpen() && !SetEndOfFile(asHandle(handle_))) reset(kNone);
  return isOpen();
}

bool RegularFile::openForReading(const std::string& path) {
  bool busy = false;
  reset(openRegularFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING, &busy));
  return isOpen();
}

// Sharing no writing, the open fails while a writer has the file open.
bool RegularFile::openFinishedForReading(const std::string& path, bool* busy) {
  reset(openRegularFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        OPEN_EXISTING, busy));
  return isOpen();
}

// Only this process writes such a file, so the end it starts at stays the
// end for every later write.
bool RegularFile::openForAppending(const std::string& path, NewFileReaders) {
  bool busy = false;
  reset(openRegularFile(path, GENERIC_WRITE, kShareAll, OPEN_ALWAYS, &busy));
  LARGE_INTEGER start{};
  if (isOpen() &&
      !SetFilePointerEx(asHandle(handle_), start, nullptr, FILE_END)) {
    reset(kNone);
  }
  return isOpen();
}

bool RegularFile::flushToDevice() {
  return FlushFileBuffers(asHandle(handle_)) != 0;
}

bool RegularFile::writeAll(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - written, 1 << 30));
    DWORD count = 0;
    if (!WriteFile(asHandle(handle_), bytes.data() + written, chunk, &count,
                   nullptr) ||
        count == 0) {
      return false;
    }
    written += count;
  }
  return true;
}

bool RegularFile::readAll(std::string* bytes) {
  char chunk[8192];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(asHandle(handle_), chunk, sizeof chunk, &count, nullptr)) {
      return false;
    }
    if (count == 0) return true;
    bytes->append(chunk, count);
  }
}

bool replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
