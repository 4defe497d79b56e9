#include "exchange/key_journal.h"

#include <chrono>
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
  if (!platform::fileExists(path_)) return;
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
  for (KeyRecord record; decodeRecord(bytes, &offset, &record);) {
    apply(record);
  }
  loaded_.ignoredBytes = bytes.size() - offset;
  for (Entry& entry : entries_) {
    if (entry.state != State::kRunning) continue;
    entry.state = State::kInterrupted;
    ++loaded_.interrupted;
  }
  forgetExpired(clock_());
  forgetOverLimit();
  loaded_.keys = entries_.size();
  // A failed rewrite is tried again before the next record is written.
  loaded_.rewritten = rewrite();
}

void KeyJournal::apply(const KeyRecord& record) {
  auto found = index_.find(record.key);
  switch (record.type) {
    case KeyRecordType::kBegun:
      insert(
          {record.key, record.digest, record.firstSeen, State::kRunning, ""});
      break;
    case KeyRecordType::kInterrupted:
      insert({record.key, record.digest, record.firstSeen, State::kInterrupted,
              ""});
      break;
    case KeyRecordType::kCompleted:
      insert({record.key, record.digest, record.firstSeen, State::kEnded,
              record.result});
      break;
    case KeyRecordType::kEnded:
      if (found != index_.end()) {
        found->second->state = State::kEnded;
        found->second->result = record.result;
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

std::vector<std::string> KeyJournal::forgetOverLimit() {
  std::vector<std::string> forgotten;
  auto entry = entries_.begin();
  while (entries_.size() > maxKeys_ && entry != entries_.end()) {
    auto next = std::next(entry);
    if (entry->state != State::kRunning) {
      forgotten.push_back(entry->key);
      erase(entry);
    }
    entry = next;
  }
  return forgotten;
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
      if (entry.digest != digest) return {Claim::kOtherRequest, ""};
      switch (entry.state) {
        case State::kRunning:
          return {Claim::kRunning, ""};
        case State::kEnded:
          return {Claim::kEnded, entry.result};
        case State::kInterrupted:
          return {Claim::kInterrupted, ""};
      }
    }
    auto entry = insert({key, digest, now, State::kRunning, ""});
    bool needsFlush = false;
    // Which keys went depends on which prints ran at the time, which a later
    // reading of the journal cannot know: so it is written down. The flush
    // of the new key below puts these records on the device too.
    for (const std::string& forgotten : forgetOverLimit()) {
      write({KeyRecordType::kReleased, 0, forgotten, {}, ""}, &needsFlush);
    }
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
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = index_.find(key);
  if (found == index_.end()) return;
  found->second->state = State::kEnded;
  found->second->result = result;
  // A crash of the system before the next flush loses this record, and the
  // key then reads as interrupted: the safe side.
  bool unflushed = false;
  write({KeyRecordType::kEnded, 0, key, {}, result}, &unflushed);
}

void KeyJournal::release(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = index_.find(key);
  if (found == index_.end()) return;
  erase(found->second);
  bool unflushed = false;
  write({KeyRecordType::kReleased, 0, key, {}, ""}, &unflushed);
}

std::size_t KeyJournal::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

bool KeyJournal::write(const KeyRecord& record, bool* needsFlush) {
  if (file_ == nullptr ||
      recordsInFile_ >= 2 * entries_.size() + kRewriteSlack) {
    if (!rewrite()) return false;
    *needsFlush = false;
    return true;
  }
  // A failed append may have left part of the record, after which nothing
  // more could be read: the whole file is written again instead.
  if (!file_->writeAll(encodeRecord(record))) {
    if (!rewrite()) return false;
    *needsFlush = false;
    return true;
  }
  ++recordsInFile_;
  *needsFlush = true;
  return true;
}

// Writes every key kept to a new file, puts it on the device and then in
// the journal's place, so that a crash leaves the old journal or the new
// one.
bool KeyJournal::rewrite() {
  // Windows cannot replace a file that this process holds open, so the
  // journal is closed first, once no flush uses it.
  std::unique_lock<std::shared_mutex> noFlushes(fileInUse_);
  file_.reset();
  std::string bytes(kJournalMagic);
  for (const Entry& entry : entries_) {
    KeyRecord record{KeyRecordType::kCompleted, entry.firstSeen, entry.key,
                     entry.digest, entry.result};
    if (entry.state == State::kRunning) record.type = KeyRecordType::kBegun;
    if (entry.state == State::kInterrupted) {
      record.type = KeyRecordType::kInterrupted;
    }
    bytes += encodeRecord(record);
  }
  std::string newPath = path_ + ".new";
  platform::RegularFile newFile;
  bool written = newFile.openForWriting(newPath) && newFile.writeAll(bytes) &&
                 newFile.flushToDevice();
  written = newFile.close() && written;
  if (!written || !platform::replaceFile(newPath, path_)) {
    platform::removeFile(newPath);
    return false;
  }
  auto file = std::make_unique<platform::RegularFile>();
  if (!file->openForAppending(path_)) return false;
  file_ = std::move(file);
  recordsInFile_ = entries_.size();
  return true;
}

}  // namespace exchange
