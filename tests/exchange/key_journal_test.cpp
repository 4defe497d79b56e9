#include "exchange/key_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "exchange/key_records.h"
#include "tests/support/temp_dir.h"

namespace exchange {
namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using Claim = KeyJournal::Claim;

RequestDigest digestOf(char c) {
  RequestDigest digest;
  digest.fill(static_cast<unsigned char>(c));
  return digest;
}

KeyRecord record(KeyRecordType type, const std::string& key,
                 const std::string& result = "", int64_t firstSeen = 0) {
  return {type, firstSeen, key, digestOf('a'), result};
}

TEST(KeyRecordsTest, RecordsDecodeAsTheyWereWritten) {
  const KeyRecord records[] = {
      {KeyRecordType::kBegun, 1766102400, "k1", digestOf('x'), ""},
      {KeyRecordType::kEnded, 0, "k1", {}, "OK 1\\nline\r\x1A\0end"},
      {KeyRecordType::kCompleted, -5, std::string(255, 'z'), digestOf('y'),
       std::string(100000, 'r')},
      {KeyRecordType::kReleased, 0, "", {}, ""},
  };
  std::string bytes;
  for (const KeyRecord& written : records) bytes += encodeRecord(written);
  std::size_t offset = 0;
  for (const KeyRecord& written : records) {
    KeyRecord read;
    ASSERT_TRUE(decodeRecord(bytes, &offset, &read)) << written.key;
    EXPECT_EQ(read.type, written.type);
    EXPECT_EQ(read.firstSeen, written.firstSeen);
    EXPECT_EQ(read.key, written.key);
    EXPECT_EQ(read.digest, written.digest);
    EXPECT_EQ(read.result, written.result);
  }
  EXPECT_EQ(offset, bytes.size());
}

// Whatever a crash leaves of the last record, or a damaged byte anywhere in
// it, stops the reading at its start.
TEST(KeyRecordsTest, ACutOrDamagedRecordIsNotRead) {
  const std::string whole =
      encodeRecord(record(KeyRecordType::kEnded, "key", "OK"));
  for (std::size_t length = 0; length < whole.size(); ++length) {
    std::size_t offset = 0;
    KeyRecord read;
    EXPECT_FALSE(decodeRecord(whole.substr(0, length), &offset, &read))
        << length;
    EXPECT_EQ(offset, 0u);
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    std::size_t offset = 0;
    KeyRecord read;
    EXPECT_FALSE(decodeRecord(damaged, &offset, &read)) << at;
  }
}

// Limits that the tests of one of them leave out of the way.
constexpr int64_t kDay = 24 * 60 * 60;
constexpr std::size_t kManyKeys = 100000;

class KeyJournalTest : public ::testing::Test {
 protected:
  KeyJournal open(int64_t retentionSeconds = kDay,
                  std::size_t maxKeys = kManyKeys) {
    return KeyJournal(path_, retentionSeconds, maxKeys,
                      [this] { return now_; });
  }

  TempDir dir_;
  const std::string path_ = dir_.file("Varnolt.keys");
  int64_t now_ = 1766102400;
};

TEST_F(KeyJournalTest, AKeyAnswersWithItsFirstOutcome) {
  KeyJournal journal = open();
  EXPECT_EQ(journal.claim("k", digestOf('a')).claim, Claim::kNew);
  EXPECT_EQ(journal.claim("k", digestOf('a')).claim, Claim::kRunning);
  EXPECT_EQ(journal.claim("k", digestOf('b')).claim, Claim::kOtherRequest);
  journal.end("k", "OK 1");
  KeyJournal::Claimed again = journal.claim("k", digestOf('a'));
  EXPECT_EQ(again.claim, Claim::kEnded);
  EXPECT_EQ(again.result, "OK 1");
  EXPECT_EQ(journal.claim("k", digestOf('b')).claim, Claim::kOtherRequest);
  EXPECT_EQ(journal.claim("other", digestOf('a')).claim, Claim::kNew);
}

TEST_F(KeyJournalTest, AReleasedKeyPrintsAgain) {
  KeyJournal journal = open();
  ASSERT_EQ(journal.claim("k", digestOf('a')).claim, Claim::kNew);
  journal.release("k");
  EXPECT_EQ(journal.claim("k", digestOf('b')).claim, Claim::kNew);
}

TEST_F(KeyJournalTest, KeysHoldAcrossReopening) {
  {
    KeyJournal journal = open();
    journal.claim("ended", digestOf('a'));
    journal.end("ended", "OK 1\\nreceipt");
    journal.claim("running", digestOf('a'));
    journal.claim("released", digestOf('a'));
    journal.release("released");
  }
  KeyJournal journal = open();
  EXPECT_EQ(journal.loaded().keys, 2u);
  EXPECT_EQ(journal.loaded().interrupted, 1u);
  EXPECT_EQ(journal.loaded().ignoredBytes, 0u);
  EXPECT_EQ(journal.claim("ended", digestOf('a')).result, "OK 1\\nreceipt");
  EXPECT_EQ(journal.claim("running", digestOf('a')).claim, Claim::kInterrupted);
  EXPECT_EQ(journal.claim("released", digestOf('a')).claim, Claim::kNew);
}

// A crash while a record was being appended leaves its first bytes: the
// journal opens with every whole record before them, and the rewrite at
// opening removes the rest.
TEST_F(KeyJournalTest, ATornLastRecordIsIgnored) {
  std::string whole =
      std::string(kJournalMagic) +
      encodeRecord(record(KeyRecordType::kBegun, "first", "", now_)) +
      encodeRecord(record(KeyRecordType::kEnded, "first", "OK 1"));
  std::string next =
      encodeRecord(record(KeyRecordType::kBegun, "second", "", now_));
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, next.size() - 1}) {
    SCOPED_TRACE(cut);
    writeFile(path_, whole + next.substr(0, cut));
    KeyJournal journal = open();
    EXPECT_EQ(journal.loaded().ignoredBytes, cut);
    EXPECT_TRUE(journal.loaded().rewritten);
    EXPECT_EQ(journal.claim("first", digestOf('a')).result, "OK 1");
    EXPECT_EQ(journal.claim("second", digestOf('a')).claim, Claim::kNew);
  }
  // Cut while the file was being created.
  writeFile(path_, std::string(kJournalMagic.substr(0, 5)));
  EXPECT_EQ(open().size(), 0u);
}

TEST_F(KeyJournalTest, AFileThatIsNoJournalStopsTheOpening) {
  writeFile(path_, "<configuration/>");
  EXPECT_THROW(open(), std::runtime_error);
  EXPECT_EQ(readFile(path_), "<configuration/>");
}

TEST_F(KeyJournalTest, KeysAreForgottenAfterTheRetentionTime) {
  constexpr int64_t kRetention = 60;
  {
    KeyJournal journal = open(kRetention);
    journal.claim("old", digestOf('a'));
    journal.end("old", "OK old");
    now_ += 30;
    journal.claim("young", digestOf('a'));
    journal.end("young", "OK young");
    journal.claim("slow", digestOf('a'));  // still running
    now_ += 30;
    EXPECT_EQ(journal.claim("old", digestOf('b')).claim, Claim::kOtherRequest);
    now_ += 1;
    EXPECT_EQ(journal.claim("old", digestOf('b')).claim, Claim::kNew);
    EXPECT_EQ(journal.claim("young", digestOf('a')).result, "OK young");
    now_ += 40;
    // A print outlives the retention time of its key while it runs.
    EXPECT_EQ(journal.claim("slow", digestOf('a')).claim, Claim::kRunning);
    journal.end("old", "OK old again");
  }
  // "old" was seen again 60 s ago, the others 91 s ago.
  now_ += 20;
  KeyJournal journal = open(kRetention);
  EXPECT_EQ(journal.loaded().keys, 1u);
  EXPECT_EQ(journal.claim("old", digestOf('b')).result, "OK old again");
  EXPECT_EQ(journal.claim("young", digestOf('b')).claim, Claim::kNew);
  EXPECT_EQ(journal.claim("slow", digestOf('b')).claim, Claim::kNew);
}

// Every key kept is younger than its retention time, so none is forgotten
// to make room; a released key takes none.
TEST_F(KeyJournalTest, NewKeysAreRefusedAtTheLimit) {
  {
    KeyJournal journal = open(kDay, 3);
    EXPECT_EQ(journal.claim("running", digestOf('a')).claim, Claim::kNew);
    for (const char* key : {"k1", "k2"}) {
      journal.claim(key, digestOf('a'));
      journal.end(key, key);
    }
    for (int flood = 0; flood < 10; ++flood) {
      EXPECT_EQ(journal.claim("k3", digestOf('a')).claim, Claim::kFull);
    }
    journal.release("running");
    EXPECT_EQ(journal.claim("k3", digestOf('a')).claim, Claim::kNew);
    journal.end("k3", "k3");
    EXPECT_EQ(journal.claim("k4", digestOf('a')).claim, Claim::kFull);
    EXPECT_EQ(journal.claim("k1", digestOf('a')).result, "k1");
  }
  // A lowered limit forgets no key either.
  KeyJournal journal = open(kDay, 1);
  EXPECT_EQ(journal.loaded().keys, 3u);
  EXPECT_EQ(journal.claim("k4", digestOf('a')).claim, Claim::kFull);
  EXPECT_EQ(journal.claim("k2", digestOf('a')).result, "k2");
}

// A result up to the bound is kept whole; a longer one as a text that says
// the receipt printed, so that a record of it is never too long to read.
TEST_F(KeyJournalTest, AResultOverTheBoundIsKeptAsItsLengthAndDigest) {
  const std::string whole(kMaxKeptResult, 'w');
  const std::string tooLong(kMaxKeptResult + 1, 'l');
  {
    KeyJournal journal = open();
    journal.claim("whole", digestOf('a'));
    journal.end("whole", whole);
    journal.claim("long", digestOf('a'));
    journal.end("long", tooLong);
  }
  KeyJournal journal = open();
  EXPECT_EQ(journal.claim("whole", digestOf('a')).result, whole);
  std::string kept = journal.claim("long", digestOf('a')).result;
  EXPECT_EQ(kept, keptResult(tooLong));
  EXPECT_EQ(kept.rfind("PRINTED: the receipt printed; its reply of 65537 "
                       "bytes was too long to keep (SHA-256 ",
                       0),
            0u)
      << kept;
  EXPECT_LT(std::filesystem::file_size(path_), 2 * kMaxKeptResult);
}

// A damaged byte anywhere in a record in the middle of the journal loses
// that record only: the keys after it are read, and the damaged record's
// key, where it can still be read, answers that it may have printed.
TEST_F(KeyJournalTest, ADamagedRecordMidFileIsSkipped) {
  {
    KeyJournal journal = open();
    for (const char* key : {"first", "middle", "last"}) {
      journal.claim(key, digestOf('a'));
      journal.end(key, std::string("OK ") + key);
    }
  }
  // Reopening rewrote the file: one record for each key.
  open();
  const std::string bytes = readFile(path_);
  const std::size_t middle =
      kJournalMagic.size() +
      encodeRecord(record(KeyRecordType::kCompleted, "first", "OK first"))
          .size();
  const std::size_t middleSize =
      encodeRecord(record(KeyRecordType::kCompleted, "middle", "OK middle"))
          .size();
  const std::size_t keyAt = middle + 4 + 1 + 8 + 2;
  for (std::size_t at = middle; at < middle + middleSize; ++at) {
    SCOPED_TRACE(at - middle);
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    writeFile(path_, damaged);
    KeyJournal journal = open();
    EXPECT_EQ(journal.loaded().damagedRecords, 1u);
    EXPECT_EQ(journal.loaded().ignoredBytes, 0u);
    EXPECT_EQ(journal.claim("first", digestOf('a')).result, "OK first");
    EXPECT_EQ(journal.claim("last", digestOf('a')).result, "OK last");
    bool keyReadable = at < middle + 4 + 1 + 8 || at >= keyAt + 6;
    if (keyReadable) {
      EXPECT_EQ(journal.claim("middle", digestOf('z')).claim,
                Claim::kInterrupted);
    }
  }
  // The damaged key is rewritten as one that may have printed.
  std::string damaged = bytes;
  damaged[middle + middleSize - 9] ^= 0x01;
  writeFile(path_, damaged);
  open();
  KeyJournal journal = open();
  EXPECT_EQ(journal.loaded().damagedRecords, 0u);
  EXPECT_EQ(journal.loaded().keys, 3u);
  EXPECT_EQ(journal.claim("middle", digestOf('a')).claim, Claim::kInterrupted);
}

// Each print appends two records, and keys come and go, so without rewrites
// the file would grow for ever.
TEST(KeyJournalFileTest, TheFileStaysBoundedByTheKeysKept) {
  // In memory where the system has it: the test is about sizes, and a
  // flush to a disk for each of thousands of keys would take long.
  TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const std::string path = dir.file("Varnolt.keys");
  int64_t now = 1766102400;
  auto clock = [&now] { return now; };
  KeyJournal journal(path, 99, kManyKeys, clock);
  std::uintmax_t largest = 0;
  for (int print = 0; print < 4000; ++print, ++now) {
    std::string key = "key-" + std::to_string(print);
    journal.claim(key, digestOf('a'));
    journal.end(key, "OK " + std::to_string(print));
    // A call that printed nothing.
    journal.claim("gone-" + std::to_string(print), digestOf('a'));
    journal.release("gone-" + std::to_string(print));
    largest = std::max(largest, std::filesystem::file_size(path));
  }
  --now;
  std::size_t recordSize =
      encodeRecord(record(KeyRecordType::kCompleted, "gone-4999", "OK 4999"))
          .size();
  // The 100 keys of the retention time, twice, and the slack of the
  // rewrite, as records that are no larger than one that holds a whole key.
  EXPECT_LT(largest, (2 * 100 + 1000 + 1) * recordSize);
  EXPECT_EQ(journal.claim("key-3999", digestOf('a')).result, "OK 3999");
  EXPECT_EQ(KeyJournal(path, 99, kManyKeys, clock).loaded().keys, 100u);
}

// Calls of several printers at once: every key is claimed by one of them
// only, while the flushes of some overlap the appends and rewrites of
// others.
TEST(KeyJournalFileTest, ConcurrentCallsEachClaimAKeyOnce) {
  TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  KeyJournal journal(dir.file("Varnolt.keys"), kDay, kManyKeys);
  constexpr int kThreads = 8;
  constexpr int kKeys = 300;
  std::atomic<int> firstClaims{0};
  std::atomic<int> otherOutcomes{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int print = 0; print < kKeys; ++print) {
        // Every thread tries the shared keys; each also has keys of its own,
        // half of which print nothing and are released.
        std::string shared = "shared-" + std::to_string(print);
        std::string own = std::to_string(thread) + "-" + std::to_string(print);
        for (const std::string& key : {shared, own}) {
          KeyJournal::Claimed claimed = journal.claim(key, digestOf('a'));
          if (claimed.claim != Claim::kNew) {
            if (key != shared) ++otherOutcomes;
            continue;
          }
          if (key == shared) ++firstClaims;
          if (key != shared && print % 2 == 1) {
            journal.release(key);
          } else {
            journal.end(key, key);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(otherOutcomes.load(), 0);
  EXPECT_EQ(firstClaims.load(), kKeys);
  EXPECT_EQ(journal.size(), kKeys + kThreads * kKeys / 2u);
  KeyJournal reopened(dir.file("Varnolt.keys"), kDay, kManyKeys);
  EXPECT_EQ(reopened.loaded().keys, journal.size());
  EXPECT_EQ(reopened.loaded().interrupted, 0u);
  EXPECT_EQ(reopened.claim("7-298", digestOf('a')).result, "7-298");
  EXPECT_EQ(reopened.claim("7-299", digestOf('b')).claim, Claim::kNew);
}

}  // namespace
}  // namespace exchange
