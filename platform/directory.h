// A working directory opened so that its changes can be followed. The handle
// is a plain value: copies refer to the same open directory, and only
// closeDirectory() releases it.
#ifndef PLATFORM_DIRECTORY_H_
#define PLATFORM_DIRECTORY_H_

#include <cstdint>
#include <string>

namespace platform {

// The longest directory path that can be opened, in bytes.
constexpr std::size_t kMaxDirectoryPath = 259;

struct DirHandle {
  intptr_t value = -1;
  bool valid() const { return value != -1; }
};

// Opens `path` as a directory for change notifications, leaving other
// programs free to create, write, delete and rename files in it. Returns an
// invalid handle and sets *error to the system's error number when the path
// does not name a directory that can be opened, or is longer than
// kMaxDirectoryPath.
DirHandle openDirectory(const std::string& path, int* error);

// Whether files whose names have up to `longestName` characters can be
// addressed in the directory `path` as joinPath() joins them. On Windows a
// joined path has at most 259 characters (MAX_PATH with its terminator),
// and a directory name that ends in a space or a dot loses them there, so
// that its files would be looked for in another directory: both are refused,
// *error set to ERROR_FILENAME_EXCED_RANGE (206) or ERROR_INVALID_NAME (123).
// A last name of "." or ".." is no such name. Other systems refuse nothing
// here.
bool directoryCanHoldFiles(const std::string& path, std::size_t longestName,
                           int* error);

// Releases the handle. REQUIRES: no change source still uses it.
void closeDirectory(DirHandle handle);

}  // namespace platform

#endif  // PLATFORM_DIRECTORY_H_
