// A log file that grows record by record and stays bounded: once the next
// record would take it past its size limit, it is renamed NAME.1 (an older
// NAME.1 becoming NAME.2, and so on), the oldest beyond the number kept is
// removed, and NAME begins anew. A record is never cut: each goes whole into
// one file, one larger than the limit into a file of its own. Each file of
// the log is created through openLogFile() (log_file.h), for the owner alone,
// and a rotated file keeps its permissions under its new name. Otherwise
// only standard file calls are used, so it works alike on every system,
// Windows included, where an open file cannot be renamed: the file is closed
// first.
// Thread-safe: the records of concurrent callers follow each other whole.
#ifndef PLATFORM_ROTATING_FILE_H_
#define PLATFORM_ROTATING_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

struct RotationLimits {
  // The size past which the file is rotated; 0 never rotates it.
  std::int64_t maxBytes;
  // How many files of the log are kept, NAME itself included: NAME.1 to
  // NAME.(keptFiles - 1) beside it. 1 keeps NAME alone, begun anew when full.
  int keptFiles;
};

class RotatingFile final {
 public:
  // `name` is the file's path; `text` opens it in the system's text mode,
  // otherwise its bytes are written as they stand. Nothing is opened yet,
  // and until setLimits() the file is never rotated.
  RotatingFile(std::string name, bool text);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // Sets the limits for the records that follow. REQUIRES: keptFiles >= 1,
  // maxBytes >= 0.
  void setLimits(const RotationLimits& limits);

  // Appends `length` bytes as one record and flushes them, rotating first
  // when they would take a non-empty file past the limit. The file is opened
  // by the first record and kept open. A file that cannot be opened is tried
  // again by the next record, and a rotation that fails (a rename the system
  // refuses) leaves the file to grow: nothing written is ever lost, and
  // failures are not reported, since a log must never fail its caller.
  void append(const char* bytes, std::size_t length);

 private:
  void rotate();
  std::string numbered(int number) const;
  std::uint64_t storedSize(const char* bytes, std::size_t length) const;

  const std::string name_;
  const bool text_;
  const char* const mode_;
  std::mutex mutex_;
  RotationLimits limits_{0, 1};  // guarded by mutex_
  std::FILE* file_ = nullptr;    // guarded by mutex_
  std::int64_t size_ = 0;        // guarded by mutex_; the open file's size
};

}  // namespace platform

#endif  // PLATFORM_ROTATING_FILE_H_
