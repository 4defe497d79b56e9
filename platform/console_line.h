// The service's console: its progress lines on standard output (the
// loader's, the print operation's and the watchers') and its listener lines
// and reports on standard error. Any thread may write; lines of different
// threads are not ordered among themselves.
//
// A write never waits for the console. Each stream has a bounded queue and a
// writer thread of its own that hands the queued text to the sink, so a
// console that is read slowly, or not at all, holds up nobody but that
// thread. When a stream's queue is full, further lines are dropped and
// counted; once the writer has caught up it writes "(N console lines
// dropped)" on that stream.
#ifndef PLATFORM_CONSOLE_LINE_H_
#define PLATFORM_CONSOLE_LINE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class ConsoleStream { kOut, kErr };

// Where the console's text ends up. Called only on the writer threads, one
// call at a time per stream; it may block as long as it needs. A failed
// write is the sink's to ignore: the console is no part of any result.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void write(ConsoleStream stream, const std::string& text) = 0;
};

// Bytes each stream's queue holds before lines are dropped; a longer line is
// taken only into an empty queue.
constexpr std::size_t kConsoleQueueBytes = std::size_t{1} << 20;

// Sends the text of both streams to `sink` from now on, text already queued
// included; until then, and again after a null `sink`, it goes to standard
// output and standard error.
void replaceConsoleSink(std::shared_ptr<ConsoleSink> sink);

// `text` with each C0 control character (0x00 to 0x1F) and DEL (0x7F)
// shown as a visible escape: "\n", "\r", "\t", or "\x" and two upper-case
// hexadecimal digits ("\x1B"); every other byte, 0x80 to 0x9F included
// (Windows-1252 characters), stays. So text from a client cannot end a line,
// forge another one or send a terminal escape. Pure; any thread.
std::string withVisibleControls(const std::string& text);

// Queues `line`, withVisibleControls(), and a line end for standard output.
void writeConsoleLine(const std::string& line);

// Writes the line "Error: " and `error`, a system error number, in decimal as
// the unsigned number of its bits: a wait that failed, or a working
// directory that can no longer be followed.
void writeErrorLine(int error);

// Queues `text` for standard error as it stands, no line end added.
void writeConsoleErrorText(const std::string& text);

// Waits until the writers have handed every queued text to the sink, or
// until `timeoutMs` milliseconds have passed; false then. For the end of the
// process, whose lines would otherwise be lost.
bool flushConsole(uint32_t timeoutMs);

// Keeps the user's handling of the console window from stopping the
// console's writes: on Windows, selecting text with the mouse (QuickEdit)
// holds every write until the selection ends, so it is switched off for this
// console. Nothing to do elsewhere. Main thread, at start-up; never fails.
void keepConsoleSelectionFromBlocking();

}  // namespace platform

#endif  // PLATFORM_CONSOLE_LINE_H_
