// A source of change notifications for the files of one directory (not its
// subdirectories), with a queue on which the changes arrive in batches and
// into which a stop order can be put.
//
// Lifecycle contract:
//  - next() blocks until something happens and returns one batch per wake-up;
//    it never polls, so an idle source uses no CPU.
//  - Each record of a batch is one action and the file's name relative to
//    the directory, in the order the system reported them. Only Linux
//    reports kWriteClosed, for a file closed after it was opened for writing;
//    Windows tells of writes by kModified alone.
//  - When the system's own store of changes overflowed, the batch holds no
//    records; those changes are lost.
//  - postStop() may be called from any thread. A next() blocked at that
//    moment, and every next() after it, returns the stop order; changes not
//    yet handed out are dropped.
//  - Once the directory itself is deleted or moved away, or a read fails,
//    next() reports a failure with the system's error number. Windows tells
//    only of the deletion, as a failed read, and goes on following a moved
//    directory; Wine tells of neither.
//  - Nothing is delivered after the source is destroyed.
#ifndef PLATFORM_DIR_CHANGE_SOURCE_H_
#define PLATFORM_DIR_CHANGE_SOURCE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/directory.h"

namespace platform {

enum class ChangeAction {
  kAdded = 1,
  kRemoved = 2,
  kModified = 3,
  kRenamedOldName = 4,
  kRenamedNewName = 5,
  kWriteClosed = 6,
};

struct ChangeRecord {
  ChangeAction action;
  std::string name;  // relative to the directory, in the system's narrow form
};

struct ChangeBatch {
  enum class Kind { kChanges, kStop, kFailed };
  Kind kind;
  void* key;  // the key the source was opened with; null for kStop
  std::vector<ChangeRecord> records;  // kChanges only; empty after overflow
  int error;                          // kFailed only
};

class DirChangeSource final {
 public:
  // Starts following `directory`: file creation, deletion, renaming and
  // writes. Batches carry `key`. Returns nullptr and sets *error to the
  // system's error number when the system refuses.
  // REQUIRES: `directory` stays open until the source is destroyed, and no
  // source has used it before: on Windows an open directory stays tied to
  // the queue of its first source.
  static std::unique_ptr<DirChangeSource> open(DirHandle directory, void* key,
                                               int* error);
  ~DirChangeSource();
  DirChangeSource(const DirChangeSource&) = delete;
  DirChangeSource& operator=(const DirChangeSource&) = delete;

  // Blocks until the next batch. One thread at a time.
  ChangeBatch next();

  // Queues the stop order. Thread-safe.
  void postStop();

  struct Impl;

 private:
  explicit DirChangeSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // PLATFORM_DIR_CHANGE_SOURCE_H_
