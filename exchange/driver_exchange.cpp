#include "exchange/driver_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "exchange/replace_all.h"
#include "instances/exchange_names.h"
#include "instances/link_runtime.h"
#include "instances/shared_state.h"
#include "platform/console_line.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/text_file.h"

namespace exchange {
namespace {

using instances::LinkRuntime;

constexpr char kLineEnd[] = "\n";
constexpr char kLineEndEscape[] = "\\n";

std::string exchangePath(const instances::DriverInstance& instance,
                         const char* baseName) {
  return platform::joinPath(
      instance.workingDir,
      instances::exchangeFileName(baseName, instance.comPort));
}

bool beginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The milliseconds left of a wait that may last `limitMs` from its start;
// platform::kInfinite never runs out.
class WaitLimit final {
 public:
  explicit WaitLimit(uint32_t limitMs)
      : unlimited_(limitMs == platform::kInfinite),
        deadline_(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(unlimited_ ? 0 : limitMs)) {}

  void lift() { unlimited_ = true; }

  uint32_t remainingMs() const {
    if (unlimited_) return platform::kInfinite;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
  }

 private:
  bool unlimited_;
  std::chrono::steady_clock::time_point deadline_;
};

// Opens `path` through `stream`, trying again while another program holds
// the file (on Windows an anti-virus, backup or indexing program may),
// within the link's time-out.
bool openRequestFile(platform::TextWriteStream& stream, const std::string& path,
                     const WaitLimit& limit) {
  while (!stream.open(path)) {
    uint32_t remainingMs = limit.remainingMs();
    if (!stream.busy() || remainingMs == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(
        std::min(remainingMs, platform::kBusyFileRetryMs)));
  }
  return true;
}

// Writes the receipt, then the password, through one stream. Returns the
// result text of a failure, or nothing when the driver has its request.
std::optional<std::string> writeRequest(
    const instances::DriverInstance& instance, const std::string& receipt) {
  platform::TextWriteStream stream;
  WaitLimit limit(static_cast<uint32_t>(instance.waitTimeout.load()));
  std::string receiptPath = exchangePath(instance, instances::kReceiptFile);
  if (!openRequestFile(stream, receiptPath, limit)) {
    return "Bad SR_DATI: " + receiptPath;
  }
  stream.write(replaceAll(receipt, kLineEndEscape, kLineEnd));
  stream.close();

  std::string passwordPath = exchangePath(instance, instances::kPasswordFile);
  // The password file starts the driver, so a receipt that is not on disk
  // whole (a full disk cuts it) never gets one; what was written goes.
  if (stream.failed()) {
    platform::removeFile(receiptPath);
    return "Bad SR_START: " + passwordPath;
  }
  if (!openRequestFile(stream, passwordPath, limit)) {
    return "Bad SR_START: " + passwordPath;
  }
  stream.write(instance.password);
  // A failure of the password file itself goes unnoticed: the driver may
  // still answer, and the wait tells.
  stream.close();
  return std::nullopt;
}

// A console line about the driver link of `instance`.
void writeLinkLine(const instances::DriverInstance& instance,
                   const std::string& text) {
  platform::writeConsoleLine("Vesk1 (" + std::to_string(instance.comPort) +
                             ") " + text);
}

std::string notReady(const instances::DriverInstance& instance) {
  writeLinkLine(instance, "not ready!");
  return "ERROR: Vesk not ready!";
}

std::string callerHasGone(const instances::DriverInstance& instance) {
  writeLinkLine(instance, "caller gone, receipt not written");
  return kCallerGoneResult;
}

struct Reply {
  enum class Outcome { kAnswered, kTimedOut, kWaitFailed };
  Outcome outcome;
  std::string result;  // the reply text, or the failure's result text
};

// Whose reply a wait is for.
enum class Awaited {
  // This call's own receipt: once the driver says it is not ready or busy,
  // the call waits for its next reply without a limit.
  kOwnReply,
  // The receipt of an earlier call that ran out of time: the driver may have
  // lost that exchange and never answer, so the wait stays within this
  // call's time-out.
  kOwedReply,
};

// Reads the reply file at `path` once its writer has finished it, within
// `limit`: a driver may announce its reply while it is still writing it.
// A file still busy when the limit runs out is not read.
platform::ReadOutcome readFinishedReply(instances::DriverInstance& instance,
                                        const std::string& path,
                                        const WaitLimit& limit,
                                        std::string* reply) {
  for (;;) {
    // Reset before the look, so that a writer's close after it still ends
    // the wait below.
    instance.runtime->replyWritten.reset();
    platform::ReadOutcome read = platform::readFinishedTextFile(path, reply);
    uint32_t remainingMs = limit.remainingMs();
    if (read != platform::ReadOutcome::kBusy || remainingMs == 0) return read;
    instance.runtime->replyWritten.wait(
        std::min(remainingMs, platform::kBusyFileRetryMs));
  }
}

// Waits for the driver's reply and reads it; waits again while the driver
// reports itself not ready or busy.
Reply awaitReply(instances::DriverInstance& instance, Awaited awaited) {
  std::string outputPath = exchangePath(instance, instances::kOutputFile);
  std::string errorPath = exchangePath(instance, instances::kErrorFile);
  // -1 in the configuration has the bits of platform::kInfinite.
  WaitLimit limit(static_cast<uint32_t>(instance.waitTimeout.load()));
  for (;;) {
    platform::WaitResult waited =
        instance.runtime->fileEvent.wait(limit.remainingMs());
    if (waited.outcome == platform::WaitOutcome::kTimedOut) {
      return {Reply::Outcome::kTimedOut, "ERROR: Vesk not ready!"};
    }
    if (waited.outcome == platform::WaitOutcome::kFailed) {
      platform::writeErrorLine(waited.error);
      return {Reply::Outcome::kWaitFailed, "ERROR"};
    }
    // Reset before the reply files are looked at, so that a reply file added
    // meanwhile still wakes the next wait.
    instance.runtime->fileEvent.reset();

    bool outputExists = platform::fileExists(outputPath);
    bool errorExists = platform::fileExists(errorPath);
    if (!outputExists && !errorExists) {
      return {Reply::Outcome::kAnswered, "ERROR"};
    }
    const std::string& replyPath = errorExists ? errorPath : outputPath;
    std::string reply;
    if (readFinishedReply(instance, replyPath, limit, &reply) !=
        platform::ReadOutcome::kRead) {
      return {Reply::Outcome::kAnswered, "Bad SR_OUT/SR_ERR: " + replyPath};
    }
    reply = replaceAll(reply, kLineEnd, kLineEndEscape);
    if (errorExists && (beginsWith(reply, instances::kNotReadyMarker) ||
                        beginsWith(reply, instances::kBusyMarker))) {
      if (awaited == Awaited::kOwnReply) limit.lift();
      continue;
    }
    return {Reply::Outcome::kAnswered, reply};
  }
}

// The exchange files carry no mark of the receipt they answer, so a reply
// that comes after its caller gave up would be read by the next caller.
// Until it has come the link writes no receipt: each call waits for it,
// within its own time-out, and drops it. Only a reply that comes settles
// the debt, however late, also one that came while no call waited, which
// the set fileEvent still shows. Returns the result text when this call
// must end without writing anything, or nothing when the link is free.
std::optional<std::string> settleOwedReply(
    instances::DriverInstance& instance) {
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.replyOwed.owed()) return std::nullopt;
  Reply owed = awaitReply(instance, Awaited::kOwedReply);
  if (owed.outcome == Reply::Outcome::kWaitFailed) return owed.result;
  if (owed.outcome == Reply::Outcome::kTimedOut) {
    writeLinkLine(
        instance,
        ("still owes the reply to an earlier receipt (" +
         instances::exchangeFileName(instances::kDoneFile, instance.comPort) +
         " or " +
         instances::exchangeFileName(instances::kErrorFile, instance.comPort) +
         "), receipt not written"));
    return notReady(instance);
  }
  runtime.replyOwed.settle();
  writeLinkLine(instance, "late reply discarded");
  return std::nullopt;
}

}  // namespace

std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt,
                        const CallerGone& callerGone, bool* handedOver) {
  *handedOver = false;
  // A service that is stopping waits for the exchanges in progress, not for
  // new ones: a receipt handed over now might print with nobody left to
  // take its reply.
  if (instances::exchangesClosed.load()) return notReady(instance);
  // Without its watcher the link would never notice the driver's reply, so
  // the driver gets no receipt that its caller is then told failed.
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.directoryWatch.following.load()) return notReady(instance);
  if (callerGone()) return callerHasGone(instance);
  if (std::optional<std::string> failure = settleOwedReply(instance)) {
    return *failure;
  }
  // Settling may have taken a time-out's length.
  if (callerGone()) return callerHasGone(instance);
  // Reset before the request files exist, so that the signal of a driver
  // that answers at once is kept.
  runtime.fileEvent.reset();
  if (std::optional<std::string> failure = writeRequest(instance, receipt)) {
    return *failure;
  }
  *handedOver = true;
  Reply reply = awaitReply(instance, Awaited::kOwnReply);
  if (reply.outcome != Reply::Outcome::kAnswered) runtime.replyOwed.owe();
  if (reply.outcome == Reply::Outcome::kTimedOut) return notReady(instance);
  return reply.result;
}

}  // namespace exchange
