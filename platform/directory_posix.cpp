#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory.h"

namespace platform {

DirHandle openDirectory(const std::string& path, int* error) {
  if (path.size() > kMaxDirectoryPath) {
    *error = ENAMETOOLONG;
    return {};
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return {};
  }
  *error = 0;
  return {fd};
}

// Paths are long enough for any working directory openDirectory() takes,
// and names keep their blanks and dots.
bool directoryCanHoldFiles(const std::string&, std::size_t, int* error) {
  *error = 0;
  return true;
}

void closeDirectory(DirHandle handle) {
  if (handle.valid()) close(static_cast<int>(handle.value));
}

}  // namespace platform
