// The exchange's states in-process, over a link without a disk or a driver:
// what each call writes, what it returns and which waits it makes, for
// answers that come at once, late or never, busy files, the driver's
// markers and a stop during each wait.
#include "exchange/driver_exchange.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exchange/link_env.h"
#include "instances/exchange_names.h"
#include "instances/link_runtime.h"
#include "platform/event.h"
#include "platform/path.h"

namespace exchange {
namespace {

constexpr char kDir[] = "link";
constexpr int32_t kPort = 1;
constexpr int32_t kTimeoutMs = 2000;
constexpr uint32_t kRetryMs = 100;
constexpr char kNotReady[] = "ERROR: Vesk not ready!";

std::string pathOf(const char* baseName) {
  return platform::joinPath(kDir, instances::exchangeFileName(baseName, kPort));
}

// Files in a map, signals as a set, and a clock that moves only when a
// wait runs out. Before each wait or pause, the next step of the script
// runs: what the driver (or the stop) does meanwhile. A wait without a
// limit that nothing ends would hang; it fails instead.
class FakeLink final : public LinkEnv {
 public:
  using Step = std::function<void(FakeLink&)>;

  Opened openRequest(const std::string& path) override {
    if (busyOpens[path] > 0) {
      --busyOpens[path];
      return Opened::kBusy;
    }
    open_ = path;
    files[path].clear();
    written.push_back(path);
    return Opened::kOpened;
  }
  void writeRequest(const std::string& text) override { files[open_] += text; }
  void closeRequest() override { open_.clear(); }
  bool requestFailed() const override { return false; }
  void removeFile(const std::string& path) override { files.erase(path); }
  bool fileExists(const std::string& path) override {
    return files.count(path) > 0;
  }
  platform::ReadOutcome readFinished(const std::string& path,
                                     std::string* text) override {
    if (busyReads[path] > 0) {
      --busyReads[path];
      return platform::ReadOutcome::kBusy;
    }
    auto file = files.find(path);
    if (file == files.end()) return platform::ReadOutcome::kFailed;
    *text = file->second;
    return platform::ReadOutcome::kRead;
  }
  void reset(Signal signal) override { signals.erase(signal); }
  Wake wait(Signal signal, Stop stop, uint32_t timeoutMs) override {
    waits.push_back(timeoutMs);
    runStep();
    if (stop == Stop::kEndsWait && stopSet) return {Woken::kStopped, 0};
    if (signals.count(signal) > 0) return {Woken::kSignalled, 0};
    return runOut(timeoutMs);
  }
  Wake pause(uint32_t timeoutMs) override {
    waits.push_back(timeoutMs);
    runStep();
    if (stopSet) return {Woken::kStopped, 0};
    return runOut(timeoutMs);
  }
  bool stopped() override { return stopSet; }
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point() + elapsed;
  }
  uint32_t busyRetryMs() const override { return kRetryMs; }

  std::deque<Step> script;  // taken from the front
  std::map<std::string, std::string> files;
  std::map<std::string, int> busyOpens;  // opens still refused as busy
  std::map<std::string, int> busyReads;  // reads still told kBusy
  std::set<Signal> signals;
  bool stopSet = false;
  std::vector<std::string> written;  // the request files, as opened
  std::vector<uint32_t> waits;       // each wait's or pause's limit

 private:
  void runStep() {
    if (script.empty()) return;
    Step step = script.front();
    script.pop_front();
    step(*this);
  }
  Wake runOut(uint32_t timeoutMs) {
    if (timeoutMs == platform::kInfinite) return {Woken::kFailed, -1};
    elapsed += std::chrono::milliseconds(timeoutMs);
    return {Woken::kTimedOut, 0};
  }

  std::string open_;
  std::chrono::milliseconds elapsed{0};
};

using Step = FakeLink::Step;

// The driver's answer in `baseName` (SR_OUT or SR_ERR), announced by its
// done file, which fileEvent stands for.
Step answers(const char* baseName, const std::string& text) {
  return [baseName, text](FakeLink& link) {
    link.files[pathOf(baseName)] = text;
    link.signals.insert(LinkEnv::Signal::kReplyAdded);
  };
}
Step answersOk(const std::string& text) {
  return answers(instances::kOutputFile, text);
}
// An answer still being written: the reply file reads busy `times` times.
Step answersBusy(const std::string& text, int times) {
  return [text, times](FakeLink& link) {
    answersOk(text)(link);
    link.busyReads[pathOf(instances::kOutputFile)] = times;
  };
}
// The driver replaces its error reply by its answer.
Step answersAfterError(const std::string& text) {
  return [text](FakeLink& link) {
    link.files.erase(pathOf(instances::kErrorFile));
    answersOk(text)(link);
  };
}
std::vector<uint32_t> withFirst(uint32_t first, std::vector<uint32_t> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

const Step kNothing = [](FakeLink&) {};
const Step kStops = [](FakeLink& link) { link.stopSet = true; };
Step both(Step first, Step second) {
  return [first, second](FakeLink& link) {
    first(link);
    second(link);
  };
}

TEST(DriverExchangeTest, StatesOfOneCall) {
  const std::string receipt = pathOf(instances::kReceiptFile);
  const std::string password = pathOf(instances::kPasswordFile);
  const std::string output = pathOf(instances::kOutputFile);
  const std::vector<std::string> handedOver = {receipt, password};
  const uint32_t kForever = platform::kInfinite;
  const struct {
    const char* what;
    bool owedBefore;
    std::function<void(FakeLink&)> before;  // the link as the call finds it
    std::deque<Step> script;                // taken from the front
    std::string result;
    std::vector<std::string> written;
    std::vector<uint32_t> waits;
    bool owedAfter;
  } cases[] = {
      {"answered at once",
       false,
       kNothing,
       {answersOk("OK 1\nfirst")},
       "OK 1\\nfirst",
       handedOver,
       {2000},
       false},
      {"late: no answer within the time-out",
       false,
       kNothing,
       {kNothing},
       kNotReady,
       handedOver,
       {2000},
       true},
      {"owed, settled during the wait",
       true,
       kNothing,
       {answersOk("OK 1 old"), answersOk("OK 2\nnew")},
       "OK 2\\nnew",
       handedOver,
       {2000, 2000},
       false},
      {"owed, settled while nobody waited",
       true,
       [](FakeLink& link) { answersOk("OK 1 old")(link); },
       {kNothing, answersOk("OK 2\nnew")},
       "OK 2\\nnew",
       handedOver,
       {2000, 2000},
       false},
      // Very late: the owed reply does not come within this call's time-out
      // either.
      {"owed and not settled",
       true,
       kNothing,
       {kNothing},
       kNotReady,
       {},
       {2000},
       true},
      // A marker in the owed reply is no answer, and keeps the limit.
      {"owed, driver busy",
       true,
       kNothing,
       {answers(instances::kErrorFile, "E103: busy"), kNothing},
       kNotReady,
       {},
       {2000, 2000},
       true},
      {"busy reply file, then readable",
       false,
       kNothing,
       {answersBusy("OK 1", 2)},
       "OK 1",
       handedOver,
       {2000, 100, 100},
       false},
      {"busy reply file past the time-out",
       false,
       kNothing,
       {answersBusy("OK 1", 1000)},
       "Bad SR_OUT/SR_ERR: " + output,
       handedOver,
       withFirst(2000, std::vector<uint32_t>(20, 100)),
       false},
      {"not-ready marker lifts the limit",
       false,
       kNothing,
       {answers(instances::kErrorFile, "E096: not ready"),
        answersAfterError("OK 1")},
       "OK 1",
       handedOver,
       {2000, kForever},
       false},
      {"busy marker lifts the limit",
       false,
       kNothing,
       {answers(instances::kErrorFile, "E103: busy"),
        answersAfterError("OK 1")},
       "OK 1",
       handedOver,
       {2000, kForever},
       false},
      {"busy request file, then free",
       false,
       [](FakeLink& link) {
         link.busyOpens[pathOf(instances::kReceiptFile)] = 1;
       },
       {kNothing, answersOk("OK 1")},
       "OK 1",
       handedOver,
       // Writing the request and waiting for its reply have a time-out
       // each.
       {100, 2000},
       false},
      {"busy request file past the time-out",
       false,
       [](FakeLink& link) {
         link.busyOpens[pathOf(instances::kReceiptFile)] = 1000;
       },
       {},
       "Bad SR_DATI: " + receipt,
       {},
       std::vector<uint32_t>(20, 100),
       false},
      {"stop before the call",
       false,
       [](FakeLink& link) { link.stopSet = true; },
       {},
       kNotReady,
       {},
       {},
       false},
      {"stop during the owed wait",
       true,
       kNothing,
       {kStops},
       kNotReady,
       {},
       {2000},
       true},
      {"stop as the owed reply comes",
       true,
       kNothing,
       {both(kStops, answersOk("OK 1 old"))},
       kNotReady,
       {},
       {2000},
       true},
      {"stop during the owed reply's busy file",
       true,
       kNothing,
       {answersBusy("OK 1 old", 5), kStops},
       kNotReady,
       {},
       {2000, 100},
       true},
      {"stop during a busy request file",
       false,
       [](FakeLink& link) {
         link.busyOpens[pathOf(instances::kReceiptFile)] = 5;
       },
       {kStops},
       kNotReady,
       {},
       {100},
       false},
      {"stop during the wait for the password file",
       false,
       [](FakeLink& link) {
         link.busyOpens[pathOf(instances::kPasswordFile)] = 5;
       },
       {kStops},
       kNotReady,
       {receipt},
       {100},
       false},
      // The driver has the receipt: its reply still reaches the caller.
      {"stop during the own reply's wait",
       false,
       kNothing,
       {both(kStops, answersOk("OK 1"))},
       "OK 1",
       handedOver,
       {2000},
       false},
      {"stop during the own reply's busy file",
       false,
       kNothing,
       {answersBusy("OK 1", 1), kStops},
       "OK 1",
       handedOver,
       {2000, 100},
       false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    instances::LinkRuntime runtime;
    runtime.directoryWatch.following.store(true);
    if (row.owedBefore) runtime.replyOwed.owe();
    instances::DriverInstance instance(kPort, kDir, "pw", kTimeoutMs);
    instance.runtime = &runtime;
    FakeLink link;
    row.before(link);
    link.script.assign(row.script.begin(), row.script.end());

    bool handed = false;
    std::string result = runExchange(
        link, instance, "a\\nb", [] { return false; }, &handed);

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(link.written, row.written);
    // Handed over exactly when both request files were written.
    EXPECT_EQ(handed, row.written == handedOver);
    EXPECT_EQ(link.waits, row.waits);
    EXPECT_EQ(runtime.replyOwed.owed(), row.owedAfter);
    if (row.written == handedOver) {
      EXPECT_EQ(link.files[receipt], "a\nb");
      EXPECT_EQ(link.files[password], "pw");
    }
  }
}

// A reply that comes after two callers' time-outs: the first caller handed
// its receipt over and gave up, the second writes nothing, and the third
// drops the reply once it has come and hands its own receipt over.
TEST(DriverExchangeTest, VeryLateReplyHoldsTheLinkUntilItComes) {
  instances::LinkRuntime runtime;
  runtime.directoryWatch.following.store(true);
  instances::DriverInstance instance(kPort, kDir, "pw", kTimeoutMs);
  instance.runtime = &runtime;
  FakeLink link;
  auto call = [&](const std::string& receipt) {
    bool handed = false;
    return runExchange(
        link, instance, receipt, [] { return false; }, &handed);
  };
  const std::string receipt = pathOf(instances::kReceiptFile);
  const std::string password = pathOf(instances::kPasswordFile);

  link.script = {kNothing};
  EXPECT_EQ(call("first"), kNotReady);
  link.script = {kNothing};
  EXPECT_EQ(call("second"), kNotReady);
  EXPECT_EQ(link.files[receipt], "first");
  answersOk("OK 1\nfirst")(link);
  link.script = {kNothing, answersOk("OK 2\nthird")};
  EXPECT_EQ(call("third"), "OK 2\\nthird");

  EXPECT_EQ(link.written,
            (std::vector<std::string>{receipt, password, receipt, password}));
  EXPECT_EQ(link.files[receipt], "third");
  EXPECT_EQ(link.waits, (std::vector<uint32_t>{2000, 2000, 2000, 2000}));
  EXPECT_FALSE(runtime.replyOwed.owed());
}

}  // namespace
}  // namespace exchange
