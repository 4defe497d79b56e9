// The process-wide data that every part of the service shares. The main
// thread fills it during start-up, before any thread that reads it starts.
#ifndef INSTANCES_SHARED_STATE_H_
#define INSTANCES_SHARED_STATE_H_

#include <atomic>

#include "instances/instance_table.h"

namespace platform {
class Event;
}  // namespace platform

namespace instances {

// Every configured driver link.
extern InstanceTable instanceTable;
// Set once, at shutdown; every directory watcher ends when it is set.
extern platform::Event* stopEvent;
// Set once, when an orderly stop begins, by whichever thread asks for it:
// exchanges in progress finish, and none begins after it.
extern std::atomic<bool> exchangesClosed;

}  // namespace instances

#endif  // INSTANCES_SHARED_STATE_H_
