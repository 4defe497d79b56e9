// Start-up warnings about files that other users of the machine may read:
// a driver's working directory, which holds every receipt and the driver's
// password, and the listener's private key. They warn and nothing more; the
// service starts all the same. Written to standard error, and only where the
// system has permission bits (not on Windows, where access control lists
// decide). Main thread, at start-up.
#ifndef HOST_ACCESS_WARNINGS_H_
#define HOST_ACCESS_WARNINGS_H_

#include <string>

namespace host {

// Warns when users other than the owner and the group may read the working
// directory `path`.
void warnIfOthersMayRead(const std::string& workingDir);

// Warns when the group or other users may read the private key file `path`.
void warnIfKeyIsReadable(const std::string& keyFile);

}  // namespace host

#endif  // HOST_ACCESS_WARNINGS_H_
