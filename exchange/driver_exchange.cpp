#include "exchange/driver_exchange.h"

#include <cstdint>
#include <optional>

#include "exchange/replace_all.h"
#include "platform/console_line.h"
#include "instances/exchange_names.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/text_file.h"

namespace exchange {
namespace {

constexpr char kLineEnd[] = "\n";
constexpr char kLineEndEscape[] = "\\n";

std::string exchangePath(const instances::DriverInstance& instance,
                         const char* baseName) {
  return platform::joinPath(instance.workingDir,
                            instances::exchangeFileName(baseName, instance.comPort));
}

bool beginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Writes the receipt, then the password, through one stream. Returns the
// result text of a failure, or nothing when the driver has its request.
std::optional<std::string> writeRequest(const instances::DriverInstance& instance,
                                        const std::string& receipt) {
  platform::TextWriteStream stream;
  std::string receiptPath = exchangePath(instance, instances::kReceiptFile);
  if (!stream.open(receiptPath)) return "Bad SR_DATI: " + receiptPath;
  stream.write(replaceAll(receipt, kLineEndEscape, kLineEnd));
  stream.close();

  // A failed write or close of the receipt keeps the stream in error, so it
  // shows here, once the password file has been created or emptied.
  std::string passwordPath = exchangePath(instance, instances::kPasswordFile);
  if (!stream.open(passwordPath)) return "Bad SR_START: " + passwordPath;
  stream.write(instance.password);
  // A failure of the password file itself goes unnoticed: the driver may
  // still answer, and the wait tells.
  stream.close();
  return std::nullopt;
}

// Waits for the driver's reply and reads it; waits again, for good without a
// limit, while the driver reports itself not ready or busy.
std::string awaitReply(instances::DriverInstance& instance) {
  std::string outputPath = exchangePath(instance, instances::kOutputFile);
  std::string errorPath = exchangePath(instance, instances::kErrorFile);
  for (;;) {
    // Read at every wait: a call on this link may have set it to -1, whose
    // bits are platform::kInfinite.
    auto timeoutMs = static_cast<uint32_t>(instance.waitTimeout.load());
    platform::WaitResult waited = instance.fileEvent->wait(timeoutMs);
    if (waited.outcome == platform::WaitOutcome::kTimedOut) {
      platform::writeConsoleLine("Vesk1 (" + std::to_string(instance.comPort) +
                             ") not ready!");
      return "ERROR: Vesk not ready!";
    }
    if (waited.outcome == platform::WaitOutcome::kFailed) {
      platform::writeConsoleLine(
          "Error: " + std::to_string(static_cast<unsigned>(waited.error)));
      return "ERROR";
    }
    // Reset before the reply files are looked at, so that a reply file added
    // meanwhile still wakes the next wait.
    instance.fileEvent->reset();

    bool outputExists = platform::fileExists(outputPath);
    bool errorExists = platform::fileExists(errorPath);
    if (!outputExists && !errorExists) return "ERROR";
    const std::string& replyPath = errorExists ? errorPath : outputPath;
    std::string reply;
    if (!platform::readTextFile(replyPath, &reply)) {
      return "Bad SR_OUT/SR_ERR: " + replyPath;
    }
    reply = replaceAll(reply, kLineEnd, kLineEndEscape);
    if (errorExists && (beginsWith(reply, instances::kNotReadyMarker) ||
                        beginsWith(reply, instances::kBusyMarker))) {
      instance.waitTimeout.store(-1);
      continue;
    }
    return reply;
  }
}

}  // namespace

std::string runExchange(instances::DriverInstance& instance,
                        const std::string& receipt) {
  // Reset before the request files exist, so that the signal of a driver
  // that answers at once is kept.
  instance.fileEvent->reset();
  if (std::optional<std::string> failure = writeRequest(instance, receipt)) {
    return *failure;
  }
  return awaitReply(instance);
}

}  // namespace exchange
