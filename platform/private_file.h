// Files that hold a secret, such as a private key: written whole under a
// new name and then put in place, so that no moment exists at which the
// secret lies in a file that others may read, nor a half-written file under
// the final name. Thread-safe for different paths.
#ifndef PLATFORM_PRIVATE_FILE_H_
#define PLATFORM_PRIVATE_FILE_H_

#include <string>

namespace platform {

// Who may read a private file besides the system's administrators.
struct PrivateReaders {
  // On Windows the security identifier, in its string form (S-1-5-80-...),
  // of a service's account that may read the file; empty for none. POSIX
  // systems have no such list: the file's owner, the account that writes
  // it, is its only reader there.
  std::string serviceAccountSid;
};

// Writes `bytes` to `path`, replacing the file there, readable only as
// `readers` says. On POSIX: mode 0600, owned by this process's account. On
// Windows: a protected access list (nothing inherited from the folder) with
// full control for SYSTEM and the Administrators group and read access for
// `readers.serviceAccountSid`. Returns false with the system's error number
// in `error`, and no file at `path` changed, when it cannot.
bool writePrivateFile(const std::string& path, const std::string& bytes,
                      const PrivateReaders& readers, int* error);

}  // namespace platform

#endif  // PLATFORM_PRIVATE_FILE_H_
