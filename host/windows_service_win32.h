// What the Windows service's control (service_manager_win32.cpp) and its
// set-up (service_set_up_win32.cpp) share: the name it is installed under,
// its data folder and the time its stop takes. Thread-safe.
#ifndef HOST_WINDOWS_SERVICE_WIN32_H_
#define HOST_WINDOWS_SERVICE_WIN32_H_

#include <string>

#include "host/command_line.h"

namespace host {

// The name a service control manager knows the service by when it gives
// none; an installed service is told its own.
constexpr char kServiceName[] = "Varnolt";

// How long the manager should allow a stop beyond the calls' grace, for the
// watchers to stop and the process to end.
constexpr unsigned long kStopMarginMs = 10000;

// The data folder of the service: the one `commandLine` names, or else
// ProgramData's Varnolt folder. Empty when it names none and the system does
// not say where ProgramData is.
std::string serviceDataFolder(const CommandLine& commandLine);

// The path of this program, and the folder that holds it; empty when the
// system does not say or the path is too long.
std::wstring programPath();
std::wstring programFolder();

}  // namespace host

#endif  // HOST_WINDOWS_SERVICE_WIN32_H_
