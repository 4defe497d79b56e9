#include "platform/console_line.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

// The process's own standard output and standard error, through the C
// runtime, so that Windows' text mode ends each line with CR LF.
class StandardStreams final : public ConsoleSink {
 public:
  void write(ConsoleStream stream, const std::string& text) override {
    std::FILE* file = stream == ConsoleStream::kOut ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
  }
};

// The queue of one stream and the thread that empties it into the sink.
class StreamWriter final {
 public:
  explicit StreamWriter(ConsoleStream stream) : stream_(stream) {}

  void queue(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A line longer than the whole queue still goes when the queue is empty,
    // so that no line is lost for its length alone.
    if (!queued_.empty() && queuedBytes_ + text.size() > kConsoleQueueBytes) {
      ++dropped_;
      return;
    }
    queuedBytes_ += text.size();
    queued_ += text;
    if (!started_) {
      started_ = true;
      // Detached: it lives as long as the process, which may end while it
      // is blocked in the sink.
      std::thread([this] { run(); }).detach();
    }
    changed_.notify_all();
  }

  void setSink(std::shared_ptr<ConsoleSink> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
  }

  bool flush(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] {
      return queued_.empty() && dropped_ == 0 && !writing_;
    });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queued_.empty() || dropped_ > 0; });
      std::string text = std::exchange(queued_, {});
      queuedBytes_ = 0;
      // Lines are dropped only while the queue is full, so the ones taken
      // here came before them.
      std::size_t dropped = std::exchange(dropped_, 0);
      if (dropped > 0) {
        text += "(" + std::to_string(dropped) + " console lines dropped)\n";
      }
      writing_ = true;
      std::shared_ptr<ConsoleSink> sink = sink_;
      lock.unlock();
      sink->write(stream_, text);
      lock.lock();
      writing_ = false;
      changed_.notify_all();
    }
  }

  const ConsoleStream stream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<ConsoleSink> sink_ = std::make_shared<StandardStreams>();
  std::string queued_;
  std::size_t queuedBytes_ = 0;
  std::size_t dropped_ = 0;
  bool writing_ = false;
  bool started_ = false;
};

// One for each of the process's two streams, which every thread writes to
// from any part of the program. Never destroyed: writer threads and other
// threads may still use them while the process ends.
StreamWriter& writerOf(ConsoleStream stream) {
  static auto* out = new StreamWriter(ConsoleStream::kOut);
  static auto* err = new StreamWriter(ConsoleStream::kErr);
  return stream == ConsoleStream::kOut ? *out : *err;
}

}  // namespace

void replaceConsoleSink(std::shared_ptr<ConsoleSink> sink) {
  if (!sink) sink = std::make_shared<StandardStreams>();
  writerOf(ConsoleStream::kOut).setSink(sink);
  writerOf(ConsoleStream::kErr).setSink(sink);
}

std::string withVisibleControls(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char byte : text) {
    auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c != 0x7F) {
      shown += byte;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    }
  }
  return shown;
}

void writeConsoleLine(const std::string& line) {
  writerOf(ConsoleStream::kOut).queue(withVisibleControls(line) + "\n");
}

void writeConsoleErrorText(const std::string& text) {
  writerOf(ConsoleStream::kErr).queue(text);
}

bool flushConsole(uint32_t timeoutMs) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool outFlushed = writerOf(ConsoleStream::kOut).flush(deadline);
  bool errFlushed = writerOf(ConsoleStream::kErr).flush(deadline);
  return outFlushed && errFlushed;
}

void writeErrorLine(int error) {
  writeConsoleLine("Error: " + std::to_string(static_cast<unsigned>(error)));
}

}  // namespace platform
