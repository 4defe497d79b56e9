// The service's entries in the Windows Event Log (Application, source
// "Varnolt"), so that an administrator sees in Event Viewer why the service
// or its set-up failed, and when it stopped. Thread-safe.
#ifndef HOST_EVENT_LOG_WIN32_H_
#define HOST_EVENT_LOG_WIN32_H_

#include <windows.h>

#include <string>

namespace host {

enum class EventKind { kInformation, kWarning, kError };

// Registers the event source under the Application log with
// `messageFile` (Varnolt.exe, which holds the message table) as its message
// file. Returns the system's error code, 0 on success.
DWORD registerEventSource(const std::wstring& messageFile);

// Writes `text` (UTF-8 or the ANSI code page, as the service's texts are)
// as an entry of `kind`; a line end at its end is left out. Nothing is
// written where the log cannot be opened: the caller's other log has it.
void writeEvent(EventKind kind, const std::string& text);

}  // namespace host

#endif  // HOST_EVENT_LOG_WIN32_H_
