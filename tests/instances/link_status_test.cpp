/*
 * Brings six links into different situations by writing to their runtimes directly, then checks
 * the statuses that linkStatuses() derives from the table. The fixture owns the runtimes, and the
 * table only points at them. One link is changed afterwards and read again, which shows that a
 * later call sees the new state.
 */
#include "instances/link_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "instances/instance_table.h"
#include "instances/link_runtime.h"
#include "tests/support/temp_dir.h"

namespace instances {
namespace {

using State = LinkStatus::State;

// Links whose runtimes the test sets up by hand: no watcher runs, and the
// turns are taken without waiting for them.
class LinkStatusTest : public ::testing::Test {
 protected:
  LinkRuntime& addLink(int32_t comPort, const std::string& workingDir) {
    table_.store({comPort, workingDir, "pw", 1000});
    // Each runtime has its own allocation, so the references returned for earlier links stay valid
    // when the vector grows.
    runtimes_.push_back(std::make_unique<LinkRuntime>());
    LinkRuntime& runtime = *runtimes_.back();
    // Stands in for the watcher; with false here the link would count as kDirectoryGone, as link 5
    // does.
    runtime.directoryWatch.following.store(true);
    table_.find(comPort)->runtime = &runtime;
    return runtime;
  }

  testing_support::TempDir dir_;
  InstanceTable table_;
  std::vector<std::unique_ptr<LinkRuntime>> runtimes_;
};

TEST_F(LinkStatusTest, StateFollowsTheTurnTheDebtAndTheDirectory) {
  addLink(1, dir_.path());
  LinkRuntime& queued = addLink(2, dir_.path());
  // No number is given back: the first call holds the turn and the other two queue behind it,
  // hence 2 waiting.
  for (int call = 0; call < 3; ++call) queued.exchangeTurn.takeNumber();
  LinkRuntime& owing = addLink(3, dir_.path());
  owing.replyOwed.owe();
  owing.lastAnswer.recordNow();
  // A call that holds the turn while it waits for the owed reply.
  LinkRuntime& settling = addLink(4, dir_.path());
  settling.replyOwed.owe();
  settling.exchangeTurn.takeNumber();
  LinkRuntime& unfollowed = addLink(5, dir_.path());
  // A directory that is not followed outranks the taken turn: the state is kDirectoryGone, not
  // kPrinting.
  unfollowed.directoryWatch.following.store(false);
  unfollowed.exchangeTurn.takeNumber();
  // Still marked as followed, so here the missing path alone must give kDirectoryGone.
  addLink(6, dir_.file("missing"));

  std::vector<LinkStatus> statuses = linkStatuses(table_);
  ASSERT_EQ(statuses.size(), 6u);
  const struct {
    State state;
    uint64_t waiting;
    bool owed;
    bool answered;
  } expected[] = {
      {State::kReady, 0, false, false},
      {State::kPrinting, 2, false, false},
      {State::kOwesReply, 0, true, true},
      {State::kPrinting, 0, true, false},
      {State::kDirectoryGone, 0, false, false},
      {State::kDirectoryGone, 0, false, false},
  };
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const LinkStatus& status = statuses[i];
    SCOPED_TRACE(status.comPort);
    EXPECT_EQ(status.comPort, static_cast<int32_t>(i + 1));
    EXPECT_EQ(stateName(status.state), stateName(expected[i].state));
    EXPECT_EQ(status.waiting, expected[i].waiting);
    EXPECT_EQ(status.owedSinceMs.has_value(), expected[i].owed);
    EXPECT_EQ(status.lastAnswerMs.has_value(), expected[i].answered);
  }
  EXPECT_EQ(statuses[2].awaitedFiles,
            (std::vector<std::string>{"ZADUVUZ.003", "SR_ERR.003"}));
  EXPECT_TRUE(statuses[0].awaitedFiles.empty());

  owing.replyOwed.settle();
  EXPECT_EQ(linkStatuses(table_)[2].state, State::kReady);
}

}  // namespace
}  // namespace instances
