#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dir_change_source.h"
#include "tests/platform/change_source_helpers.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::ChangeAction;
using platform::ChangeBatch;
using platform::ChangeRecord;

std::set<int> openDescriptors() {
  std::set<int> descriptors;
  DIR* listing = opendir("/proc/self/fd");
  int own = dirfd(listing);
  while (dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::stoi(entry->d_name);
    if (fd != own) descriptors.insert(fd);
  }
  closedir(listing);
  return descriptors;
}

int readLimit(const char* path) {
  int value = 0;
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return 0;
  if (std::fscanf(file, "%d", &value) != 1) value = 0;
  std::fclose(file);
  return value;
}

TEST(DirChangeSourcePosixTest, DescriptorsAreCloseOnExecAndClosedAtTheEnd) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  std::set<int> before = openDescriptors();

  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);
  std::set<int> during = openDescriptors();
  EXPECT_GT(during.size(), before.size());
  for (int fd : during) {
    if (before.count(fd) != 0) continue;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  source.reset();

  EXPECT_EQ(openDescriptors(), before);
}

// The kernel merges an event identical to the one queued last, so creating
// and deleting one file in turn queues one event per step.
TEST(DirChangeSourcePosixTest, QueueOverflowIsABatchWithoutRecords) {
  int limit = readLimit("/proc/sys/fs/inotify/max_queued_events");
  if (limit <= 0 || limit > 1 << 20) {
    GTEST_SKIP() << "inotify queue limit " << limit << " is too large to fill";
  }
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);

  std::string path = dir.file("f");
  for (int step = 0; step < limit / 2 + 1; ++step) {
    close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    unlink(path.c_str());
  }

  EXPECT_TRUE(overflowArrives(*source, limit + 1));

  // The source goes on after the lost changes.
  writeFile(dir.file("after"), "");
  EXPECT_EQ(firstNameOfNextBatch(*source), "after");
}

// inotify also tells when the watched directory is moved away, which Windows
// does not: there the watch follows the directory to its new name.
// The close of a file written is what tells that its writer has finished
// it; a file made by a hard link is never opened and gets no close.
TEST(DirChangeSourcePosixTest, CloseAfterWritingIsReported) {
  TempDir dir;
  OpenedDirectory opened(dir.path());
  auto source = openSource(opened, nullptr);
  ASSERT_NE(source, nullptr);
  writeFile(dir.file("SR_ERR.001"), "E096: x");
  std::filesystem::create_hard_link(dir.file("SR_ERR.001"),
                                    dir.file("ZADUVUZ.001"));
  writeFile(dir.file("marker"), "");

  ChangeRecord marker{ChangeAction::kWriteClosed, "marker"};
  EXPECT_EQ(describe(recordsUntil(*source, marker)),
            describe({{ChangeAction::kAdded, "SR_ERR.001"},
                      {ChangeAction::kModified, "SR_ERR.001"},
                      {ChangeAction::kWriteClosed, "SR_ERR.001"},
                      {ChangeAction::kAdded, "ZADUVUZ.001"},
                      {ChangeAction::kAdded, "marker"},
                      marker}));
}

TEST(DirChangeSourcePosixTest, WatchedDirectoryMovedAwayIsAFailure) {
  TempDir dir;
  std::string path = dir.file("drv");
  std::filesystem::create_directory(path);
  OpenedDirectory opened(path);
  int key = 0;
  auto source = openSource(opened, &key);
  ASSERT_NE(source, nullptr);

  std::filesystem::rename(path, path + ".old");

  ChangeBatch batch = nextBatch(*source);
  EXPECT_EQ(batch.kind, ChangeBatch::Kind::kFailed);
  EXPECT_NE(batch.error, 0);
  EXPECT_EQ(batch.key, &key);
  EXPECT_EQ(nextBatch(*source).kind, ChangeBatch::Kind::kFailed);
}

}  // namespace
}  // namespace testing_support
