#include "host/access_warnings.h"

#include <cstdio>
#include <optional>

#include "platform/file_access.h"

namespace host {
namespace {

// True, with the bits in *mode, when `path` grants any of `readers`.
bool grantsRead(const std::string& path, unsigned readers, unsigned* mode) {
  std::optional<unsigned> bits = platform::permissionBits(path);
  if (!bits || (*bits & readers) == 0) return false;
  *mode = *bits;
  return true;
}

}  // namespace

void warnIfOthersMayRead(const std::string& workingDir) {
  unsigned mode = 0;
  if (!grantsRead(workingDir, platform::kOthersRead, &mode)) return;
  std::fprintf(stderr,
               "Warning: other users may read the working directory %s "
               "(mode %04o)\n",
               workingDir.c_str(), mode);
}

void warnIfKeyIsReadable(const std::string& keyFile) {
  unsigned mode = 0;
  if (!grantsRead(keyFile, platform::kGroupRead | platform::kOthersRead,
                  &mode)) {
    return;
  }
  std::fprintf(stderr,
               "Warning: the server key %s may be read by group or other "
               "users (mode %04o); only the service's account should read "
               "it\n",
               keyFile.c_str(), mode);
}

}  // namespace host
