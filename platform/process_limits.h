// Limits the system puts on the whole process. Main thread, at start-up.
#ifndef PLATFORM_PROCESS_LIMITS_H_
#define PLATFORM_PROCESS_LIMITS_H_

namespace platform {

// Raises the number of descriptors (sockets and files) the process may hold
// open at once to the most the system allows it, since every connection
// holds some and running out makes accepting fail. Returns true when the
// limit is now the most allowed, also when it already was; returns false and
// sets *error to the system's error number when the system refuses, leaving
// the limit as it was. Systems without such a limit return true.
bool raiseOpenFileLimit(int* error);

// The number of descriptors the process may hold open at once, or 0 on
// systems without such a limit (and when it is unlimited).
long openFileLimit();

}  // namespace platform

#endif  // PLATFORM_PROCESS_LIMITS_H_
