#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/text_file.h"
#include "platform/text_mode.h"

namespace platform {
namespace {

// Other programs may open, write, rename and delete the file meanwhile.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Owns one file handle and closes it when it goes, so every early return of a
// reader is clean.
class FileHandle final {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~FileHandle() { reset(INVALID_HANDLE_VALUE); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Takes `handle`, closing the one held before.
  void reset(HANDLE handle) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

  // Closes now; false when nothing was open or the system reports a failure.
  bool close() {
    if (!valid()) return false;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// True for a plain file on disk: not a directory, a device or a pipe, and not
// a reparse point (a symbolic link or junction), which was opened itself
// rather than followed. The attributes come from the one query that holds
// while the driver deletes the file under the open handle; Wine fails the
// fuller GetFileInformationByHandle() then.
bool isRegularFile(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  FILE_ATTRIBUTE_TAG_INFO information;
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &information,
                                    sizeof information)) {
    return false;
  }
  return (information.FileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Opens the file that `path` names itself, never what a reparse point in its
// last name leads to; anything but a regular file is refused.
HANDLE openRegularFile(const std::string& path, DWORD access,
                       DWORD disposition) {
  HANDLE file = CreateFileA(path.c_str(), access, kShareAll, nullptr,
                            disposition,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (!isRegularFile(file)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size() - written, 1 << 30));
    DWORD count = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr) ||
        count == 0) {
      return false;
    }
    written += count;
  }
  return true;
}

}  // namespace

struct TextWriteStream::Impl {
  FileHandle file;
  bool failed = false;
};

TextWriteStream::TextWriteStream() : impl_(std::make_unique<Impl>()) {}

TextWriteStream::~TextWriteStream() = default;

// The file is emptied only once it is known to be a regular file, so a
// refused reparse point or device is left as it was.
bool TextWriteStream::open(const std::string& path) {
  impl_->file.reset(openRegularFile(path, GENERIC_WRITE, OPEN_ALWAYS));
  if (!impl_->file.valid() || !SetEndOfFile(impl_->file.get())) {
    impl_->failed = true;
  }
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
  FileHandle file(openRegularFile(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return false;
  std::string stored;
  char chunk[8192];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr)) {
      return false;
    }
    if (count == 0) break;
    stored.append(chunk, count);
  }
  *text = storedBytesToText(stored);
  return true;
}

bool fileExists(const std::string& path) {
  return _access(path.c_str(), 0) == 0;
}

// DeleteFileA() removes a symbolic link itself, and a file other programs
// hold open once the last of them closes it.
bool removeFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

}  // namespace platform
