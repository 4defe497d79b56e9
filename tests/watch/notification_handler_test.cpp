#include "watch/notification_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instances/instance_table.h"
#include "instances/link_runtime.h"
#include "platform/event.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace watch {
namespace {

using platform::WaitOutcome;

TEST(NotificationHandlerTest, WatchedNamesMatchWholeAndByteForByte) {
  const std::vector<std::string> watched = {"ZADUVUZ.001", "SR_ERR.001"};
  struct Case {
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      {"ZADUVUZ.001", true},
      {"SR_ERR.001", true},
      {"zaduvuz.001", false},
      {"Sr_Err.001", false},
      {"SR_OUT.001", false},
      {"ZADUVUZ.002", false},
      {"ZADUVUZ.0010", false},
      {"ZADUVUZ.00", false},
      {"XZADUVUZ.001", false},
      {"ZADUVUZ.001 ", false},
      {std::string("ZADUVUZ.001\0x", 13), false},
      {"", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(isWatchedName(watched, row.name), row.expected) << row.name;
  }
}

TEST(NotificationHandlerTest, NamesLongerThanTheLimitAreNeverWatched) {
  std::string longest(kMaxNameLength, 'N');
  std::string tooLong(kMaxNameLength + 1, 'N');

  EXPECT_TRUE(isWatchedName({longest}, longest));
  EXPECT_FALSE(isWatchedName({tooLong}, tooLong));
}

// Changes lost to an overflow of the system's store: a reply file among them
// must still end its call, and nothing but a reply file may, since a call
// woken takes its event for a reply.
TEST(NotificationHandlerTest, LostChangesWakeOnlyForAReplyFileThatExists) {
  testing_support::TempDir dir;
  instances::LinkRuntime runtime;
  runtime.watchedNames = {"ZADUVUZ.001", "SR_ERR.001"};
  instances::DriverInstance instance(1, dir.path(), "secret", 1000);
  instance.runtime = &runtime;
  instances::InstanceTable table;
  table.store(instance);
  instances::DirectoryWatch& watch = runtime.directoryWatch;
  watch.comPort = 1;
  watch.table = &table;
  testing_support::StdoutCapture console;

  testing_support::writeFile(dir.file("SR_OUT.001"), "OK 1");
  testing_support::writeFile(dir.file("zaduvuz.0010"), "");
  handleLostChanges(watch);
  EXPECT_EQ(runtime.fileEvent.wait(0).outcome, WaitOutcome::kTimedOut);
  // A write among the lost changes may be the one a call waits for.
  EXPECT_EQ(runtime.replyWritten.wait(0).outcome, WaitOutcome::kSignalled);
  EXPECT_TRUE(console.waitFor(
      "Changes lost in " + dir.path() + "; looking for the reply files\n", 0));

  for (const std::string& reply : runtime.watchedNames) {
    runtime.fileEvent.reset();
    testing_support::writeFile(dir.file(reply), "");
    handleLostChanges(watch);
    EXPECT_EQ(runtime.fileEvent.wait(0).outcome, WaitOutcome::kSignalled)
        << reply;
    std::filesystem::remove(dir.file(reply));
  }
}

}  // namespace
}  // namespace watch
