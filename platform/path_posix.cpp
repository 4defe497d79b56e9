#include "platform/path.h"

namespace platform {

std::string joinPath(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

bool sameFileName(const std::string& a, const std::string& b) { return a == b; }

}  // namespace platform
