#include "exchange/system_link_env.h"

namespace exchange {
namespace {

// The wake of a wait for one event; `signalled` is what its being set means.
LinkEnv::Wake toWake(platform::WaitResult waited, LinkEnv::Woken signalled) {
  switch (waited.outcome) {
    case platform::WaitOutcome::kSignalled:
      return {signalled, 0};
    case platform::WaitOutcome::kTimedOut:
      return {LinkEnv::Woken::kTimedOut, 0};
    case platform::WaitOutcome::kFailed:
      break;
  }
  return {LinkEnv::Woken::kFailed, waited.error};
}

}  // namespace

LinkEnv::Opened SystemLinkEnv::openRequest(const std::string& path) {
  if (stream_.open(path)) return Opened::kOpened;
  return stream_.busy() ? Opened::kBusy : Opened::kFailed;
}

void SystemLinkEnv::writeRequest(const std::string& text) {
  stream_.write(text);
}

void SystemLinkEnv::closeRequest() { stream_.close(); }

bool SystemLinkEnv::requestFailed() const { return stream_.failed(); }

void SystemLinkEnv::removeFile(const std::string& path) {
  platform::removeFile(path);
}

bool SystemLinkEnv::fileExists(const std::string& path) {
  return platform::fileExists(path);
}

platform::ReadOutcome SystemLinkEnv::readFinished(const std::string& path,
                                                  std::string* text) {
  return platform::readFinishedTextFile(path, text);
}

platform::Event& SystemLinkEnv::event(Signal signal) {
  return signal == Signal::kReplyAdded ? runtime_.fileEvent
                                       : runtime_.replyWritten;
}

void SystemLinkEnv::reset(Signal signal) { event(signal).reset(); }

LinkEnv::Wake SystemLinkEnv::wait(Signal signal, Stop stop,
                                  uint32_t timeoutMs) {
  if (stop == Stop::kIgnored) {
    return toWake(event(signal).wait(timeoutMs), Woken::kSignalled);
  }
  platform::EitherResult waited =
      platform::waitForEither(stop_, event(signal), timeoutMs);
  switch (waited.outcome) {
    case platform::EitherOutcome::kFirst:
      return {Woken::kStopped, 0};
    case platform::EitherOutcome::kSecond:
      return {Woken::kSignalled, 0};
    case platform::EitherOutcome::kTimedOut:
      return {Woken::kTimedOut, 0};
    case platform::EitherOutcome::kFailed:
      break;
  }
  return {Woken::kFailed, waited.error};
}

LinkEnv::Wake SystemLinkEnv::pause(uint32_t timeoutMs) {
  return toWake(stop_.wait(timeoutMs), Woken::kStopped);
}

bool SystemLinkEnv::stopped() { return stop_.isSet(); }

std::chrono::steady_clock::time_point SystemLinkEnv::now() {
  return std::chrono::steady_clock::now();
}

uint32_t SystemLinkEnv::busyRetryMs() const {
  return platform::kBusyFileRetryMs;
}

}  // namespace exchange
