// The idempotency keys of print calls: for each key the digest of the
// request that first came with it and, once that print has ended, its
// result (keptResult()). A key is kept for a retention time after it was
// first seen; no more than a number of keys are kept, and while that many
// are, new keys are refused: a key younger than its retention time is never
// forgotten to make room. The keys hold across restarts: they live in a
// journal file that every change is appended to and that is rewritten
// whole, with only the keys still kept, once it holds twice as many records
// as keys (and at start). A record cut short by a crash at the end of the
// file is ignored; a damaged record in the middle is skipped, its key, when
// it can still be read, kept as one that may have printed. The one write
// that must reach the device before the call goes on, the start of a print,
// costs one flush; the others reach the system at once and the device with
// the next flush. Thread-safe.
#ifndef EXCHANGE_KEY_JOURNAL_H_
#define EXCHANGE_KEY_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "exchange/key_records.h"

namespace platform {
class RegularFile;
}  // namespace platform

namespace exchange {

// What the journal held when it was opened.
struct JournalLoad {
  bool found = false;            // the file existed
  std::size_t keys = 0;          // kept, the interrupted ones included
  std::size_t interrupted = 0;   // of those, prints that had not ended
  std::size_t ignoredBytes = 0;  // after the last whole record
  // Records skipped in the middle of the file, each followed by whole ones.
  std::size_t damagedRecords = 0;
  bool rewritten = false;  // the file now holds only what is kept
  // The file could be written: rewritten, or, when it was not found, its
  // folder took a new file.
  bool writable = false;
};

class KeyJournal final {
 public:
  // Seconds since 1970.
  using Clock = std::function<int64_t()>;
  static int64_t systemClock();

  // Opens the journal at `path`, which keeps each key `retentionSeconds`
  // after it was first seen and no more than `maxKeys` keys at once. A
  // missing file is an empty journal, created with the first key. A print that
  // was still running when the process that wrote the file ended is now
  // interrupted. Throws std::runtime_error with the message when the file
  // exists but cannot be read, or holds something else than a journal.
  KeyJournal(std::string path, int64_t retentionSeconds, std::size_t maxKeys,
             Clock clock = systemClock);
  ~KeyJournal();
  KeyJournal(const KeyJournal&) = delete;
  KeyJournal& operator=(const KeyJournal&) = delete;

  const JournalLoad& loaded() const { return loaded_; }

  enum class Claim {
    kNew,           // the key is now running, and on the device
    kEnded,         // its print ended with `result`
    kInterrupted,   // its print was running when the service ended
    kRunning,       // its print runs now
    kOtherRequest,  // it came with another request
    kNotRecorded,   // new, but the journal cannot be written: nothing kept
    kFull,          // new, but the limit of keys is kept: nothing kept
  };
  struct Claimed {
    Claim claim;
    std::string result;  // for kEnded
  };

  // Looks `key` up and, when it is not kept and there is room, records it
  // as running with `digest` and flushes the journal to the device before
  // returning kNew. A key whose record was damaged gives kInterrupted
  // whatever its request.
  Claimed claim(const std::string& key, const RequestDigest& digest);

  // Records the `result` of the print of `key`, which claim() gave kNew and
  // whose receipt reached the driver; keeps keptResult(result).
  void end(const std::string& key, const std::string& result);

  // Forgets `key`, which claim() gave kNew, because its print handed
  // nothing to the driver: a retry with it prints.
  void release(const std::string& key);

  // The number of keys kept now.
  std::size_t size() const;

 private:
  enum class State { kRunning, kEnded, kInterrupted };
  struct Entry {
    std::string key;
    RequestDigest digest;
    int64_t firstSeen;
    State state;
    // Shared with the copies a rewrite takes, so that taking them copies no
    // result.
    std::shared_ptr<const std::string> result;
  };
  using Entries = std::list<Entry>;

  void load();
  // Reads the records of `bytes` from `offset` on, skipping damaged ones.
  void readRecords(const std::string& bytes, std::size_t offset);
  void apply(const KeyRecord& record);
  // Keeps the key of a damaged record as one that may have printed.
  void applyDamaged(const std::string& key);
  Entries::iterator insert(Entry entry);
  void erase(Entries::iterator entry);
  bool expired(const Entry& entry, int64_t now) const;
  void forgetExpired(int64_t now);
  // Appends `record`, or rewrites the file at once when it failed before.
  // Sets *needsFlush when the record still needs a flush to be on the
  // device, and clears it when a rewrite put it there. REQUIRES: mutex_
  // held.
  bool write(const KeyRecord& record, bool* needsFlush);
  // The bytes of a journal that holds `entries`.
  static std::string journalBytes(const Entries& entries);
  // Writes `bytes` to a new file and puts it on the device; true when it is
  // there, and open in *file.
  bool writeNewFile(const std::string& bytes, platform::RegularFile* file);
  // Puts the new file, open in *file, in the journal's place and opens it
  // for appending; `records` is the number it holds. REQUIRES: mutex_ held.
  bool install(platform::RegularFile* file, std::size_t records);
  // The whole rewrite, holding mutex_ throughout: at start and after a
  // failed write. REQUIRES: mutex_ held.
  bool rewrite();
  // Rewrites the file when it has grown to twice its keys and no other
  // thread does, writing the keys outside mutex_ while other calls append;
  // mutex_ is held only to copy the keys and to add what was appended
  // meanwhile. REQUIRES: mutex_ not held.
  void compactIfDue();

  const std::string path_;
  const int64_t retentionSeconds_;
  const std::size_t maxKeys_;
  const Clock clock_;
  JournalLoad loaded_;

  mutable std::mutex mutex_;  // guards everything below
  Entries entries_;           // in the order they were first seen
  std::unordered_map<std::string, Entries::iterator> index_;
  // The file open for appending; null until the first write, and after a
  // write failed, until a rewrite succeeds.
  std::unique_ptr<platform::RegularFile> file_;
  std::size_t recordsInFile_ = 0;
  // While a thread runs compactIfDue(): the records appended meanwhile,
  // which the new file gets too.
  bool compacting_ = false;
  bool compactionStale_ = false;  // a rewrite() ran meanwhile
  std::string appendedWhileCompacting_;
  std::size_t recordsWhileCompacting_ = 0;
  // Held shared by each flush of file_, which runs outside mutex_, and
  // exclusively by a rewrite, which closes file_. Taken after mutex_.
  std::shared_mutex fileInUse_;
};

}  // namespace exchange

#endif  // EXCHANGE_KEY_JOURNAL_H_
