#include "watch/watcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instances/exchange_names.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/directory.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using platform::WaitOutcome;

// Watchers run on their own threads over a real directory, on links that
// the test puts into the instance table itself.
class WatcherTest : public ::testing::Test {
 protected:
  struct Link {
    int32_t comPort;
    std::string directory;
    instances::LinkRuntime runtime;
  };

  void SetUp() override { instances::stopEvent = &stop_; }

  void TearDown() override {
    for (auto& link : links_) {
      stopWatcher(*link);
      platform::closeDirectory(link->runtime.directoryWatch.dirHandle);
    }
    instances::stopEvent = nullptr;
  }

  // What stopLinks() does for one link: the stop order, then the wait for
  // the watcher, then the release of its change source.
  void stopWatcher(Link& link) {
    stop_.set();
    instances::DirectoryWatch& watch = link.runtime.directoryWatch;
    if (!link.runtime.watcherThread) return;
    if (watch.changes) watch.changes->postStop();
    link.runtime.watcherThread->join();
    link.runtime.watcherThread.reset();
    watch.changes.reset();
  }

  std::string replyName(const Link& link, const char* baseName) const {
    return instances::exchangeFileName(baseName, link.comPort);
  }

  // Starts the watcher of a link on `comPort` in `directory` and returns once
  // it follows the directory, with the link's SR_ERR file in it and its
  // fileEvent reset.
  Link& startWatcher(int32_t comPort, const std::string& directory) {
    links_.push_back(std::make_unique<Link>());
    Link& link = *links_.back();
    link.comPort = comPort;
    link.directory = directory;
    instances::DriverInstance instance(comPort, directory, "secret", 1000);
    link.runtime.watchedNames = {replyName(link, instances::kDoneFile),
                                 replyName(link, instances::kErrorFile)};
    instance.runtime = &link.runtime;
    table_.store(instance);
    // handled() writes to this file, which must exist already so that a write
    // is a change and never an addition.
    writeFile(directory + "/" + replyName(link, instances::kErrorFile), "");
    instances::DirectoryWatch& watch = link.runtime.directoryWatch;
    int error = 0;
    watch.dirHandle = platform::openDirectory(directory, &error);
    watch.comPort = comPort;
    watch.table = &table_;
    EXPECT_TRUE(watch.dirHandle.valid()) << "error " << error;
    link.runtime.watcherThread =
        platform::Thread::start(watch::watcherThread, &watch, &error);
    EXPECT_NE(link.runtime.watcherThread, nullptr) << "error " << error;

    watch.startUpDone.wait(platform::kInfinite);
    handled(link);
    return link;
  }

  // Returns once the watcher of `link` has handled every change made so far:
  // it handles them in order, and one write to its SR_ERR file gives one
  // line.
  void handled(const Link& link) {
    std::string name = replyName(link, instances::kErrorFile);
    std::size_t from = console_.mark();
    ASSERT_TRUE(appendFile(link.directory + "/" + name, "E001: paper out\n"));
    ASSERT_TRUE(console_.waitFor("Changed: " + name + "\n", from))
        << console_.since(from);
  }

  StdoutCapture console_;
  TempDir dir_;
  platform::Event stop_;
  instances::InstanceTable table_;
  std::vector<std::unique_ptr<Link>> links_;
};

TEST_F(WatcherTest, AddingAWatchedNameSetsTheEventOfItsLinkOnly) {
  Link& first = startWatcher(1, dir_.path());
  Link& second = startWatcher(2, dir_.path());

  writeFile(dir_.file("ZADUVUZ.002"), "");

  EXPECT_EQ(second.runtime.fileEvent.wait(10000).outcome,
            WaitOutcome::kSignalled);
  handled(first);
  EXPECT_EQ(first.runtime.fileEvent.wait(0).outcome, WaitOutcome::kTimedOut);

  writeFile(dir_.file("ZADUVUZ.001"), "");

  EXPECT_EQ(first.runtime.fileEvent.wait(10000).outcome,
            WaitOutcome::kSignalled);
}

TEST_F(WatcherTest, ChangesOtherThanAddingAWatchedNameSetNoEvent) {
  writeFile(dir_.file("ZADUVUZ.001"), "");
  Link& link = startWatcher(1, dir_.path());
  const std::string done = dir_.file("ZADUVUZ.001");
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"SR_OUT.001 created", [&] { writeFile(dir_.file("SR_OUT.001"), "x"); }},
      {"zaduvuz.001 created", [&] { writeFile(dir_.file("zaduvuz.001"), ""); }},
      {"ZADUVUZ.001 written", [&] { writeFile(done, "again"); }},
      {"ZADUVUZ.001 renamed away and back",
       [&] {
         std::filesystem::rename(done, dir_.file("moved"));
         std::filesystem::rename(dir_.file("moved"), done);
       }},
      {"ZADUVUZ.001 deleted", [&] { std::filesystem::remove(done); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    handled(link);
    EXPECT_EQ(link.runtime.fileEvent.wait(0).outcome, WaitOutcome::kTimedOut);
  }
}

TEST_F(WatcherTest, StopEndsEveryWatcherWithoutALine) {
  startWatcher(1, dir_.path());
  startWatcher(2, dir_.path());
  std::size_t from = console_.mark();

  for (auto& link : links_) stopWatcher(*link);

  std::printf("watchers ended\n");
  std::fflush(stdout);
  ASSERT_TRUE(console_.waitFor("watchers ended\n", from));
  EXPECT_EQ(console_.since(from), "watchers ended\n");
}

TEST_F(WatcherTest, RemovedDirectoryIsAnErrorAndTheWatcherStillStops) {
  std::string directory = dir_.file("drv");
  std::filesystem::create_directory(directory);
  Link& link = startWatcher(1, directory);
  std::size_t from = console_.mark();

  std::filesystem::remove_all(directory);

  EXPECT_TRUE(console_.waitFor("Error: 2\n", from)) << console_.since(from);
  stopWatcher(link);
}

}  // namespace
}  // namespace testing_support
