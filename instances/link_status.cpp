#include "instances/link_status.h"

#include "instances/exchange_names.h"
#include "instances/instance_table.h"
#include "instances/link_runtime.h"
#include "platform/text_file.h"

namespace instances {
namespace {

LinkStatus statusOf(DriverInstance& instance) {
  LinkRuntime& runtime = *instance.runtime;
  LinkStatus status;
  status.comPort = instance.comPort;
  uint64_t inLine = runtime.exchangeTurn.inLine();
  status.waiting = inLine > 0 ? inLine - 1 : 0;
  // A debt settled between the two reads has no moment left: it is over.
  if (runtime.replyOwed.owed())
    status.owedSinceMs = runtime.replyOwed.sinceMs();
  if (status.owedSinceMs) {
    status.awaitedFiles = {exchangeFileName(kDoneFile, instance.comPort),
                           exchangeFileName(kErrorFile, instance.comPort)};
  }
  status.lastAnswerMs = runtime.lastAnswer.msSinceEpoch();
  // A directory removed and made again is not the one the watcher followed:
  // no reply there would be noticed, so it counts as gone too.
  if (!runtime.directoryWatch.following.load() ||
      !platform::fileExists(instance.workingDir)) {
    status.state = LinkStatus::State::kDirectoryGone;
  } else if (inLine > 0) {
    status.state = LinkStatus::State::kPrinting;
  } else if (status.owedSinceMs) {
    status.state = LinkStatus::State::kOwesReply;
  }
  return status;
}

}  // namespace

std::vector<LinkStatus> linkStatuses(InstanceTable& table) {
  std::vector<LinkStatus> statuses;
  statuses.reserve(table.count());
  for (auto& [comPort, instance] : table)
    statuses.push_back(statusOf(instance));
  return statuses;
}

const char* stateName(LinkStatus::State state) {
  switch (state) {
    case LinkStatus::State::kReady:
      return "ready";
    case LinkStatus::State::kPrinting:
      return "printing";
    case LinkStatus::State::kOwesReply:
      return "owesReply";
    case LinkStatus::State::kDirectoryGone:
      return "directoryGone";
  }
  return "ready";
}

}  // namespace instances
