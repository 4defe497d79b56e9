// The records of the key journal (key_journal.h) as bytes on disk. A journal
// file is kJournalMagic followed by records, each its payload's length, the
// payload and a check of both, so that a record cut short by a crash, or
// damaged, is told apart from a whole one; and the digest of a request that
// a record holds. Pure functions: any thread.
#ifndef EXCHANGE_KEY_RECORDS_H_
#define EXCHANGE_KEY_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace exchange {

// The SHA-256 digest of a print request, which tells a retry of the same
// request from another request under the same key.
using RequestDigest = std::array<unsigned char, 32>;

// The digest of the request to print `receipt` on `printer`: of the printer
// and the receipt, which no other request has both of. Never fails.
RequestDigest requestDigest(const std::string& receipt, int32_t printer);

// What a record says about its key.
enum class KeyRecordType : unsigned char {
  kBegun = 'B',        // a print with this key started
  kEnded = 'E',        // the print with this key ended with `result`
  kReleased = 'R',     // the print with this key wrote nothing: forget it
  kInterrupted = 'I',  // the process ended while the print ran
  kCompleted = 'C',    // a print that ended, written whole by a rewrite
};

struct KeyRecord {
  KeyRecordType type = KeyRecordType::kBegun;
  // When the key was first seen, in seconds since 1970 (kBegun,
  // kInterrupted, kCompleted); 0 otherwise.
  int64_t firstSeen = 0;
  std::string key;
  RequestDigest digest{};  // kBegun, kInterrupted, kCompleted
  std::string result;      // kEnded, kCompleted
};

// The digest of a key whose request is not known: its record was damaged.
// No print request has it (it would take a SHA-256 of all zero bits), so
// such a key answers every request as one that may have printed.
constexpr RequestDigest kUnknownRequest{};

// The first bytes of every journal file.
constexpr std::string_view kJournalMagic = "VarnoltKeys1\n";

// The longest key a record holds.
constexpr std::size_t kMaxRecordKey = 0xFFFF;

// The bytes of `record`. REQUIRES: record.key is at most kMaxRecordKey
// bytes long.
std::string encodeRecord(const KeyRecord& record);

// Decodes the record that starts at byte *offset of `bytes` into *record
// and moves *offset past it. Returns false, with both left alone, at the end
// of `bytes` and at a record that is cut short, fails its check or makes no
// sense.
bool decodeRecord(std::string_view bytes, std::size_t* offset,
                  KeyRecord* record);

// The offset of the first whole record of `bytes` after the damaged one at
// `damaged`, or bytes.size() when no whole record follows it.
std::size_t nextWholeRecord(std::string_view bytes, std::size_t damaged);

// The key that the damaged record at `offset` names, when its framing and
// key length still fit the bytes up to `end` (its key may be damaged too);
// empty when they do not.
std::string keyOfDamagedRecord(std::string_view bytes, std::size_t offset,
                               std::size_t end);

// The longest result a record keeps whole.
constexpr std::size_t kMaxKeptResult = 64 * 1024;

// `result` as the journal keeps it: whole up to kMaxKeptResult bytes, else a
// text that says the receipt printed, with the reply's length and SHA-256
// digest, so that no record grows with the driver's replies.
std::string keptResult(const std::string& result);

}  // namespace exchange

#endif  // EXCHANGE_KEY_RECORDS_H_
