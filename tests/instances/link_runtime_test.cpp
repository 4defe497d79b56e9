#include "instances/link_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "instances/shared_state.h"
#include "platform/event.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace instances {
namespace {

std::atomic<int> watchersEnded{0};

// Does only what startLink() and stopLinks() rely on of a watcher: it says
// that its start is over, then waits for the stop.
void stubWatcher(void* directoryWatch) {
  auto* watch = static_cast<DirectoryWatch*>(directoryWatch);
  watch->following.store(true);
  watch->startUpDone.set();
  stopEvent->wait(platform::kInfinite);
  ++watchersEnded;
}

class LinkRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watchersEnded = 0;
    stopEvent = new platform::Event();
  }
  void TearDown() override {
    // What stopLinks() leaves for print calls still running.
    for (auto& [comPort, instance] : table_) delete instance.runtime;
  }

  testing_support::TempDir dir_;
  InstanceTable table_;
};

TEST_F(LinkRuntimeTest, StartGivesTheLinkItsNamesAndAWatcherThatStopEnds) {
  table_.store({7, dir_.path(), "pw", 1000});
  table_.store({12, dir_.path(), "pw", 1000});
  for (auto& [comPort, instance] : table_) {
    ASSERT_TRUE(startLink(instance, stubWatcher));
  }

  LinkRuntime& runtime = *table_.find(12)->runtime;
  EXPECT_EQ(runtime.watchedNames,
            (std::vector<std::string>{"ZADUVUZ.012", "SR_ERR.012"}));
  EXPECT_EQ(runtime.directoryWatch.comPort, 12);
  EXPECT_EQ(std::string(runtime.directoryWatch.path), dir_.path());
  EXPECT_TRUE(runtime.directoryWatch.dirHandle.valid());
  EXPECT_TRUE(runtime.directoryWatch.following.load())
      << "started only once the watcher is in place";
  EXPECT_NE(table_.find(7)->runtime, &runtime);
  EXPECT_EQ(watchersEnded.load(), 0);

  stopLinks(table_);

  EXPECT_EQ(watchersEnded.load(), 2);
  EXPECT_EQ(stopEvent, nullptr);
  EXPECT_EQ(runtime.watcherThread, nullptr);
  EXPECT_FALSE(runtime.replyOwed);
}

TEST_F(LinkRuntimeTest, UnopenableDirectoryFailsTheStartWithItsLine) {
  table_.store({1, dir_.path(), "pw", 1000});
  table_.store({2, dir_.file("missing"), "pw", 1000});
  testing_support::StdoutCapture console;

  EXPECT_TRUE(startLink(*table_.find(1), stubWatcher));
  EXPECT_FALSE(startLink(*table_.find(2), stubWatcher));
  std::fflush(stdout);

  std::string line = "Unable to open directory " + dir_.file("missing") +
                     ". GLE=2. "
                     "Terminating...\n";
  EXPECT_TRUE(console.waitFor(line)) << console.since(0);
  // The link that did start stops; the one that did not has no watcher.
  stopLinks(table_);
  EXPECT_EQ(watchersEnded.load(), 1);
  EXPECT_EQ(table_.find(2)->runtime->watcherThread, nullptr);
}

}  // namespace
}  // namespace instances
