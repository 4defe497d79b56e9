#include "exchange/key_journal.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/regular_file.h"
#include "platform/text_file.h"

namespace exchange {
namespace {

// Records the file may hold beyond twice its keys before it is rewritten,
// so that a journal of few keys is not rewritten at every print.
constexpr std::size_t kRewriteSlack = 1000;

bool beginsWith(const std::string& bytes, std::string_view prefix) {
  return bytes.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int64_t KeyJournal::systemClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

KeyJournal::KeyJournal(std::string path, int64_t retentionSeconds,
                       std::size_t maxKeys, Clock clock)
    : path_(std::move(path)),
      retentionSeconds_(retentionSeconds),
      maxKeys_(maxKeys),
      clock_(std::move(clock)) {
  load();
}

KeyJournal::~KeyJournal() = default;

void KeyJournal::load() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!platform::fileExists(path_)) {
    // Created with the first key; whether it can be is told now, by the
    // file that a rewrite would write first.
    platform::RegularFile probe;
    loaded_.writable = probe.openForWriting(
        path_ + ".new", platform::NewFileReaders::kServiceOnly);
    probe.close();
    if (loaded_.writable) platform::removeFile(path_ + ".new");
    return;
  }
  loaded_.found = true;
  std::string bytes;
  platform::RegularFile file;
  if (!file.openForReading(path_) || !file.readAll(&bytes)) {
    throw std::runtime_error("Couldn't read the key journal " + path_);
  }
  file.close();
  std::size_t offset = kJournalMagic.size();
  if (bytes.size() < kJournalMagic.size() &&
      kJournalMagic.substr(0, bytes.size()) == bytes) {
    // Cut short while it was being created: no key had been recorded.
    offset = bytes.size();
  } else if (!beginsWith(bytes, kJournalMagic)) {
    throw std::runtime_error("The file " + path_ +
                             " is no key journal: move it away");
  }
  readRecords(bytes, offset);
  for (Entry& entry : entries_) {
    if (entry.state != State::kRunning) continue;
    entry.state = State::kInterrupted;
    ++loaded_.interrupted;
  }
  // Keys beyond the limit (it may have been lowered) are kept all the
  // same: new keys wait until enough of them have expired.
  forgetExpired(clock_());
  loaded_.keys = entries_.size();
  // A failed rewrite is tried again before the next record is written.
  loaded_.rewritten = rewrite();
  loaded_.writable = loaded_.rewritten;
}

// A damaged record is told from a cut tail by the whole records after it.
void KeyJournal::readRecords(const std::string& bytes, std::size_t offset) {
  while (offset < bytes.size()) {
    KeyRecord record;
    if (decodeRecord(bytes, &offset, &record)) {
      apply(record);
      continue;
    }
    std::size_t next = nextWholeRecord(bytes, offset);
    if (next == bytes.size()) break;
    ++loaded_.damagedRecords;
    applyDamaged(keyOfDamagedRecord(bytes, offset, next));
    offset = next;
  }
  loaded_.ignoredBytes = bytes.size() - offset;
}

void KeyJournal::applyDamaged(const std::string& key) {
  if (key.empty()) return;
  auto found = index_.find(key);
  if (found != index_.end()) {
    found->second->state = State::kInterrupted;
    found->second->digest = kUnknownRequest;
    return;
  }
  // Its time is lost with the record: it is kept from now on.
  insert({key, kUnknownRequest, clock_(), State::kInterrupted, nullptr});
}

void KeyJournal::apply(const KeyRecord& record) {
  auto found = index_.find(record.key);
  switch (record.type) {
    case KeyRecordType::kBegun:
      insert({record.key, record.digest, record.firstSeen, State::kRunning,
              nullptr});
      break;
    case KeyRecordType::kInterrupted:
      insert({record.key, record.digest, record.firstSeen, State::kInterrupted,
              nullptr});
      break;
    case KeyRecordType::kCompleted:
      insert({record.key, record.digest, record.firstSeen, State::kEnded,
              std::make_shared<const std::string>(record.result)});
      break;
    case KeyRecordType::kEnded:
      // The end of a key whose beginning was damaged: its request is not
      // known, so it stays one that may have printed.
      if (found != index_.end() && found->second->digest != kUnknownRequest) {
        found->second->state = State::kEnded;
        found->second->result =
            std::make_shared<const std::string>(record.result);
      }
      break;
    case KeyRecordType::kReleased:
      if (found != index_.end()) erase(found->second);
      break;
  }
}

KeyJournal::Entries::iterator KeyJournal::insert(Entry entry) {
  auto found = index_.find(entry.key);
  if (found != index_.end()) erase(found->second);
  auto inserted = entries_.insert(entries_.end(), std::move(entry));
  index_.emplace(inserted->key, inserted);
  return inserted;
}

void KeyJournal::erase(Entries::iterator entry) {
  index_.erase(entry->key);
  entries_.erase(entry);
}

// Times are whole seconds, so a key is kept for at least its retention time
// and less than a second longer.
bool KeyJournal::expired(const Entry& entry, int64_t now) const {
  return entry.state != State::kRunning &&
         now - entry.firstSeen > retentionSeconds_;
}

// Keys are in the order they were first seen, so the expired ones come
// first; a running print keeps its key however long it runs.
void KeyJournal::forgetExpired(int64_t now) {
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    if (entry->state == State::kRunning) {
      ++entry;
      continue;
    }
    if (!expired(*entry, now)) break;
    auto next = std::next(entry);
    erase(entry);
    entry = next;
  }
}

KeyJournal::Claimed KeyJournal::claim(const std::string& key,
                                      const RequestDigest& digest) {
  std::shared_lock<std::shared_mutex> flushing;
  platform::RegularFile* toFlush = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t now = clock_();
    forgetExpired(now);
    auto found = index_.find(key);
    // The clock may have been set back since earlier keys were seen, which
    // leaves an expired key behind one that is not.
    if (found != index_.end() && expired(*found->second, now)) {
      erase(found->second);
      found = index_.end();
    }
    if (found != index_.end()) {
      const Entry& entry = *found->second;
      if (entry.digest == kUnknownRequest) return {Claim::kInterrupted, ""};
      if (entry.digest != digest) return {Claim::kOtherRequest, ""};
      switch (entry.state) {
        case State::kRunning:
          return {Claim::kRunning, ""};
        case State::kEnded:
          return {Claim::kEnded, *entry.result};
        case State::kInterrupted:
          return {Claim::kInterrupted, ""};
      }
    }
    // Every key kept is younger than its retention time, and a retry under
    // it must not print again: none goes to make room.
    if (entries_.size() >= maxKeys_) return {Claim::kFull, ""};
    auto entry = insert({key, digest, now, State::kRunning, nullptr});
    bool needsFlush = false;
    KeyRecord begun{KeyRecordType::kBegun, now, key, digest, ""};
    if (!write(begun, &needsFlush)) {
      erase(entry);
      return {Claim::kNotRecorded, ""};
    }
    if (needsFlush) {
      flushing = std::shared_lock<std::shared_mutex>(fileInUse_);
      toFlush = file_.get();
    }
  }
  // Outside mutex_, so that the calls of other printers go on meanwhile; a
  // flush covers every record written before it, however many threads
  // flush at once. No rewrite closes the file meanwhile.
  if (toFlush != nullptr && !toFlush->flushToDevice()) {
    flushing.unlock();
    release(key);
    return {Claim::kNotRecorded, ""};
  }
  return {Claim::kNew, ""};
}

void KeyJournal::end(const std::string& key, const std::string& result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    std::string kept = keptResult(result);
    found->second->state = State::kEnded;
    found->second->result = std::make_shared<const std::string>(kept);
    // A crash of the system before the next flush loses this record, and
    // the key then reads as interrupted: the safe side.
    bool unflushed = false;
    write({KeyRecordType::kEnded, 0, key, {}, kept}, &unflushed);
  }
  compactIfDue();
}

void KeyJournal::release(const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    erase(found->second);
    bool unflushed = false;
    write({KeyRecordType::kReleased, 0, key, {}, ""}, &unflushed);
  }
  compactIfDue();
}

std::size_t KeyJournal::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

bool KeyJournal::write(const KeyRecord& record, bool* needsFlush) {
  if (file_ == nullptr) {
    if (!rewrite()) return false;
    *needsFlush = false;
    return true;
  }
  std::string bytes = encodeRecord(record);
  // A failed append may have left part of the record, after which nothing
  // more could be read: the whole file is written again instead.
  if (!file_->writeAll(bytes)) {
    if (!rewrite()) return false;
    *needsFlush = false;
    return true;
  }
  ++recordsInFile_;
  if (compacting_) {
    appendedWhileCompacting_ += bytes;
    ++recordsWhileCompacting_;
  }
  *needsFlush = true;
  return true;
}

std::string KeyJournal::journalBytes(const Entries& entries) {
  std::string bytes(kJournalMagic);
  for (const Entry& entry : entries) {
    KeyRecord record{KeyRecordType::kCompleted, entry.firstSeen, entry.key,
                     entry.digest, ""};
    if (entry.state == State::kRunning) record.type = KeyRecordType::kBegun;
    if (entry.state == State::kInterrupted) {
      record.type = KeyRecordType::kInterrupted;
    }
    if (entry.state == State::kEnded) record.result = *entry.result;
    bytes += encodeRecord(record);
  }
  return bytes;
}

bool KeyJournal::writeNewFile(const std::string& bytes,
                              platform::RegularFile* file) {
  std::string newPath = path_ + ".new";
  if (file->openForWriting(newPath, platform::NewFileReaders::kServiceOnly) &&
      file->writeAll(bytes) && file->flushToDevice()) {
    return true;
  }
  file->close();
  platform::removeFile(newPath);
  return false;
}

// The new file is on the device before it takes the journal's place, so
// that a crash leaves the old journal or the new one.
bool KeyJournal::install(platform::RegularFile* file, std::size_t records) {
  std::string newPath = path_ + ".new";
  // Windows cannot replace a file that this process holds open, so the
  // journal is closed first, once no flush uses it.
  // A failure leaves no journal open, and the next write rewrites it from
  // the keys kept.
  std::unique_lock<std::shared_mutex> noFlushes(fileInUse_);
  file_.reset();
  if (!file->close() || !platform::replaceFile(newPath, path_)) {
    platform::removeFile(newPath);
    return false;
  }
  auto appending = std::make_unique<platform::RegularFile>();
  if (!appending->openForAppending(path_,
                                   platform::NewFileReaders::kServiceOnly)) {
    return false;
  }
  file_ = std::move(appending);
  recordsInFile_ = records;
  return true;
}

bool KeyJournal::rewrite() {
  // A compaction running meanwhile copied the keys before the record that
  // failed, so its file would lack that record.
  if (compacting_) compactionStale_ = true;
  {
    // Closed before the new file replaces it, for Windows.
    std::unique_lock<std::shared_mutex> noFlushes(fileInUse_);
    file_.reset();
  }
  platform::RegularFile newFile;
  return writeNewFile(journalBytes(entries_), &newFile) &&
         install(&newFile, entries_.size());
}

void KeyJournal::compactIfDue() {
  Entries kept;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (compacting_ || file_ == nullptr ||
        recordsInFile_ < 2 * entries_.size() + kRewriteSlack) {
      return;
    }
    compacting_ = true;
    kept = entries_;
  }
  platform::RegularFile newFile;
  bool written = writeNewFile(journalBytes(kept), &newFile);
  std::lock_guard<std::mutex> lock(mutex_);
  compacting_ = false;
  bool stale = compactionStale_;
  compactionStale_ = false;
  std::string appended = std::move(appendedWhileCompacting_);
  std::size_t records = kept.size() + recordsWhileCompacting_;
  appendedWhileCompacting_.clear();
  recordsWhileCompacting_ = 0;
  // The records appended meanwhile are on the device in the old file, or
  // will be once the flushes still running end: the new one needs them
  // there too before it replaces the old.
  if (!written) return;
  if (stale || file_ == nullptr || !newFile.writeAll(appended) ||
      !newFile.flushToDevice()) {
    newFile.close();
    platform::removeFile(path_ + ".new");
    return;
  }
  install(&newFile, records);
}

}  // namespace exchange
