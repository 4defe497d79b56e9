// The stop, which every part of the service hears: the one piece of the
// running service that a signal or the service manager's control reaches
// without a context of its own, so it stays process-wide while the host's
// owner (host/service.h) holds everything else. The main thread points
// stopEvent at the host's stop during start-up, before any thread that
// waits on it starts.
#ifndef INSTANCES_SHARED_STATE_H_
#define INSTANCES_SHARED_STATE_H_

namespace platform {
class Event;
}  // namespace platform

namespace instances {

// The service's stop: set once an orderly stop begins, by whichever thread
// asks for it, and at the shutdown, and never reset. The accept, the wait
// for room under the connection caps and the exchanges' waits before a
// receipt is handed over end on it: exchanges in progress finish, and none
// begins after it. Lives until the process ends, since print calls may
// still wait on it while the shutdown runs.
extern platform::Event* stopEvent;

}  // namespace instances

#endif  // INSTANCES_SHARED_STATE_H_
