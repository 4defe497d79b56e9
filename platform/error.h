// The system's error number of the calling thread's last failed call: errno
// on POSIX, GetLastError() on Windows. It is printed untranslated.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

namespace platform {

int lastError();

}  // namespace platform

#endif  // PLATFORM_ERROR_H_
