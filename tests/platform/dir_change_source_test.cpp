#include "platform/dir_change_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>

#include "tests/platform/change_source_helpers.h"
#include "tests/platform/under_wine.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::ChangeAction;
using platform::ChangeBatch;
using platform::ChangeRecord;
using platform::DirChangeSource;

// A source on a directory of the test's own, opened with `key_`.
class DirChangeSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opened_ = std::make_unique<OpenedDirectory>(dir_.path());
    source_ = openSource(*opened_, &key_);
    ASSERT_NE(source_, nullptr);
  }

  TempDir dir_;
  int key_ = 0;
  std::unique_ptr<OpenedDirectory> opened_;
  std::unique_ptr<DirChangeSource> source_;  // goes before opened_ closes
};

TEST_F(DirChangeSourceTest, FileChangesGiveTheirActionsAndNames) {
  writeFile(dir_.file("a.001"), "receipt");
  ASSERT_EQ(std::rename(dir_.file("a.001").c_str(), dir_.file("b.001").c_str()),
            0);
  ASSERT_EQ(std::remove(dir_.file("b.001").c_str()), 0);

  std::vector<ChangeRecord> expected = {
      {ChangeAction::kAdded, "a.001"},
      {ChangeAction::kModified, "a.001"},
      {ChangeAction::kRenamedOldName, "a.001"},
      {ChangeAction::kRenamedNewName, "b.001"},
      {ChangeAction::kRemoved, "b.001"},
  };
  std::vector<ChangeRecord> records = recordsUntil(*source_, expected.back());
  // Only Linux tells of the close after writing, which its own tests show.
  records.erase(std::remove_if(records.begin(), records.end(),
                               [](const ChangeRecord& record) {
                                 return record.action ==
                                        ChangeAction::kWriteClosed;
                               }),
                records.end());
  EXPECT_EQ(describe(records), describe(expected));
}

TEST_F(DirChangeSourceTest, BatchesCarryTheKeyTheSourceWasOpenedWith) {
  writeFile(dir_.file("ZADUVUZ.001"), "");

  ChangeBatch batch = nextBatch(*source_);
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
  EXPECT_EQ(batch.key, &key_);
}

TEST_F(DirChangeSourceTest, SubdirectoriesAndTheirContentsAreNotReported) {
  std::filesystem::create_directory(dir_.file("sub"));
  writeFile(dir_.file("sub/inner.001"), "x");
  std::filesystem::remove_all(dir_.file("sub"));
  writeFile(dir_.file("marker"), "");

  ChangeRecord marker{ChangeAction::kAdded, "marker"};
  EXPECT_EQ(describe(recordsUntil(*source_, marker)), describe({marker}));
}

TEST_F(DirChangeSourceTest, ChangesBesideTheDirectoryAreNotReported) {
  std::string watched = dir_.file("drv");
  std::filesystem::create_directory(watched);
  OpenedDirectory opened(watched);
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  std::filesystem::create_directory(dir_.file("sibling"));
  std::filesystem::remove(dir_.file("sibling"));
  writeFile(dir_.file("ZADUVUZ.001"), "x");
  std::filesystem::remove(dir_.file("ZADUVUZ.001"));
  writeFile(watched + "/marker", "");

  EXPECT_EQ(firstNameOfNextBatch(*source), "marker");
}

TEST_F(DirChangeSourceTest, StopReleasesAnIdleWait) {
  auto waiting =
      std::async(std::launch::async, [this] { return source_->next(); });
  source_->postStop();

  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  ChangeBatch batch = waiting.get();
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kStop);
  EXPECT_EQ(batch.key, nullptr);
}

TEST_F(DirChangeSourceTest, StopComesBeforeChangesNotYetTaken) {
  writeFile(dir_.file("ZADUVUZ.001"), "");
  source_->postStop();
  writeFile(dir_.file("SR_ERR.001"), "");

  EXPECT_EQ(nextBatch(*source_).kind, ChangeBatch::Kind::kStop);
  EXPECT_EQ(nextBatch(*source_).kind, ChangeBatch::Kind::kStop);
}

TEST_F(DirChangeSourceTest, ChangesOfADestroyedSourceReachNoLaterOne) {
  writeFile(dir_.file("before"), "");
  source_.reset();

  // An open directory serves one source, so the later one opens it again.
  OpenedDirectory again(dir_.path());
  auto later = openSource(again, nullptr);
  ASSERT_NE(later, nullptr);
  writeFile(dir_.file("after"), "");

  EXPECT_EQ(firstNameOfNextBatch(*later), "after");
}

TEST_F(DirChangeSourceTest, FollowsTheOpenedDirectoryNotItsPath) {
  std::string original = dir_.file("drv");
  std::string moved = dir_.file("moved");
  std::filesystem::create_directory(original);
  OpenedDirectory opened(original);
  std::filesystem::rename(original, moved);
  std::filesystem::create_directory(original);
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  writeFile(original + "/elsewhere", "");
  writeFile(moved + "/here", "");

  EXPECT_EQ(firstNameOfNextBatch(*source), "here");
}

TEST_F(DirChangeSourceTest, WatchedDirectoryDeletedIsAFailure) {
  if (runningUnderWine()) {
    GTEST_SKIP() << "Wine sends no notification when a watched directory is "
                    "removed";
  }
  std::string path = dir_.file("drv");
  std::filesystem::create_directory(path);
  writeFile(path + "/SR_OUT.001", "x");
  OpenedDirectory opened(path);
  int key = 0;
  auto source = openSource(opened, &key);
  ASSERT_NE(source, nullptr);

  std::filesystem::remove_all(path);

  ChangeBatch batch = nextBatch(*source);
  // Deleting first removes the file inside, which is reported first.
  while (batch.kind == ChangeBatch::Kind::kChanges) {
    for (const ChangeRecord& record : batch.records) {
      EXPECT_EQ(record.action, ChangeAction::kRemoved);
    }
    batch = nextBatch(*source);
  }
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kFailed);
  EXPECT_NE(batch.error, 0);
  EXPECT_EQ(batch.key, &key);
  EXPECT_EQ(nextBatch(*source).kind, ChangeBatch::Kind::kFailed);
}

TEST_F(DirChangeSourceTest, OpeningAClosedDirectoryFails) {
  int error = 0;
  auto source = DirChangeSource::open(platform::DirHandle{}, nullptr, &error);
  EXPECT_EQ(source, nullptr);
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace testing_support
