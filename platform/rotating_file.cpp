#include "platform/rotating_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/file_stream.h"
#include "platform/log_file.h"
#include "platform/text_file.h"

namespace platform {
namespace {

// The file's size, or the largest size when the system cannot tell (a file
// past what its offsets can count), so that a limited log is rotated then.
std::int64_t sizeOf(std::FILE* file) {
  long size = std::ftell(file);
  return size < 0 ? std::numeric_limits<std::int64_t>::max() : size;
}

}  // namespace

// In text mode a system may store a line end as two bytes (Windows writes
// CR LF), so each counts twice: the file then never passes its limit, and
// where line ends stay one byte it rotates a little early.
std::uint64_t RotatingFile::storedSize(const char* bytes,
                                       std::size_t length) const {
  if (!text_) return length;
  return length +
         static_cast<std::uint64_t>(std::count(bytes, bytes + length, '\n'));
}

RotatingFile::RotatingFile(std::string name, bool text)
    : name_(std::move(name)), text_(text), mode_(text ? "a" : "ab") {}

RotatingFile::~RotatingFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void RotatingFile::setLimits(const RotationLimits& limits) {
  std::lock_guard<std::mutex> lock(mutex_);
  limits_ = limits;
}

void RotatingFile::append(const char* bytes, std::size_t length) {
  if (length == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) {
    file_ = openLogFile(name_.c_str(), mode_);
    if (file_ == nullptr) return;
    std::fseek(file_, 0, SEEK_END);
    size_ = sizeOf(file_);
  }
  if (limits_.maxBytes > 0 && size_ > 0 &&
      static_cast<std::uint64_t>(size_) + storedSize(bytes, length) >
          static_cast<std::uint64_t>(limits_.maxBytes)) {
    rotate();
    if (file_ == nullptr) return;
  }
  std::fwrite(bytes, 1, length, file_);
  std::fflush(file_);
  size_ = sizeOf(file_);
}

// Called with the lock held and the file open. Windows neither renames an
// open file nor renames onto an existing name, so the file is closed and
// each target removed before its rename; where a rename still fails, the
// files keep their names and the log goes on in the same file.
void RotatingFile::rotate() {
  std::fclose(file_);
  file_ = nullptr;
  int kept = limits_.keptFiles;
  if (kept <= 1) {
    removeFile(name_);
  } else {
    removeFile(numbered(kept - 1));
    for (int number = kept - 2; number >= 1; --number) {
      renameFile(numbered(number), numbered(number + 1));
    }
    renameFile(name_, numbered(1));
  }
  file_ = openLogFile(name_.c_str(), mode_);
  if (file_ == nullptr) return;
  std::fseek(file_, 0, SEEK_END);
  size_ = sizeOf(file_);
}

std::string RotatingFile::numbered(int number) const {
  return name_ + "." + std::to_string(number);
}

}  // namespace platform
