// Text-mode files shared with another program: a write stream that the
// request files go through, a whole-file reader for the replies, an
// existence test and removal. Other programs may open, write, rename and
// delete these files at any time, and may put something else than a file in
// their place. A stream belongs to one thread; the free functions are
// thread-safe.
//
// Only regular files are opened. When the last name of a path is a symbolic
// link (on Windows, any reparse point), or names something else than a
// regular file (a directory, a FIFO or pipe, a device, a socket), the open
// fails at once without blocking, and neither that name nor whatever it
// points to is read, written, emptied or followed. The caller is told only
// that the open failed, as for a missing file. Directories further up the
// path are followed as usual.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Writes one file after another through the text-mode conversion. Like a
// standard stream it keeps an error state: once an open, a write or a close
// has failed, the stream stays in error for every later file, while still
// opening and writing them.
class TextWriteStream final {
 public:
  TextWriteStream();
  ~TextWriteStream();  // closes a file still open
  TextWriteStream(const TextWriteStream&) = delete;
  TextWriteStream& operator=(const TextWriteStream&) = delete;

  // Opens `path` for writing, creating it when missing and emptying it when
  // it is a regular file, with no restriction on other programs' access.
  // Returns false when the open fails (also when `path` is no regular file,
  // see above) or the stream was already in error.
  // REQUIRES: no file is open.
  bool open(const std::string& path);

  // Writes `text` whole, each LF stored as CR LF. A failure puts the stream
  // in error; nothing reports it here.
  void write(const std::string& text);

  // Closes the open file. A failure puts the stream in error.
  void close();

  // True once an open, a write or a close of this stream has failed.
  bool failed() const;

  // True when the last open failed only because another program holds the
  // file so that it cannot be opened now: on Windows a sharing or lock
  // violation, as while an anti-virus, backup or indexing program reads it,
  // or a file deleted while another program still holds it open, which
  // goes once that program closes it. Such a failure leaves the stream out of
  // error, and the open may be tried again. Never on other systems.
  bool busy() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Reads the whole file at `path` through the text-mode conversion into
// *text. Returns false, leaving *text empty, when the file cannot be opened
// (also when `path` is no regular file, see above) or read.
bool readTextFile(const std::string& path, std::string* text);

enum class ReadOutcome { kRead, kBusy, kFailed };

// Reads the whole file at `path` as readTextFile() does, but only once no
// other program is writing it. kBusy while another program has it open for
// writing; on Linux a read lease tells, where the process owns the file or
// holds CAP_LEASE, and where it cannot tell the file is read. On Windows
// kBusy also while another program holds the file in any way that excludes
// a reader sharing no writing (a sharing or lock violation, as from an
// anti-virus, backup or indexing program) and while the file is deleted but
// still held open by another program; and while the read lasts others
// cannot open the file for writing. kFailed as readTextFile() fails.
ReadOutcome readFinishedTextFile(const std::string& path, std::string* text);

// How long a caller waits at most before it tries a busy file again. On
// Windows nothing tells when another program lets go of a file, so it is a
// short while; on Linux a busy file is one still open for writing, whose
// close the directory's change notifications report, so it is
// platform::kInfinite.
extern const uint32_t kBusyFileRetryMs;

// True when a file (or directory) of that path exists at this moment.
bool fileExists(const std::string& path);

// Removes the file at `path`; a symbolic link is removed itself, not what it
// points to. Returns false when nothing could be removed.
bool removeFile(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_TEXT_FILE_H_
