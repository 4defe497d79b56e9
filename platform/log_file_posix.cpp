#include <fcntl.h>
#include <unistd.h>

#include "platform/log_file.h"

namespace platform {

std::FILE* openLogFile(const char* path, const char* appendMode) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, appendMode);
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace platform
