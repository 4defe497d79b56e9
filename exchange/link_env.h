// What an exchange does with its link's files and events, behind one small
// interface, so that the exchange's states can be driven in-process: the
// request files it writes, the reply files it tests and reads, its waits on
// the link's signals and on the service's stop, and the clock its time-outs
// run on. SystemLinkEnv (system_link_env.h) is the real link.
#ifndef EXCHANGE_LINK_ENV_H_
#define EXCHANGE_LINK_ENV_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/text_file.h"

namespace exchange {

class LinkEnv {
 public:
  // The link's signals, each set by its directory watcher.
  enum class Signal {
    kReplyAdded,   // fileEvent: the driver added a reply file
    kFileWritten,  // replyWritten: a file was written, or closed after it
  };
  // Whether a wait ends when the stop is set.
  enum class Stop { kEndsWait, kIgnored };
  enum class Woken { kSignalled, kStopped, kTimedOut, kFailed };
  struct Wake {
    Woken woken;
    int error;  // the system's error number when kFailed, else 0
  };
  enum class Opened { kOpened, kBusy, kFailed };

  virtual ~LinkEnv() = default;

  // The request stream of one exchange, with platform::TextWriteStream's
  // error state: once an open, a write or a close has failed, every later
  // open fails and requestFailed() is true. kBusy when another program holds
  // the file and the open may be tried again (TextWriteStream::busy()).
  // REQUIRES: no request file is open.
  virtual Opened openRequest(const std::string& path) = 0;
  // Writes `text` into the open request file, each LF stored as CR LF.
  virtual void writeRequest(const std::string& text) = 0;
  virtual void closeRequest() = 0;
  virtual bool requestFailed() const = 0;

  // platform::removeFile(), platform::fileExists() and
  // platform::readFinishedTextFile() on the link's directory.
  virtual void removeFile(const std::string& path) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  virtual platform::ReadOutcome readFinished(const std::string& path,
                                             std::string* text) = 0;

  // Unsets `signal`; later waits block until it is set again.
  virtual void reset(Signal signal) = 0;
  // Waits until `signal` is set, or with Stop::kEndsWait the stop, or
  // `timeoutMs` milliseconds pass (platform::kInfinite never). The stop
  // wins when both are set. kFailed when the system refuses the wait.
  virtual Wake wait(Signal signal, Stop stop, uint32_t timeoutMs) = 0;
  // Waits until the stop is set (kStopped) or `timeoutMs` milliseconds pass
  // (kTimedOut).
  virtual Wake pause(uint32_t timeoutMs) = 0;
  // True once the stop is set.
  virtual bool stopped() = 0;

  // Where the time-outs are measured.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // How long a busy file rests at most before it is tried again
  // (platform::kBusyFileRetryMs).
  virtual uint32_t busyRetryMs() const = 0;
};

}  // namespace exchange

#endif  // EXCHANGE_LINK_ENV_H_
