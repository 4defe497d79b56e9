#include <sys/resource.h>

#include <cerrno>

#include "platform/process_limits.h"

namespace platform {

bool raiseOpenFileLimit(int* error) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    *error = errno;
    return false;
  }
  *error = 0;
  if (limit.rlim_cur == limit.rlim_max) return true;
  // Only the soft limit moves: raising it up to the hard one needs no
  // privilege.
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

long openFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return 0;
  }
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace platform
