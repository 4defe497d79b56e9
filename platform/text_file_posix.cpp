#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_file.h"
#include "platform/text_mode.h"

namespace platform {
namespace {

// Owns one descriptor and closes it when it goes, so every early return of a
// reader is clean.
class PosixDescriptor final {
 public:
  explicit PosixDescriptor(int fd = -1) : fd_(fd) {}
  ~PosixDescriptor() { reset(-1); }
  PosixDescriptor(const PosixDescriptor&) = delete;
  PosixDescriptor& operator=(const PosixDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Takes `fd`, closing the descriptor held before.
  void reset(int fd) {
    if (valid()) ::close(fd_);
    fd_ = fd;
  }

  // Gives the descriptor up without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes now; false when nothing was open or the system reports a failure.
  bool close() {
    if (!valid()) return false;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// Opens `path` with `flags` when it names a regular file; otherwise returns
// -1 and leaves what is there alone. O_NOFOLLOW refuses a symbolic link as
// the last name, O_NONBLOCK keeps the open of a FIFO without a peer or of a
// device from blocking (for a regular file it changes nothing), and
// O_NOCTTY keeps a terminal from becoming the process's own. O_TRUNC is not
// used: the caller empties the file once it is known to be a regular one.
int openRegularFile(const std::string& path, int flags) {
  PosixDescriptor file(
      ::open(path.c_str(),
             flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  struct stat status;
  if (!file.valid() || ::fstat(file.get(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return -1;
  }
  return file.release();
}

}  // namespace

struct TextWriteStream::Impl {
  PosixDescriptor file;
  bool failed = false;
};

TextWriteStream::TextWriteStream() : impl_(std::make_unique<Impl>()) {}

TextWriteStream::~TextWriteStream() = default;

bool TextWriteStream::open(const std::string& path) {
  impl_->file.reset(openRegularFile(path, O_WRONLY | O_CREAT));
  if (impl_->file.valid() && ::ftruncate(impl_->file.get(), 0) != 0) {
    impl_->file.reset(-1);
  }
  if (!impl_->file.valid()) impl_->failed = true;
  return !impl_->failed;
}

void TextWriteStream::write(const std::string& text) {
  if (!impl_->file.valid() ||
      !writeAll(impl_->file.get(), textToStoredBytes(text))) {
    impl_->failed = true;
  }
}

void TextWriteStream::close() {
  if (!impl_->file.close()) impl_->failed = true;
}

bool TextWriteStream::failed() const { return impl_->failed; }

bool readTextFile(const std::string& path, std::string* text) {
  text->clear();
  PosixDescriptor file(openRegularFile(path, O_RDONLY));
  if (!file.valid()) return false;
  std::string stored;
  char chunk[8192];
  for (;;) {
    ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    stored.append(chunk, static_cast<std::size_t>(count));
  }
  *text = storedBytesToText(stored);
  return true;
}

bool fileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
