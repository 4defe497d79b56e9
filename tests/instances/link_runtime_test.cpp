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

// Does only what startLinks() and stopLinks() rely on of a watcher: it says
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
    delete stopEvent;
    stopEvent = nullptr;
  }

  testing_support::TempDir dir_;
  InstanceTable table_;
};

TEST_F(LinkRuntimeTest, StartGivesTheLinkItsNamesAndAWatcherThatStopEnds) {
  table_.store({7, dir_.path(), "pw", 1000});
  table_.store({12, dir_.path(), "pw", 1000});
  ASSERT_TRUE(startLinks(table_, stubWatcher, nullptr));

  LinkRuntime& runtime = *table_.find(12)->runtime;
  EXPECT_EQ(runtime.watchedNames,
            (std::vector<std::string>{"ZADUVUZ.012", "SR_ERR.012"}));
  EXPECT_EQ(runtime.directoryWatch.comPort, 12);
  EXPECT_EQ(runtime.directoryWatch.table, &table_)
      << "the watcher finds its link in the table it was started from";
  EXPECT_EQ(std::string(runtime.directoryWatch.path), dir_.path());
  EXPECT_TRUE(runtime.directoryWatch.dirHandle.valid());
  EXPECT_TRUE(runtime.directoryWatch.following.load())
      << "started only once the watcher is in place";
  EXPECT_NE(table_.find(7)->runtime, &runtime);
  EXPECT_EQ(watchersEnded.load(), 0);

  stopLinks(table_);

  EXPECT_EQ(watchersEnded.load(), 2);
  EXPECT_TRUE(stopEvent->isSet()) << "left set for print calls still running";
  EXPECT_EQ(runtime.watcherThread, nullptr);
  EXPECT_FALSE(runtime.replyOwed.owed());
}

// The ports that `started` was called for, in its order, and whether each
// link's watcher was in place by then.
std::vector<int32_t> startedPorts;
bool startedBeforeItsWatcher = false;

void recordStarted(const DriverInstance& instance) {
  startedPorts.push_back(instance.comPort);
  if (!instance.runtime->directoryWatch.following.load()) {
    startedBeforeItsWatcher = true;
  }
}

// A watcher whose start ends only once the watchers of all kGathered links
// have begun theirs: it can end only when no link waits for its own watcher
// before it starts the next one. It gives up after a while, so that a start
// of one link after the other fails the test instead of hanging it.
constexpr int kGathered = 4;
std::atomic<int> watchersBegun{0};
platform::Event* allBegun = nullptr;
std::atomic<bool> gatheringTimedOut{false};

void gatheringWatcher(void* directoryWatch) {
  auto* watch = static_cast<DirectoryWatch*>(directoryWatch);
  if (++watchersBegun == kGathered) allBegun->set();
  if (allBegun->wait(10000).outcome != platform::WaitOutcome::kSignalled) {
    gatheringTimedOut.store(true);
  }
  watch->following.store(true);
  watch->startUpDone.set();
  stopEvent->wait(platform::kInfinite);
  ++watchersEnded;
}

TEST_F(LinkRuntimeTest, WatchersStartTogetherAndEachIsInPlaceWhenTold) {
  watchersBegun = 0;
  gatheringTimedOut = false;
  startedPorts.clear();
  startedBeforeItsWatcher = false;
  platform::Event gathered;
  allBegun = &gathered;
  for (int32_t comPort : {4, -2, 9, 1}) {
    table_.store({comPort, dir_.path(), "pw", 1000});
  }

  ASSERT_TRUE(startLinks(table_, gatheringWatcher, recordStarted));

  EXPECT_FALSE(gatheringTimedOut.load())
      << "a watcher was waited for before the next one started";
  EXPECT_EQ(startedPorts, (std::vector<int32_t>{-2, 1, 4, 9}));
  EXPECT_FALSE(startedBeforeItsWatcher);
  stopLinks(table_);
  EXPECT_EQ(watchersEnded.load(), kGathered);
}

// A link that cannot start ends the start after the links before it have
// started, and leaves those after it unprepared; the shutdown then stops
// exactly the watchers that run.
TEST_F(LinkRuntimeTest, UnopenableDirectoryFailsTheStartWithItsLineLast) {
  startedPorts.clear();
  startedBeforeItsWatcher = false;
  table_.store({1, dir_.path(), "pw", 1000});
  table_.store({2, dir_.path(), "pw", 1000});
  table_.store({3, dir_.file("missing"), "pw", 1000});
  table_.store({4, dir_.path(), "pw", 1000});
  testing_support::StdoutCapture console;

  EXPECT_FALSE(startLinks(table_, stubWatcher, recordStarted));
  std::fflush(stdout);

  EXPECT_EQ(startedPorts, (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(startedBeforeItsWatcher);
  std::string line = "Unable to open directory " + dir_.file("missing") +
                     ". GLE=2. "
                     "Terminating...\n";
  EXPECT_TRUE(console.waitFor(line)) << console.since(0);
  EXPECT_EQ(table_.find(3)->runtime->watcherThread, nullptr);
  EXPECT_EQ(table_.find(4)->runtime, nullptr);
  stopLinks(table_);
  EXPECT_EQ(watchersEnded.load(), 2);
}

}  // namespace
}  // namespace instances
