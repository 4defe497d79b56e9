// The stop's state, which every part of the service hears: the one piece of
// the running service that a signal or the service manager's control
// reaches without a context of its own, so it stays process-wide while the
// host's owner (host/service.h) holds everything else. The main thread
// creates stopEvent during start-up, before any thread that waits on it
// starts.
#ifndef INSTANCES_SHARED_STATE_H_
#define INSTANCES_SHARED_STATE_H_

#include <atomic>

namespace platform {
class Event;
}  // namespace platform

namespace instances {

// Set once, at shutdown; every directory watcher ends when it is set.
extern platform::Event* stopEvent;
// Set once, when an orderly stop begins, by whichever thread asks for it:
// exchanges in progress finish, and none begins after it. Process-wide
// because the stop is asked for by a signal's thread or the service
// control's, which have no context to reach the service through.
extern std::atomic<bool> exchangesClosed;

}  // namespace instances

#endif  // INSTANCES_SHARED_STATE_H_
