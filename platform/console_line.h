// The service's progress lines on standard output: the loader's, the print
// operation's and the watchers'. Any thread may write one; lines of
// different threads are not ordered among themselves.
#ifndef PLATFORM_CONSOLE_LINE_H_
#define PLATFORM_CONSOLE_LINE_H_

#include <string>

namespace platform {

// Writes `line` and a line end to standard output in one piece and flushes
// it. A failed write is ignored: the console is no part of the result.
void writeConsoleLine(const std::string& line);

// Writes the line "Error: " and `error`, a system error number, in decimal as
// the unsigned number of its bits: a wait that failed, or a working
// directory that can no longer be followed.
void writeErrorLine(int error);

}  // namespace platform

#endif  // PLATFORM_CONSOLE_LINE_H_
