// One regular file of the system, opened under the rules of the text files
// (text_file.h): never through a symbolic link or reparse point in the last
// name, never anything but a regular file, without blocking, and with no
// restriction on other programs' access. What text_file.cpp reads and
// writes through; its system calls are in regular_file_posix.cpp and
// regular_file_win32.cpp. One thread at a time.
#ifndef PLATFORM_REGULAR_FILE_H_
#define PLATFORM_REGULAR_FILE_H_

#include <cstdint>
#include <string>

namespace platform {

// Who besides the service's account may open a file that an open creates.
// On Linux the modes 0660 and 0600, narrowed by the umask; on Windows a new
// file takes the access control list of its folder either way.
enum class NewFileReaders {
  kServiceAndGroup,  // the exchange files, which a driver in the group reads
  kServiceOnly,      // the service's own files
};

class RegularFile final {
 public:
  RegularFile() = default;  // none open
  ~RegularFile();           // closes the file still open
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens `path` for writing, creating it when missing and emptying it once
  // it is known to be a regular file; or for reading. A file still open is
  // closed first. Returns false, with none open, when the system refuses or
  // `path` is no regular file; *busy then tells whether the refusal only
  // means that another program holds the file for now (text_file.h). A file
  // created is for `readers`.
  bool openForWriting(
      const std::string& path, bool* busy,
      NewFileReaders readers = NewFileReaders::kServiceAndGroup);
  bool openForWriting(
      const std::string& path,
      NewFileReaders readers = NewFileReaders::kServiceAndGroup) {
    bool busy = false;
    return openForWriting(path, &busy, readers);
  }
  bool openForReading(const std::string& path);
  // Opens `path` for reading when no other program writes it, as
  // readFinishedTextFile() describes; *busy as above.
  bool openFinishedForReading(const std::string& path, bool* busy);
  // Opens `path` for writing at its end, creating it when missing for
  // `readers`; the bytes already there stay. Returns false as the opens
  // above do.
  bool openForAppending(
      const std::string& path,
      NewFileReaders readers = NewFileReaders::kServiceAndGroup);

  bool isOpen() const { return handle_ != kNone; }

  // Writes `bytes` whole; false when that fails.
  bool writeAll(const std::string& bytes);
  // Appends what is left of the file to *bytes; false when that fails.
  bool readAll(std::string* bytes);
  // Makes what was written so far reach the storage device, so that it
  // outlives a crash of the system; false when the system reports a failure.
  // Any thread may call it while another writes.
  bool flushToDevice();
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

// Renames the file `from` to `to`, replacing a file of that name in one
// step: a crash leaves either the old or the new file at `to`, never a mix
// or neither. The new name is on the device when it returns true; false,
// with both files as they were, when the system refuses. REQUIRES: this
// process holds no file open at `to` (Windows refuses to replace it).
bool replaceFile(const std::string& from, const std::string& to);

}  // namespace platform

#endif  // PLATFORM_REGULAR_FILE_H_
