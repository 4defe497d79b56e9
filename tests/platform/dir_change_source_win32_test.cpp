#include <gtest/gtest.h>

#include <string>

#include "platform/dir_change_source.h"
#include "platform/directory.h"
#include "tests/platform/change_source_helpers.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::ChangeBatch;
using platform::DirChangeSource;

// Changes made while no read is outstanding wait for the next one; more than
// its buffer holds are dropped and the read delivers nothing.
TEST(DirChangeSourceWin32Test, ChangesBeyondOneReadAreABatchWithoutRecords) {
  TempDir dir;
  int error = 0;
  platform::DirHandle handle = platform::openDirectory(dir.path(), &error);
  ASSERT_TRUE(handle.valid());
  auto source = DirChangeSource::open(handle, nullptr, &error);
  ASSERT_NE(source, nullptr) << "error " << error;

  // The first change completes the outstanding read; the next read starts
  // only when that batch is taken, so all of these wait for it.
  const std::string longName(200, 'n');
  for (int file = 0; file < 64; ++file) {
    writeFile(dir.file(longName + std::to_string(file)), "");
  }

  bool overflowSeen = false;
  for (int batches = 0; batches < 64 && !overflowSeen; ++batches) {
    ChangeBatch batch = nextBatch(*source);
    ASSERT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
    overflowSeen = batch.records.empty();
  }
  EXPECT_TRUE(overflowSeen);

  // The source goes on after the lost changes.
  writeFile(dir.file("after"), "");
  EXPECT_EQ(firstNameOfNextBatch(*source), "after");

  source.reset();
  platform::closeDirectory(handle);
}

}  // namespace
}  // namespace testing_support
