#include "platform/console_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
namespace {

// A console that takes nothing until it is opened, as a pipe that nobody
// reads; it keeps what it was given.
class GatedSink final : public ConsoleSink {
 public:
  void write(ConsoleStream stream, const std::string& text) override {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    (stream == ConsoleStream::kOut ? out_ : err_) += text;
  }

  bool waitUntilEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [this] { return entered_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::string out() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }
  std::string err() {
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  std::string out_;
  std::string err_;
};

class ConsoleLineTest : public ::testing::Test {
 protected:
  void SetUp() override { replaceConsoleSink(sink_); }
  // Back to the process's own streams for the tests that follow.
  void TearDown() override {
    sink_->open();
    flushConsole(10000);
    replaceConsoleSink(nullptr);
  }

  std::shared_ptr<GatedSink> sink_ = std::make_shared<GatedSink>();
};

// Every write below returns although the console takes nothing: were one to
// wait for it, the test would hang here.
TEST_F(ConsoleLineTest, FullQueueDropsLinesAndCountsThem) {
  writeConsoleLine("first");
  ASSERT_TRUE(sink_->waitUntilEntered());
  const std::string line(1000, 'x');
  constexpr int kLines = 1100;
  for (int i = 0; i < kLines; ++i) writeConsoleLine(line);
  // Each line takes its 1000 bytes and a line end in the queue.
  const int queued = static_cast<int>(kConsoleQueueBytes / 1001);
  writeConsoleErrorText("on the other stream\n");

  sink_->open();
  ASSERT_TRUE(flushConsole(10000));
  writeConsoleLine("after");
  ASSERT_TRUE(flushConsole(10000));

  std::string expected = "first\n";
  for (int i = 0; i < queued; ++i) expected += line + "\n";
  expected += "(" + std::to_string(kLines - queued) +
              " console lines dropped)\nafter\n";
  EXPECT_EQ(sink_->out(), expected);
  EXPECT_EQ(sink_->err(), "on the other stream\n");
}

TEST(VisibleControlsTest, ControlCharactersShowAsEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, a\\n escape", "plain text, a\\n escape"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("\0\x01\x1B[2J\x1F\x7F", 8), "\\x00\\x01\\x1B[2J\\x1F\\x7F"},
      {"\x80\x9C\xA0\xFF", "\x80\x9C\xA0\xFF"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(withVisibleControls(row.text), row.shown) << row.shown;
  }
}

}  // namespace
}  // namespace platform
