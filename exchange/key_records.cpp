#include "exchange/key_records.h"

#include <openssl/sha.h>

#include <cstdio>
#include <cstring>

namespace exchange {
namespace {

// A payload larger than this is no record of ours but damage. Results are
// kept up to kMaxKeptResult; larger payloads come from journals written
// before that bound, and are still read.
constexpr uint32_t kMaxPayload = 64u << 20;
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kCheckBytes = 8;
// Type, first seen, key length, digest and result length.
constexpr std::size_t kFixedPayload = 1 + 8 + 2 + 32 + 4;

void putNumber(std::string* bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

uint64_t takeNumber(std::string_view bytes, std::size_t* at, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[*at + i]))
             << (8 * i);
  }
  *at += width;
  return value;
}

// The first bytes of the SHA-256 digest of a record's length and payload.
std::string checkOf(std::string_view lengthAndPayload) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(lengthAndPayload.data()),
         lengthAndPayload.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), kCheckBytes);
}

bool isKnownType(unsigned char type) {
  switch (static_cast<KeyRecordType>(type)) {
    case KeyRecordType::kBegun:
    case KeyRecordType::kEnded:
    case KeyRecordType::kReleased:
    case KeyRecordType::kInterrupted:
    case KeyRecordType::kCompleted:
      return true;
  }
  return false;
}

}  // namespace

RequestDigest requestDigest(const std::string& receipt, int32_t printer) {
  std::string request = std::to_string(printer) + '\n' + receipt;
  RequestDigest digest;
  SHA256(reinterpret_cast<const unsigned char*>(request.data()), request.size(),
         digest.data());
  return digest;
}

std::string encodeRecord(const KeyRecord& record) {
  std::string bytes;
  bytes.reserve(kLengthBytes + kFixedPayload + record.key.size() +
                record.result.size() + kCheckBytes);
  putNumber(&bytes, kFixedPayload + record.key.size() + record.result.size(),
            4);
  bytes.push_back(static_cast<char>(record.type));
  putNumber(&bytes, static_cast<uint64_t>(record.firstSeen), 8);
  putNumber(&bytes, record.key.size(), 2);
  bytes += record.key;
  bytes.append(reinterpret_cast<const char*>(record.digest.data()),
               record.digest.size());
  putNumber(&bytes, record.result.size(), 4);
  bytes += record.result;
  bytes += checkOf(bytes);
  return bytes;
}

bool decodeRecord(std::string_view bytes, std::size_t* offset,
                  KeyRecord* record) {
  std::size_t left = bytes.size() - *offset;
  if (left < kLengthBytes + kCheckBytes) return false;
  std::size_t at = *offset;
  uint64_t length = takeNumber(bytes, &at, 4);
  if (length < kFixedPayload || length > kMaxPayload ||
      length > left - kLengthBytes - kCheckBytes) {
    return false;
  }
  std::string_view framed = bytes.substr(*offset, kLengthBytes + length);
  if (checkOf(framed) != bytes.substr(*offset + framed.size(), kCheckBytes)) {
    return false;
  }
  auto type = static_cast<unsigned char>(bytes[at++]);
  if (!isKnownType(type)) return false;
  KeyRecord decoded;
  decoded.type = static_cast<KeyRecordType>(type);
  decoded.firstSeen = static_cast<int64_t>(takeNumber(bytes, &at, 8));
  std::size_t keyLength = takeNumber(bytes, &at, 2);
  if (kFixedPayload + keyLength > length) return false;
  decoded.key = std::string(bytes.substr(at, keyLength));
  at += keyLength;
  std::memcpy(decoded.digest.data(), bytes.data() + at, decoded.digest.size());
  at += decoded.digest.size();
  std::size_t resultLength = takeNumber(bytes, &at, 4);
  if (kFixedPayload + keyLength + resultLength != length) return false;
  decoded.result = std::string(bytes.substr(at, resultLength));
  *record = std::move(decoded);
  *offset += framed.size() + kCheckBytes;
  return true;
}

std::size_t nextWholeRecord(std::string_view bytes, std::size_t damaged) {
  for (std::size_t offset = damaged + 1; offset < bytes.size(); ++offset) {
    std::size_t at = offset;
    KeyRecord record;
    if (decodeRecord(bytes, &at, &record)) return offset;
  }
  return bytes.size();
}

std::string keyOfDamagedRecord(std::string_view bytes, std::size_t offset,
                               std::size_t end) {
  std::size_t keyAt = offset + kLengthBytes + 1 + 8 + 2;
  if (end > bytes.size() || keyAt > end) return "";
  std::size_t at = offset;
  uint64_t length = takeNumber(bytes, &at, 4);
  at += 1 + 8;
  std::size_t keyLength = takeNumber(bytes, &at, 2);
  if (length < kFixedPayload + keyLength || keyLength > end - keyAt) return "";
  return std::string(bytes.substr(keyAt, keyLength));
}

std::string keptResult(const std::string& result) {
  if (result.size() <= kMaxKeptResult) return result;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(result.data()), result.size(),
         digest);
  std::string hex;
  for (unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return "PRINTED: the receipt printed; its reply of " +
         std::to_string(result.size()) +
         " bytes was too long to keep (SHA-256 " + hex + ")";
}

}  // namespace exchange
