// The process-wide data that every part of the service shares. The main
// thread fills it during start-up, before any thread that reads it starts.
#ifndef INSTANCES_SHARED_STATE_H_
#define INSTANCES_SHARED_STATE_H_

#include "instances/instance_table.h"

namespace platform {
class Event;
}  // namespace platform

namespace instances {

// Every configured driver link.
extern InstanceTable instanceTable;
// The service's stop: set once an orderly stop begins, by whichever thread
// asks for it, and at the shutdown, and never reset. The accept, the wait
// for room under the connection caps and the exchanges' waits before a
// receipt is handed over end on it: exchanges in progress finish, and none
// begins after it. Lives until the process ends, since print calls may
// still wait on it while the shutdown runs.
extern platform::Event* stopEvent;

}  // namespace instances

#endif  // INSTANCES_SHARED_STATE_H_
