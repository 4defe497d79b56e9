// One regular file of the system, opened under the rules of the text files
// (text_file.h): never through a symbolic link or reparse point in the last
// name, never anything but a regular file, without blocking, and with no
// restriction on other programs' access. What text_file.cpp reads and
// writes through; its system calls are in text_file_posix.cpp and
// text_file_win32.cpp. One thread at a time.
#ifndef PLATFORM_REGULAR_FILE_H_
#define PLATFORM_REGULAR_FILE_H_

#include <cstdint>
#include <string>

namespace platform {

class RegularFile final {
 public:
  RegularFile() = default;  // none open
  ~RegularFile();           // closes the file still open
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens `path` for writing, creating it when missing and emptying it once
  // it is known to be a regular file; or for reading. A file still open is
  // closed first. Returns false, with none open, when the system refuses or
  // `path` is no regular file.
  bool openForWriting(const std::string& path);
  bool openForReading(const std::string& path);

  bool isOpen() const { return handle_ != kNone; }

  // Writes `bytes` whole; false when that fails.
  bool writeAll(const std::string& bytes);
  // Appends what is left of the file to *bytes; false when that fails.
  bool readAll(std::string* bytes);
  // Closes the file; false when none was open or the system reports a
  // failure.
  bool close();

 private:
  static constexpr intptr_t kNone = -1;

  // Takes `handle`, closing the one held before.
  void reset(intptr_t handle);
  // The system's close of an open `handle`; false when it reports a
  // failure.
  static bool closeHandle(intptr_t handle);

  intptr_t handle_ = kNone;  // a descriptor on POSIX, a HANDLE on Windows
};

}  // namespace platform

#endif  // PLATFORM_REGULAR_FILE_H_
