#include "tests/support/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace testing_support {

StdoutCapture::StdoutCapture() {
  int ends[2];
  std::fflush(stdout);
  original_ = dup(STDOUT_FILENO);
  if (original_ < 0 || pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot capture standard output");
  }
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  readEnd_ = ends[0];
  reader_ = std::thread(&StdoutCapture::readAll, this);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  // Putting the original back closes the pipe's last write end, which ends
  // the reader.
  dup2(original_, STDOUT_FILENO);
  reader_.join();
  close(readEnd_);
  close(original_);
}

void StdoutCapture::readAll() {
  char chunk[4096];
  for (;;) {
    ssize_t count = read(readEnd_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    ssize_t written = write(original_, chunk, static_cast<size_t>(count));
    (void)written;
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(chunk, static_cast<size_t>(count));
    changed_.notify_all();
  }
}

std::size_t StdoutCapture::mark() {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_.size();
}

bool StdoutCapture::waitFor(const std::string& text, std::size_t from,
                            std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return text_.size() >= from && text_.find(text, from) != std::string::npos;
  });
}

std::string StdoutCapture::since(std::size_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  return from < text_.size() ? text_.substr(from) : std::string();
}

}  // namespace testing_support
