// Collects what the test process itself writes on standard output, for unit
// tests of code that reports by console lines. The text still reaches the
// original standard output as well.
#ifndef TESTS_SUPPORT_STDOUT_CAPTURE_H_
#define TESTS_SUPPORT_STDOUT_CAPTURE_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class StdoutCapture final {
 public:
  // Redirects standard output (stdio and descriptor 1) into the capture.
  StdoutCapture();
  // Restores standard output.
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // The length of the text so far, to look at what comes after it.
  std::size_t mark();

  // True once `text` has appeared at or after `from`; false when `limit`
  // passes first.
  bool waitFor(const std::string& text, std::size_t from = 0,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The text from `from` on.
  std::string since(std::size_t from);

 private:
  void readAll();

  int original_ = -1;
  int readEnd_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  std::thread reader_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_STDOUT_CAPTURE_H_
