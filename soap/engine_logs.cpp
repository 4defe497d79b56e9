#include "soap/engine_logs.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/log_file.h"
#include "soap/hook_state.h"
#include "soap/socket_number.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

// One log file of the process. Its handle is opened by the first record and
// kept until the process ends; the lock makes each record one piece in the
// file and keeps the shared buffer to one writer at a time.
class LogFile final {
 public:
  // Not constexpr: with mingw-w64's posix threads std::mutex has no constant
  // constructor.
  LogFile(const char* name, const char* mode) : name_(name), mode_(mode) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // A log that cannot be opened is tried again by the next record, so that
  // a directory that was full or locked for a moment does not end logging.
  void append(const char* bytes, size_t length) {
    if (length == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) file_ = platform::openLogFile(name_, mode_);
    if (file_ == nullptr) return;
    std::fwrite(bytes, 1, length, file_);
    std::fflush(file_);
  }

 private:
  const char* const name_;
  const char* const mode_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;  // guarded by mutex_
};

// RECV.log and SENT.log are binary so that no platform converts line ends;
// TEST.log is text.
LogFile receivedLog("RECV.log", "ab");
LogFile sentLog("SENT.log", "ab");
LogFile traceLog("TEST.log", "a");

size_t receiveAndLog(soap* context, char* buffer, size_t length) {
  size_t count = hookState(context).engine.receive(context, buffer, length);
  receivedLog.append(buffer, count);
  return count;
}

// The bytes are logged before they are handed to the socket, so a reply cut
// short by a broken connection still shows in full what was being sent.
int logAndSend(soap* context, const char* bytes, size_t length) {
  sentLog.append(bytes, length);
  return hookState(context).engine.send(context, bytes, length);
}

}  // namespace

bool installEngineLogs(soap* listener) {
  HookState* state = attachHookState(listener);
  if (state == nullptr) return false;
  state->engine.receive = listener->frecv;
  state->engine.send = listener->fsend;
  listener->frecv = receiveAndLog;
  listener->fsend = logAndSend;
  return true;
}

void trace(soap* context, const char* format, ...) {
  char line[1024];
  int prefix = std::snprintf(
      line, sizeof line, "socket %s: ", socketNumber(context->socket).c_str());
  std::va_list arguments;
  va_start(arguments, format);
  int body =
      std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
  va_end(arguments);
  // A line longer than the buffer is cut to it, keeping room for its end.
  size_t length =
      static_cast<size_t>(prefix) + (body < 0 ? 0 : static_cast<size_t>(body));
  if (length > sizeof line - 2) length = sizeof line - 2;
  line[length] = '\n';
  traceLog.append(line, length + 1);
}

}  // namespace soapbinding
