#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace platform {
namespace {

// Opens `path` with `flags` when it names a regular file; otherwise returns
// -1 and leaves what is there alone. O_NOFOLLOW refuses a symbolic link as
// the last name, O_NONBLOCK keeps the open of a FIFO without a peer or of a
// device from blocking (for a regular file it changes nothing), and
// O_NOCTTY keeps a terminal from becoming the process's own. O_TRUNC is not
// used: the caller empties the file once it is known to be a regular one.
// A file created here is for no other user: the receipt and the driver's
// password must not be readable by all, and the service's own files are its
// account's alone.
int openRegularFile(const std::string& path, int flags,
                    NewFileReaders readers = NewFileReaders::kServiceAndGroup) {
  mode_t mode = readers == NewFileReaders::kServiceOnly ? 0600 : 0660;
  int fd = ::open(path.c_str(),
                  flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  struct stat status;
  if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool RegularFile::closeHandle(intptr_t handle) {
  return ::close(static_cast<int>(handle)) == 0;
}

bool RegularFile::openForWriting(const std::string& path, bool* busy,
                                 NewFileReaders readers) {
  *busy = false;
  reset(openRegularFile(path, O_WRONLY | O_CREAT, readers));
  if (isOpen() && ::ftruncate(static_cast<int>(handle_), 0) != 0) {
    reset(kNone);
  }
  return isOpen();
}

bool RegularFile::openForReading(const std::string& path) {
  reset(openRegularFile(path, O_RDONLY));
  return isOpen();
}

// A read lease can be taken only while nobody has the file open for
// writing, so taking one and giving it up at once tells. Breaking a lease
// signals its holder; the signal is made SIGURG, which is ignored unless
// handled, for the moment the lease is held. Where no lease may be taken
// (the file is another user's and the process lacks CAP_LEASE, or its file
// system has none), nothing tells, and the file is read.
bool RegularFile::openFinishedForReading(const std::string& path, bool* busy) {
  *busy = false;
  reset(openRegularFile(path, O_RDONLY));
  if (!isOpen()) return false;
  int fd = static_cast<int>(handle_);
  if (::fcntl(fd, F_SETSIG, SIGURG) == 0 &&
      ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    *busy = true;
    reset(kNone);
  }
  return isOpen();
}

bool RegularFile::openForAppending(const std::string& path,
                                   NewFileReaders readers) {
  reset(openRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, readers));
  return isOpen();
}

// The file's data and its size, which is what an append changes, and not its
// times, which a reader of the file does not need.
bool RegularFile::flushToDevice() {
  return ::fdatasync(static_cast<int>(handle_)) == 0;
}

bool RegularFile::writeAll(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(static_cast<int>(handle_), bytes.data() + written,
                            bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

bool RegularFile::readAll(std::string* bytes) {
  char chunk[8192];
  for (;;) {
    ssize_t count = ::read(static_cast<int>(handle_), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes->append(chunk, static_cast<std::size_t>(count));
  }
}

// The rename is durable only once the directory that holds the name has
// reached the device too.
bool replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  std::string::size_type slash = to.rfind('/');
  std::string directory =
      slash == std::string::npos ? "." : to.substr(0, slash + 1);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

}  // namespace platform
