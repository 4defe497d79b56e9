// The key journal's reading on arbitrary file contents: whatever the file
// holds, opening it either refuses it with a message or keeps what it read,
// and the journal it rewrote reads back whole, with no damage and every key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "config/config_loader.h"
#include "exchange/key_journal.h"
#include "fuzz/scratch_directory.h"
#include "platform/regular_file.h"

namespace {

// A fixed time, so that the keys an input keeps do not depend on when it
// runs, nor differ between the two openings.
int64_t fixedClock() { return 1766102400; }

// Few keys, so that an input can reach the limit.
constexpr std::size_t kMaxKeys = 1000;

void writeJournal(const std::string& path, const uint8_t* data,
                  std::size_t size) {
  platform::RegularFile file;
  if (!file.openForWriting(path) ||
      !file.writeAll(std::string(reinterpret_cast<const char*>(data), size)) ||
      !file.close()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path =
      fuzzing::scratchDirectory() + "/" + config::kKeyJournalFileName;
  writeJournal(path, data, size);
  // The service's default retention time.
  const int64_t retentionSeconds =
      config::defaultListenerSettings().keys.retentionSeconds;
  std::size_t keys = 0;
  try {
    exchange::KeyJournal journal(path, retentionSeconds, kMaxKeys, fixedClock);
    if (!journal.loaded().rewritten) std::abort();
    exchange::RequestDigest digest{};
    digest.fill(0xAB);
    if (journal.claim("fuzz", digest).claim ==
        exchange::KeyJournal::Claim::kNew) {
      journal.end("fuzz", "OK");
    }
    keys = journal.size();
  } catch (const std::runtime_error&) {
    return 0;
  }
  exchange::KeyJournal reread(path, retentionSeconds, kMaxKeys, fixedClock);
  const exchange::JournalLoad& loaded = reread.loaded();
  if (loaded.keys != keys || loaded.damagedRecords != 0 ||
      loaded.ignoredBytes != 0 || loaded.interrupted != 0) {
    std::abort();
  }
  return 0;
}
