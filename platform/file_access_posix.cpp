#include <sys/stat.h>

#include "platform/file_access.h"

namespace platform {

std::optional<unsigned> permissionBits(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<unsigned>(status.st_mode & 07777);
}

}  // namespace platform
