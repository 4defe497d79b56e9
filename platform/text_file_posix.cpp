#include <unistd.h>

#include "platform/event.h"
#include "platform/text_file.h"

namespace platform {

const uint32_t kBusyFileRetryMs = kInfinite;

bool fileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
