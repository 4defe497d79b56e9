// The exchange's progress lines on standard output. Any thread may write
// one; lines of different threads are not ordered among themselves.
#ifndef EXCHANGE_CONSOLE_LINE_H_
#define EXCHANGE_CONSOLE_LINE_H_

#include <string>

namespace exchange {

// Writes `line` and a line end to standard output in one piece and flushes
// it. A failed write is ignored: the console is no part of the result.
void writeConsoleLine(const std::string& line);

}  // namespace exchange

#endif  // EXCHANGE_CONSOLE_LINE_H_
