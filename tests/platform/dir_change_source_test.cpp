#include "platform/dir_change_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/directory.h"
#include "tests/platform/change_source_helpers.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::ChangeAction;
using platform::ChangeBatch;
using platform::ChangeRecord;
using platform::DirChangeSource;

// A directory opened for a test and closed after the source that uses it.
class OpenedDirectory final {
 public:
  explicit OpenedDirectory(const std::string& path) {
    int error = 0;
    handle_ = platform::openDirectory(path, &error);
    EXPECT_TRUE(handle_.valid()) << path << " error " << error;
  }
  ~OpenedDirectory() { platform::closeDirectory(handle_); }
  OpenedDirectory(const OpenedDirectory&) = delete;
  OpenedDirectory& operator=(const OpenedDirectory&) = delete;

  platform::DirHandle handle() const { return handle_; }

 private:
  platform::DirHandle handle_;
};

std::unique_ptr<DirChangeSource> openSource(const OpenedDirectory& directory,
                                            void* key) {
  int error = 0;
  auto source = DirChangeSource::open(directory.handle(), key, &error);
  EXPECT_NE(source, nullptr) << "error " << error;
  return source;
}

TEST(DirChangeSourceTest, FileChangesGiveTheirActionsAndNames) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  int key = 0;
  auto source = openSource(opened, &key);
  ASSERT_NE(source, nullptr);

  writeFile(dir.file("a.001"), "receipt");
  ASSERT_EQ(std::rename(dir.file("a.001").c_str(), dir.file("b.001").c_str()),
            0);
  ASSERT_EQ(std::remove(dir.file("b.001").c_str()), 0);

  std::vector<ChangeRecord> expected = {
      {ChangeAction::kAdded, "a.001"},
      {ChangeAction::kModified, "a.001"},
      {ChangeAction::kRenamedOldName, "a.001"},
      {ChangeAction::kRenamedNewName, "b.001"},
      {ChangeAction::kRemoved, "b.001"},
  };
  EXPECT_EQ(describe(recordsUntil(*source, expected.back())),
            describe(expected));
}

TEST(DirChangeSourceTest, BatchesCarryTheKeyTheSourceWasOpenedWith) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  int key = 0;
  auto source = openSource(opened, &key);
  ASSERT_NE(source, nullptr);

  writeFile(dir.file("ZADUVUZ.001"), "");

  ChangeBatch batch = nextBatch(*source);
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
  EXPECT_EQ(batch.key, &key);
}

TEST(DirChangeSourceTest, SubdirectoriesAndTheirContentsAreNotReported) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  std::filesystem::create_directory(dir.file("sub"));
  writeFile(dir.file("sub/inner.001"), "x");
  std::filesystem::remove_all(dir.file("sub"));
  writeFile(dir.file("marker"), "");

  ChangeRecord marker{ChangeAction::kAdded, "marker"};
  EXPECT_EQ(describe(recordsUntil(*source, marker)), describe({marker}));
}

TEST(DirChangeSourceTest, ChangesBesideTheDirectoryAreNotReported) {
  TempDir dir;
  std::string watched = dir.file("drv");
  std::filesystem::create_directory(watched);
  OpenedDirectory opened(watched);
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  std::filesystem::create_directory(dir.file("sibling"));
  std::filesystem::remove(dir.file("sibling"));
  writeFile(dir.file("ZADUVUZ.001"), "x");
  std::filesystem::remove(dir.file("ZADUVUZ.001"));
  writeFile(watched + "/marker", "");

  ChangeBatch batch = nextBatch(*source);
  ASSERT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
  ASSERT_FALSE(batch.records.empty());
  EXPECT_EQ(batch.records.front().name, "marker");
}

TEST(DirChangeSourceTest, StopReleasesAnIdleWait) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  int key = 0;
  auto source = openSource(opened, &key);
  ASSERT_NE(source, nullptr);

  auto waiting =
      std::async(std::launch::async, [&source] { return source->next(); });
  source->postStop();

  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  ChangeBatch batch = waiting.get();
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kStop);
  EXPECT_EQ(batch.key, nullptr);
}

TEST(DirChangeSourceTest, StopComesBeforeChangesNotYetTaken) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  writeFile(dir.file("ZADUVUZ.001"), "");
  source->postStop();
  writeFile(dir.file("SR_ERR.001"), "");

  EXPECT_EQ(nextBatch(*source).kind, ChangeBatch::Kind::kStop);
  EXPECT_EQ(nextBatch(*source).kind, ChangeBatch::Kind::kStop);
}

TEST(DirChangeSourceTest, ChangesOfADestroyedSourceReachNoLaterOne) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto first = openSource(opened, nullptr);
  ASSERT_NE(first, nullptr);
  writeFile(dir.file("before"), "");
  first.reset();

  auto second = openSource(opened, nullptr);
  ASSERT_NE(second, nullptr);
  writeFile(dir.file("after"), "");

  ChangeBatch batch = nextBatch(*second);
  ASSERT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
  ASSERT_FALSE(batch.records.empty());
  EXPECT_EQ(batch.records.front().name, "after");
}

TEST(DirChangeSourceTest, FollowsTheOpenedDirectoryNotItsPath) {
  TempDir dir;
  std::string original = dir.file("drv");
  std::string moved = dir.file("moved");
  std::filesystem::create_directory(original);
  OpenedDirectory opened(original);
  std::filesystem::rename(original, moved);
  std::filesystem::create_directory(original);
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  writeFile(original + "/elsewhere", "");
  writeFile(moved + "/here", "");

  ChangeBatch batch = nextBatch(*source);
  ASSERT_EQ(batch.kind, ChangeBatch::Kind::kChanges);
  ASSERT_FALSE(batch.records.empty());
  EXPECT_EQ(batch.records.front().name, "here");
}

TEST(DirChangeSourceTest, WatchedDirectoryGoneIsAFailure) {
  struct Case {
    const char* how;
    std::function<void(const std::string& path)> takeAway;
  };
  const Case cases[] = {
      {"deleted",
       [](const std::string& path) { std::filesystem::remove_all(path); }},
      {"moved away",
       [](const std::string& path) {
         std::filesystem::rename(path, path + ".old");
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.how);
    TempDir dir;
    std::string path = dir.file("drv");
    std::filesystem::create_directory(path);
    writeFile(path + "/SR_OUT.001", "x");
    OpenedDirectory opened(path);
    int key = 0;
    auto source = openSource(opened, &key);
    ASSERT_NE(source, nullptr);

    row.takeAway(path);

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
}

TEST(DirChangeSourceTest, OpeningAClosedDirectoryFails) {
  int error = 0;
  auto source = DirChangeSource::open(platform::DirHandle{}, nullptr, &error);
  EXPECT_EQ(source, nullptr);
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace testing_support
