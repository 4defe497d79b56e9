#include "exchange/driver_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "exchange/replace_all.h"
#include "exchange/system_link_env.h"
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

// The milliseconds left of a wait that may last `limitMs` from its start,
// on the clock of `env`; platform::kInfinite never runs out.
class WaitLimit final {
 public:
  WaitLimit(LinkEnv& env, uint32_t limitMs)
      : env_(env),
        unlimited_(limitMs == platform::kInfinite),
        deadline_(env.now() +
                  std::chrono::milliseconds(unlimited_ ? 0 : limitMs)) {}

  void lift() { unlimited_ = true; }

  uint32_t remainingMs() const {
    if (unlimited_) return platform::kInfinite;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - env_.now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
  }

 private:
  LinkEnv& env_;
  bool unlimited_;
  std::chrono::steady_clock::time_point deadline_;
};

// The link's time-out; -1 in the configuration has the bits of
// platform::kInfinite.
WaitLimit linkLimit(LinkEnv& env, const instances::DriverInstance& instance) {
  return WaitLimit(env, static_cast<uint32_t>(instance.waitTimeout.load()));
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

// Opens `path` as the next request file, trying again while another program
// holds the file (on Windows an anti-virus, backup or indexing program may),
// within the link's time-out. Returns the result text of a failure:
// `failure` when the file cannot be opened, not ready once the stop has
// begun, since then no request file is opened, however long the call waited
// to get here. Nothing when the file is open.
std::optional<std::string> openRequestFile(
    LinkEnv& env, const instances::DriverInstance& instance,
    const std::string& path, const WaitLimit& limit,
    const std::string& failure) {
  for (;;) {
    if (env.stopped()) return notReady(instance);
    LinkEnv::Opened opened = env.openRequest(path);
    if (opened == LinkEnv::Opened::kOpened) return std::nullopt;
    uint32_t remainingMs = limit.remainingMs();
    if (opened != LinkEnv::Opened::kBusy || remainingMs == 0) return failure;
    // The stop ends the rest; the look above then tells.
    env.pause(std::min(remainingMs, env.busyRetryMs()));
  }
}

// Writes the receipt, then the password, through one stream. Returns the
// result text of a failure, or nothing when the driver has its request.
std::optional<std::string> writeRequest(
    LinkEnv& env, const instances::DriverInstance& instance,
    const std::string& receipt) {
  WaitLimit limit = linkLimit(env, instance);
  std::string receiptPath = exchangePath(instance, instances::kReceiptFile);
  if (std::optional<std::string> failure = openRequestFile(
          env, instance, receiptPath, limit, "Bad SR_DATI: " + receiptPath)) {
    return failure;
  }
  env.writeRequest(replaceAll(receipt, kLineEndEscape, kLineEnd));
  env.closeRequest();

  std::string passwordPath = exchangePath(instance, instances::kPasswordFile);
  // The password file starts the driver, so a receipt that is not on disk
  // whole (a full disk cuts it) never gets one; what was written goes.
  if (env.requestFailed()) {
    env.removeFile(receiptPath);
    return "Bad SR_START: " + passwordPath;
  }
  if (std::optional<std::string> failure =
          openRequestFile(env, instance, passwordPath, limit,
                          "Bad SR_START: " + passwordPath)) {
    return failure;
  }
  env.writeRequest(instance.password);
  // A failure of the password file itself goes unnoticed: the driver may
  // still answer, and the wait tells.
  env.closeRequest();
  return std::nullopt;
}

std::string callerHasGone(const instances::DriverInstance& instance) {
  writeLinkLine(instance, "caller gone, receipt not written");
  return kCallerGoneResult;
}

struct Reply {
  enum class Outcome { kAnswered, kTimedOut, kWaitFailed, kStopped };
  Outcome outcome;
  std::string result;  // the reply text, or the failure's result text
};

// Whose reply a wait is for.
enum class Awaited {
  // This call's own receipt: once the driver says it is not ready or busy,
  // the call waits for its next reply without a limit. The driver has the
  // receipt, so a stop lets the wait run on: its caller gets the reply.
  kOwnReply,
  // The receipt of an earlier call that ran out of time: the driver may have
  // lost that exchange and never answer, so the wait stays within this
  // call's time-out, and a stop ends it, since this call then writes
  // nothing.
  kOwedReply,
};

LinkEnv::Stop stopFor(Awaited awaited) {
  return awaited == Awaited::kOwedReply ? LinkEnv::Stop::kEndsWait
                                        : LinkEnv::Stop::kIgnored;
}

// Reads the reply file at `path` once its writer has finished it, within
// `limit`: a driver may announce its reply while it is still writing it.
// A file still busy when the limit runs out is not read. Nothing when the
// stop ended the wait.
std::optional<platform::ReadOutcome> readFinishedReply(LinkEnv& env,
                                                       const std::string& path,
                                                       const WaitLimit& limit,
                                                       LinkEnv::Stop stop,
                                                       std::string* reply) {
  for (;;) {
    // Reset before the look, so that a writer's close after it still ends
    // the wait below.
    env.reset(LinkEnv::Signal::kFileWritten);
    platform::ReadOutcome read = env.readFinished(path, reply);
    uint32_t remainingMs = limit.remainingMs();
    if (read != platform::ReadOutcome::kBusy || remainingMs == 0) return read;
    LinkEnv::Wake woken = env.wait(LinkEnv::Signal::kFileWritten, stop,
                                   std::min(remainingMs, env.busyRetryMs()));
    if (woken.woken == LinkEnv::Woken::kStopped) return std::nullopt;
  }
}

// Waits for the driver's reply and reads it; waits again while the driver
// reports itself not ready or busy.
Reply awaitReply(LinkEnv& env, instances::DriverInstance& instance,
                 Awaited awaited) {
  std::string outputPath = exchangePath(instance, instances::kOutputFile);
  std::string errorPath = exchangePath(instance, instances::kErrorFile);
  WaitLimit limit = linkLimit(env, instance);
  const LinkEnv::Stop stop = stopFor(awaited);
  for (;;) {
    LinkEnv::Wake waited =
        env.wait(LinkEnv::Signal::kReplyAdded, stop, limit.remainingMs());
    switch (waited.woken) {
      case LinkEnv::Woken::kSignalled:
        break;
      case LinkEnv::Woken::kStopped:
        return {Reply::Outcome::kStopped, ""};
      case LinkEnv::Woken::kTimedOut:
        return {Reply::Outcome::kTimedOut, "ERROR: Vesk not ready!"};
      case LinkEnv::Woken::kFailed:
        platform::writeErrorLine(waited.error);
        return {Reply::Outcome::kWaitFailed, "ERROR"};
    }
    // Reset before the reply files are looked at, so that a reply file added
    // meanwhile still wakes the next wait.
    env.reset(LinkEnv::Signal::kReplyAdded);

    bool outputExists = env.fileExists(outputPath);
    bool errorExists = env.fileExists(errorPath);
    if (!outputExists && !errorExists) {
      return {Reply::Outcome::kAnswered, "ERROR"};
    }
    const std::string& replyPath = errorExists ? errorPath : outputPath;
    std::string reply;
    std::optional<platform::ReadOutcome> read =
        readFinishedReply(env, replyPath, limit, stop, &reply);
    if (!read) return {Reply::Outcome::kStopped, ""};
    if (*read != platform::ReadOutcome::kRead) {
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
// must end without writing anything, or nothing when the link is free. A
// stop while the call waits ends it as not ready, the debt unsettled.
std::optional<std::string> settleOwedReply(
    LinkEnv& env, instances::DriverInstance& instance) {
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.replyOwed.owed()) return std::nullopt;
  Reply owed = awaitReply(env, instance, Awaited::kOwedReply);
  if (owed.outcome == Reply::Outcome::kWaitFailed) return owed.result;
  if (owed.outcome == Reply::Outcome::kStopped) return notReady(instance);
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

std::string runExchange(LinkEnv& env, instances::DriverInstance& instance,
                        const std::string& receipt,
                        const CallerGone& callerGone, bool* handedOver) {
  *handedOver = false;
  // A service that is stopping waits for the exchanges in progress, not for
  // new ones: a receipt handed over now might print with nobody left to
  // take its reply.
  if (env.stopped()) return notReady(instance);
  // Without its watcher the link would never notice the driver's reply, so
  // the driver gets no receipt that its caller is then told failed.
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.directoryWatch.following.load()) return notReady(instance);
  if (callerGone()) return callerHasGone(instance);
  if (std::optional<std::string> failure = settleOwedReply(env, instance)) {
    return *failure;
  }
  // Settling may have taken a time-out's length.
  if (callerGone()) return callerHasGone(instance);
  // Reset before the request files exist, so that the signal of a driver
  // that answers at once is kept.
  env.reset(LinkEnv::Signal::kReplyAdded);
  if (std::optional<std::string> failure =
          writeRequest(env, instance, receipt)) {
    return *failure;
  }
  *handedOver = true;
  Reply reply = awaitReply(env, instance, Awaited::kOwnReply);
  if (reply.outcome != Reply::Outcome::kAnswered) runtime.replyOwed.owe();
  if (reply.outcome == Reply::Outcome::kTimedOut) return notReady(instance);
  return reply.result;
}

std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt,
                        const CallerGone& callerGone, bool* handedOver) {
  SystemLinkEnv env(*instance.runtime, *instances::stopEvent);
  return runExchange(env, instance, receipt, callerGone, handedOver);
}

}  // namespace exchange
