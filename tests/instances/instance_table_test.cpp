#include "instances/instance_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "instances/link_runtime.h"
#include "platform/event.h"

namespace instances {
namespace {

std::vector<int32_t> walk(InstanceTable& table) {
  std::vector<int32_t> ports;
  for (auto& [comPort, instance] : table) {
    EXPECT_EQ(instance.comPort, comPort);
    ports.push_back(comPort);
  }
  return ports;
}

TEST(InstanceTableTest, WalksInAscendingSignedPortOrder) {
  InstanceTable table;
  for (int32_t port : {3, 1, 2, -7, 0}) {
    table.store({port, "dir", "pw", 1000});
  }
  EXPECT_EQ(walk(table), (std::vector<int32_t>{-7, 0, 1, 2, 3}));
  EXPECT_EQ(table.count(), 5u);
}

TEST(InstanceTableTest, StoreReplacesWhole) {
  LinkRuntime runtime;
  runtime.watchedNames = {"ZADUVUZ.001", "SR_ERR.001"};
  InstanceTable table;
  DriverInstance first{1, "first", "pw1", 1000};
  first.runtime = &runtime;
  table.store(first);

  table.store({1, "second", "pw2", -1});

  ASSERT_EQ(table.count(), 1u);
  DriverInstance* entry = table.find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->workingDir, "second");
  EXPECT_EQ(entry->password, "pw2");
  EXPECT_EQ(entry->waitTimeout.load(), -1);
  EXPECT_EQ(entry->runtime, nullptr);
  // The replaced entry's runtime is no copy's to release or change.
  EXPECT_EQ(runtime.watchedNames.size(), 2u);
  EXPECT_EQ(runtime.fileEvent.wait(0).outcome,
            platform::WaitOutcome::kTimedOut);
}

TEST(InstanceTableTest, FindOfMissingPortAddsNothing) {
  InstanceTable table;
  table.store({1, "dir", "pw", 1000});
  EXPECT_EQ(table.find(7), nullptr);
  EXPECT_EQ(table.find(-1), nullptr);
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(walk(table), std::vector<int32_t>{1});
}

// Copies share the runtime; none of them owns it, so a copy going away
// leaves the entry's event and watch record usable.
TEST(InstanceTableTest, DestroyingACopyLeavesTheSharedRuntime) {
  LinkRuntime runtime;
  std::strcpy(runtime.directoryWatch.path, "/srv/vesk");
  runtime.directoryWatch.comPort = 4;
  InstanceTable table;
  {
    DriverInstance loaded{4, "/srv/vesk", "pw", 1000};
    loaded.runtime = &runtime;
    table.store(loaded);
  }
  {
    DriverInstance copy = *table.find(4);
    EXPECT_EQ(copy.runtime, &runtime);
    EXPECT_EQ(&copy.runtime->directoryWatch, &runtime.directoryWatch);
    copy.waitTimeout.store(-1);
    copy.runtime->fileEvent.set();
  }
  DriverInstance* entry = table.find(4);
  EXPECT_EQ(entry->waitTimeout.load(), 1000) << "the copy has its own value";
  EXPECT_EQ(entry->runtime->fileEvent.wait(0).outcome,
            platform::WaitOutcome::kSignalled);
  EXPECT_STREQ(entry->runtime->directoryWatch.path, "/srv/vesk");
  EXPECT_EQ(entry->runtime->directoryWatch.comPort, 4);
}

}  // namespace
}  // namespace instances
