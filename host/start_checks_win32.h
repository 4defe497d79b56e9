// What the Windows service checks of its files at start, before it reads
// its configuration: that no user but SYSTEM, administrators and the
// service's own account can change the program or the configuration, since
// what they hold decides what runs with the service's rights and where it
// writes receipts and passwords.
// Main thread, at start.
#ifndef HOST_START_CHECKS_WIN32_H_
#define HOST_START_CHECKS_WIN32_H_

#include <string>

namespace host {

// A warning line, empty when none is due: the folder that holds the running
// program can be changed by users other than administrators (installed by
// hand outside Program Files), so any of them could replace the program or
// put a DLL beside it.
std::string programFolderWarning();

// Why `configFile` must not be read, empty when it may: users other than
// administrators can change it. A file that is not there, or whose rights
// cannot be read, is left to the loader, which reports it.
std::string configurationRefusal(const std::string& configFile);

}  // namespace host

#endif  // HOST_START_CHECKS_WIN32_H_
