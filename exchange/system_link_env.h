// The real files and events of a driver link for an exchange: its request
// stream, the files of its working directory, its fileEvent and
// replyWritten, and the service's stopEvent. One per exchange, on the
// thread of its print call.
#ifndef EXCHANGE_SYSTEM_LINK_ENV_H_
#define EXCHANGE_SYSTEM_LINK_ENV_H_

#include "exchange/link_env.h"
#include "instances/link_runtime.h"
#include "platform/event.h"
#include "platform/text_file.h"

namespace exchange {

class SystemLinkEnv final : public LinkEnv {
 public:
  // REQUIRES: `runtime` and `stop` outlive the object.
  SystemLinkEnv(instances::LinkRuntime& runtime, platform::Event& stop)
      : runtime_(runtime), stop_(stop) {}

  Opened openRequest(const std::string& path) override;
  void writeRequest(const std::string& text) override;
  void closeRequest() override;
  bool requestFailed() const override;
  void removeFile(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  platform::ReadOutcome readFinished(const std::string& path,
                                     std::string* text) override;
  void reset(Signal signal) override;
  Wake wait(Signal signal, Stop stop, uint32_t timeoutMs) override;
  Wake pause(uint32_t timeoutMs) override;
  bool stopped() override;
  std::chrono::steady_clock::time_point now() override;
  uint32_t busyRetryMs() const override;

 private:
  platform::Event& event(Signal signal);

  instances::LinkRuntime& runtime_;
  platform::Event& stop_;
  platform::TextWriteStream stream_;
};

}  // namespace exchange

#endif  // EXCHANGE_SYSTEM_LINK_ENV_H_
