#include "exchange/driver_exchange.h"

#include <cstdint>
#include <optional>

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

// Writes the receipt, then the password, through one stream. Returns the
// result text of a failure, or nothing when the driver has its request.
std::optional<std::string> writeRequest(
    const instances::DriverInstance& instance, const std::string& receipt) {
  platform::TextWriteStream stream;
  std::string receiptPath = exchangePath(instance, instances::kReceiptFile);
  if (!stream.open(receiptPath)) return "Bad SR_DATI: " + receiptPath;
  stream.write(replaceAll(receipt, kLineEndEscape, kLineEnd));
  stream.close();

  std::string passwordPath = exchangePath(instance, instances::kPasswordFile);
  // The password file starts the driver, so a receipt that is not on disk
  // whole (a full disk cuts it) never gets one; what was written goes.
  if (stream.failed()) {
    platform::removeFile(receiptPath);
    return "Bad SR_START: " + passwordPath;
  }
  if (!stream.open(passwordPath)) return "Bad SR_START: " + passwordPath;
  stream.write(instance.password);
  // A failure of the password file itself goes unnoticed: the driver may
  // still answer, and the wait tells.
  stream.close();
  return std::nullopt;
}

// A console line about the driver link of `instance`.
void writeLinkLine(const instances::DriverInstance& instance,
                   const char* text) {
  platform::writeConsoleLine("Vesk1 (" + std::to_string(instance.comPort) +
                             ") " + text);
}

std::string notReady(const instances::DriverInstance& instance) {
  writeLinkLine(instance, "not ready!");
  return "ERROR: Vesk not ready!";
}

struct Reply {
  enum class Outcome { kAnswered, kTimedOut, kWaitFailed };
  Outcome outcome;
  std::string result;  // the reply text, or the failure's result text
};

// Waits for the driver's reply and reads it; waits again, for good without a
// limit, while the driver reports itself not ready or busy.
Reply awaitReply(instances::DriverInstance& instance) {
  std::string outputPath = exchangePath(instance, instances::kOutputFile);
  std::string errorPath = exchangePath(instance, instances::kErrorFile);
  for (;;) {
    // Read at every wait: a call on this link may have set it to -1, whose
    // bits are platform::kInfinite.
    auto timeoutMs = static_cast<uint32_t>(instance.waitTimeout.load());
    platform::WaitResult waited = instance.runtime->fileEvent.wait(timeoutMs);
    if (waited.outcome == platform::WaitOutcome::kTimedOut) {
      return {Reply::Outcome::kTimedOut, notReady(instance)};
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
    if (!platform::readTextFile(replyPath, &reply)) {
      return {Reply::Outcome::kAnswered, "Bad SR_OUT/SR_ERR: " + replyPath};
    }
    reply = replaceAll(reply, kLineEnd, kLineEndEscape);
    if (errorExists && (beginsWith(reply, instances::kNotReadyMarker) ||
                        beginsWith(reply, instances::kBusyMarker))) {
      instance.waitTimeout.store(-1);
      continue;
    }
    return {Reply::Outcome::kAnswered, reply};
  }
}

// The exchange files carry no mark of the receipt they answer, so a reply
// that comes after its caller gave up would be read by the next caller. It
// is waited for, within this call's own time-out, and dropped before the
// link takes a new receipt. Returns the result text when this call must end
// without writing anything, or nothing when the link is free.
std::optional<std::string> settleOwedReply(
    instances::DriverInstance& instance) {
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.replyOwed) return std::nullopt;
  Reply owed = awaitReply(instance);
  // A failed wait settles nothing.
  if (owed.outcome == Reply::Outcome::kWaitFailed) return owed.result;
  // A driver that lost the exchange must not stall the link for good, so
  // only one call waits for its reply in vain.
  runtime.replyOwed = false;
  if (owed.outcome == Reply::Outcome::kTimedOut) return owed.result;
  writeLinkLine(instance, "late reply discarded");
  return std::nullopt;
}

}  // namespace

std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt) {
  // A service that is stopping waits for the exchanges in progress, not for
  // new ones: a receipt handed over now might print with nobody left to
  // take its reply.
  if (instances::exchangesClosed.load()) return notReady(instance);
  // Without its watcher the link would never notice the driver's reply, so
  // the driver gets no receipt that its caller is then told failed.
  LinkRuntime& runtime = *instance.runtime;
  if (!runtime.directoryWatch.following.load()) return notReady(instance);
  if (std::optional<std::string> failure = settleOwedReply(instance)) {
    return *failure;
  }
  // Reset before the request files exist, so that the signal of a driver
  // that answers at once is kept.
  runtime.fileEvent.reset();
  if (std::optional<std::string> failure = writeRequest(instance, receipt)) {
    return *failure;
  }
  Reply reply = awaitReply(instance);
  runtime.replyOwed = reply.outcome != Reply::Outcome::kAnswered;
  return reply.result;
}

}  // namespace exchange
