#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_file.h"

namespace platform {
namespace {

bool writeAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count =
        write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool writePrivateFile(const std::string& path, const std::string& bytes,
                      const PrivateReaders&, int* error) {
  std::string fresh = path + ".new";
  // A file left by an earlier attempt may have any mode: O_EXCL makes a new
  // one, which the umask can only narrow.
  unlink(fresh.c_str());
  int descriptor =
      open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    *error = errno;
    return false;
  }
  bool written = writeAll(descriptor, bytes) && fsync(descriptor) == 0;
  *error = errno;
  if (close(descriptor) != 0 && written) {
    written = false;
    *error = errno;
  }
  if (written && rename(fresh.c_str(), path.c_str()) == 0) return true;
  if (written) *error = errno;
  unlink(fresh.c_str());
  return false;
}

}  // namespace platform
