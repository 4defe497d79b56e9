// Bounded waits on a directory change source for tests: a batch that does
// not come fails the test instead of hanging it.
#ifndef TESTS_PLATFORM_CHANGE_SOURCE_HELPERS_H_
#define TESTS_PLATFORM_CHANGE_SOURCE_HELPERS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/dir_change_source.h"
#include "platform/directory.h"

namespace testing_support {

// A directory opened for a test and closed after the source that uses it,
// which is declared after it. A failed open fails the test.
class OpenedDirectory final {
 public:
  explicit OpenedDirectory(const std::string& path);
  ~OpenedDirectory();
  OpenedDirectory(const OpenedDirectory&) = delete;
  OpenedDirectory& operator=(const OpenedDirectory&) = delete;

  platform::DirHandle handle() const { return handle_; }

 private:
  platform::DirHandle handle_;
};

// A source on `directory` with `key`; null, and the test failed, when the
// system refuses.
std::unique_ptr<platform::DirChangeSource> openSource(
    const OpenedDirectory& directory, void* key);

// The next batch. When none comes within 10 s the test fails, the stop order
// is posted to release the wait, and the stop batch is returned.
platform::ChangeBatch nextBatch(platform::DirChangeSource& source);

// The name in the first record of the next batch; "<stop>", "<failed>" or
// "<no records>" when the batch has none.
std::string firstNameOfNextBatch(platform::DirChangeSource& source);

// True when a batch without records, the sign of lost changes, comes within
// the next `maxBatches` batches. A batch other than changes fails the test.
bool overflowArrives(platform::DirChangeSource& source, int maxBatches);

// Records of successive batches, each run of identical records (the system
// may merge or repeat them) kept once, until `last` has arrived or a batch
// other than changes comes.
std::vector<platform::ChangeRecord> recordsUntil(
    platform::DirChangeSource& source, const platform::ChangeRecord& last);

// "kAdded a; " and so on, one entry per record: compared as text, records
// show in failure messages.
std::string describe(const std::vector<platform::ChangeRecord>& records);

}  // namespace testing_support

#endif  // TESTS_PLATFORM_CHANGE_SOURCE_HELPERS_H_
