// The accept loop of the running service: the listener's accepts that a stop
// request ends, the caps on open connections, and the hand-over of each
// accepted connection to its thread. Main thread.
#ifndef HOST_ACCEPT_LOOP_H_
#define HOST_ACCEPT_LOOP_H_

namespace host {

struct Service;

// Makes the listener's accepts end when a stop is asked for. Ends the
// process with status 1, after its line, when the listener's socket cannot
// be waited on. REQUIRES: the listener is bound.
void makeStoppable(Service& service);

// Gives the service its caps and its hand-over, the last of the start-up:
// from now on a stop request also ends a wait for room under the caps.
// REQUIRES: the listener is bound and its connection template prepared.
void prepareHandOver(Service& service);

// Why the accept loop was left for the shutdown.
enum class AcceptEnd { kStopped, kTimedOut, kNoContext };

// Accepts connections and hands each to its thread until a stop request,
// an accept that times out or no memory for a connection's context, each
// with its line but the stop. Ends the process with status 1 after the
// engine's report of an accept failure that is not a lack of resources.
// REQUIRES: prepareHandOver() has run.
AcceptEnd acceptConnections(Service& service);

// The line of a service that has no memory for a connection's context, on
// standard error.
void reportNoContextMemory();

}  // namespace host

#endif  // HOST_ACCEPT_LOOP_H_
