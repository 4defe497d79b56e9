#include "platform/file_access.h"

namespace platform {

// A file's access control list, not permission bits, decides who may read
// it on Windows.
std::optional<unsigned> permissionBits(const std::string&) {
  return std::nullopt;
}

}  // namespace platform
