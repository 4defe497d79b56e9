#include "platform/path.h"

namespace platform {

std::string joinPath(const std::string& directory, const std::string& name) {
  return directory + "\\" + name;
}

}  // namespace platform
