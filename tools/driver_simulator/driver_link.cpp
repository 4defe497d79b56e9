#include "tools/driver_simulator/driver_link.h"

#include <chrono>
#include <thread>

#include "instances/exchange_names.h"
#include "platform/console_line.h"
#include "tools/driver_simulator/escapes.h"
#include "tools/driver_simulator/reply_plan.h"

namespace simulator {
namespace {

void pause(int milliseconds) {
  if (milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace

DriverLink::DriverLink(const LinkOption& link, const SimulatorOptions& options,
                       Journal& journal)
    : directory_(link.workingDir, link.comPort),
      options_(options),
      journal_(journal) {}

DriverLink::~DriverLink() {
  changes_.reset();
  platform::closeDirectory(dirHandle_);
}

bool DriverLink::open(std::string* failure) {
  int error = 0;
  dirHandle_ = platform::openDirectory(directory_.workingDir(), &error);
  if (dirHandle_.valid()) {
    changes_ = platform::DirChangeSource::open(dirHandle_, this, &error);
  }
  if (!changes_) {
    *failure = "cannot follow " + directory_.workingDir() + ", error " +
               std::to_string(error);
  }
  return changes_ != nullptr;
}

std::string DriverLink::serve() {
  serveWaitingRequest();
  const std::string passwordName =
      directory_.fileName(instances::kPasswordFile);
  for (;;) {
    platform::ChangeBatch batch = changes_->next();
    if (batch.kind != platform::ChangeBatch::Kind::kChanges) {
      return "following " + directory_.workingDir() + " failed, error " +
             std::to_string(batch.error);
    }
    bool requested = batch.records.empty();  // lost changes: look anyway
    for (const platform::ChangeRecord& record : batch.records) {
      requested |= record.name == passwordName &&
                   (record.action == platform::ChangeAction::kAdded ||
                    record.action == platform::ChangeAction::kModified);
    }
    if (requested) serveWaitingRequest();
  }
}

void DriverLink::serveWaitingRequest() {
  // The password file is the request: the service writes it last, after the
  // receipt is complete. Removing it takes the request, so the further
  // notices that the same request causes find nothing to serve.
  if (!directory_.exists(instances::kPasswordFile)) return;
  std::optional<std::string> receipt = directory_.read(instances::kReceiptFile);
  directory_.remove(instances::kPasswordFile);
  unsigned number = ++received_;
  if (!receipt) {
    say("Receipt #" + std::to_string(number) + " unreadable");
    return;
  }
  say("Receipt #" + std::to_string(number) + ": " + encodeEscapes(*receipt));
  journal_.record(directory_.comPort(), number, *receipt);
  if (!options_.silent) answer(*receipt, number);
}

void DriverLink::answer(const std::string& receipt, unsigned number) {
  pause(number == 1 && options_.firstDelayMs ? *options_.firstDelayMs
                                             : options_.delayMs);
  if (options_.notReadyMs) {
    removeReplies();
    addError(kNotReadyText);
    say("Not ready #" + std::to_string(number));
    pause(*options_.notReadyMs);
  }
  ReplyPlan plan = planReply(options_, receipt, number);
  removeReplies();
  // The output is complete before the file that announces the reply exists.
  if (plan.output) directory_.write(instances::kOutputFile, *plan.output);
  bool added = plan.error ? addError(*plan.error)
                          : directory_.add(instances::kDoneFile, "");
  say((added ? "Answered #" : "Could not answer #") + std::to_string(number));
}

bool DriverLink::addError(const std::string& text) {
  if (options_.writeSlowlyMs) {
    return directory_.addSlowly(instances::kErrorFile, text,
                                *options_.writeSlowlyMs);
  }
  return directory_.add(instances::kErrorFile, text);
}

void DriverLink::removeReplies() {
  directory_.remove(instances::kOutputFile);
  directory_.remove(instances::kErrorFile);
  directory_.remove(instances::kDoneFile);
}

void DriverLink::say(const std::string& line) const {
  platform::writeConsoleLine(
      "COM " + instances::portSuffix(directory_.comPort()) + ": " + line);
}

}  // namespace simulator
