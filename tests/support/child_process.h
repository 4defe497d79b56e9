// A program started for a test, with its standard output and standard error
// collected as they arrive. Waiting for a line blocks until the text appears,
// the program ends, or the time limit passes. The destructor kills the
// program if it still runs.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

enum class Stream { kOut, kErr };

class ChildProcess final {
 public:
  // Starts `program` with `arguments` in directory `workingDir`.
  ChildProcess(const std::string& program,
               const std::vector<std::string>& arguments,
               const std::string& workingDir);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // True once `text` has appeared on `stream`; false when the program closed
  // the stream or `limit` passed first.
  bool waitFor(Stream stream, const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The same, counting only text at or after byte `from` of the stream.
  bool waitForAfter(Stream stream, std::size_t from, const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));

  // True once `text` has appeared `count` times on `stream`; false when the
  // program closed the stream or `limit` passed first.
  bool waitForCount(Stream stream, const std::string& text, int count,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Everything the program wrote on `stream` so far.
  std::string output(Stream stream);

  // The exit status once the program has ended and both streams are closed,
  // or -1 when it still runs after `limit`. A program killed by a signal
  // gives 128 + the signal number.
  int waitExit(std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Ends the program at once, as a crash would.
  void killAtOnce();
  // Asks the program to end (SIGTERM), so that it can end its own children.
  void askToEnd();

 private:
  struct Pipe {
    int fd = -1;
    std::string text;
    bool closed = false;
    std::thread reader;
  };
  void readAll(Pipe* pipe);
  bool waitForText(Stream stream, const std::string& text, size_t from,
                   int count, std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int status_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  Pipe out_;
  Pipe err_;
};

// Starts `command` (a program, then the arguments it always takes) with
// `arguments` after them, in directory `workingDir`.
std::unique_ptr<ChildProcess> startCommand(
    const std::vector<std::string>& command,
    const std::vector<std::string>& arguments, const std::string& workingDir);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_CHILD_PROCESS_H_
