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

void closeDirectory(DirHandle handle) {
  if (handle.valid()) close(static_cast<int>(handle.value));
}

}  // namespace platform
