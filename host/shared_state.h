// The process-wide data that every part of the service shares. The main
// thread fills it during start-up, before any thread that reads it starts.
#ifndef HOST_SHARED_STATE_H_
#define HOST_SHARED_STATE_H_

#include <cstdint>

#include "host/instance_table.h"

namespace platform {
class Event;
}  // namespace platform

namespace host {

// TCP port of the SOAP listener; 0 until the configuration sets it.
extern int32_t serverPort;
// Every configured driver link.
extern InstanceTable instanceTable;
// Set once, at shutdown; every directory watcher ends when it is set.
extern platform::Event* stopEvent;

}  // namespace host

#endif  // HOST_SHARED_STATE_H_
