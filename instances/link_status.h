// What a status report says of each driver link: a moment's view of the
// state that the link's print calls and its watcher keep, taken without
// touching the exchange files. Any thread, while the service runs.
#ifndef INSTANCES_LINK_STATUS_H_
#define INSTANCES_LINK_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace instances {

class InstanceTable;

struct LinkStatus {
  enum class State {
    kReady,          // nothing in the way of the next receipt
    kPrinting,       // a call holds the link's turn
    kOwesReply,      // no call runs, but the driver owes an earlier reply
    kDirectoryGone,  // the working directory is gone or no longer followed
  };
  int32_t comPort = 0;
  State state = State::kReady;
  // Calls waiting behind the one that holds the turn.
  uint64_t waiting = 0;
  // While the driver owes a reply, whatever the state: since when, in
  // milliseconds since 1970 UTC, and the names of the reply files awaited.
  std::optional<int64_t> owedSinceMs;
  std::vector<std::string> awaitedFiles;
  // When the driver last announced a reply, since the service started.
  std::optional<int64_t> lastAnswerMs;
};

// The status of every link of `table`, in COM port order. The working
// directory is only tested for existence. REQUIRES: every link of `table` has
// started (startLinks()).
std::vector<LinkStatus> linkStatuses(InstanceTable& table);

// "ready", "printing", "owesReply" or "directoryGone".
const char* stateName(LinkStatus::State state);

}  // namespace instances

#endif  // INSTANCES_LINK_STATUS_H_
