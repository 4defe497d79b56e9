#include "soap/engine_logs.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "config/log_settings.h"
#include "platform/console_line.h"
#include "platform/rotating_file.h"
#include "soap/context_state.h"
#include "soap/head_filter.h"
#include "soap/socket_number.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

// Process-wide: one object per file rotates it, however many connections
// write to it, and traceSocket() reaches TEST.log with no context at all.
// RECV.log and SENT.log are binary so that no platform converts line ends;
// TEST.log is text. Never destroyed: connection threads may still log while
// the process ends, after its static objects are gone.
platform::RotatingFile& receivedLog =
    *new platform::RotatingFile("RECV.log", false);
platform::RotatingFile& sentLog =
    *new platform::RotatingFile("SENT.log", false);
platform::RotatingFile& traceLog =
    *new platform::RotatingFile("TEST.log", true);

struct LogState {
  static constexpr char kPluginId[] = "Varnolt-engine-logs";
  // The functions that the logging ones wrap; set on the listener and
  // copied.
  decltype(soap::frecv) nextReceive = nullptr;
  decltype(soap::fsend) nextSend = nullptr;
  // Whether bodies reach RECV.log and SENT.log; set on the listener and
  // copied.
  bool logBodies = true;
  // What of each direction of the connection reaches RECV.log and SENT.log
  // when bodies are not logged.
  HeadFilter receivedHead;
  HeadFilter sentHead;

  LogState copied() const {
    LogState copy;
    copy.nextReceive = nextReceive;
    copy.nextSend = nextSend;
    copy.logBodies = logBodies;
    return copy;
  }
};

size_t receiveAndLog(soap* context, char* buffer, size_t length) {
  LogState& state = stateOf<LogState>(context);
  size_t count = state.nextReceive(context, buffer, length);
  if (state.logBodies) {
    receivedLog.append(buffer, count);
  } else {
    std::string head = state.receivedHead.pass(buffer, count);
    receivedLog.append(head.data(), head.size());
  }
  return count;
}

// The bytes are logged before they are handed to the socket, so a reply cut
// short by a broken connection still shows in full what was being sent.
int logAndSend(soap* context, const char* bytes, size_t length) {
  LogState& state = stateOf<LogState>(context);
  if (state.logBodies) {
    sentLog.append(bytes, length);
  } else {
    std::string head = state.sentHead.pass(bytes, length);
    sentLog.append(head.data(), head.size());
  }
  return state.nextSend(context, bytes, length);
}

// One line of TEST.log, prefixed with the number of `socket`.
void traceLine(SOAP_SOCKET socket, const char* format, std::va_list arguments) {
  char line[1024];
  int prefix = std::snprintf(line, sizeof line,
                             "socket %s: ", socketNumber(socket).c_str());
  int body =
      std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
  // A line longer than the buffer is cut to it, keeping room for its end.
  size_t length =
      static_cast<size_t>(prefix) + (body < 0 ? 0 : static_cast<size_t>(body));
  if (length > sizeof line - 1) length = sizeof line - 1;
  // The client's text in it (a header, an origin) may hold control
  // characters, which must not end the line or reach a terminal.
  std::string shown = platform::withVisibleControls(std::string(line, length));
  shown += '\n';
  traceLog.append(shown.data(), shown.size());
}

}  // namespace

void configureEngineLogs(soap* listener, const config::LogSettings& settings) {
  platform::RotationLimits limits{settings.fileSize, settings.fileCount};
  for (platform::RotatingFile* log : {&receivedLog, &sentLog, &traceLog}) {
    log->setLimits(limits);
  }
  stateOf<LogState>(listener).logBodies = settings.receipts;
}

bool installEngineLogs(soap* listener) {
  auto* state = attachState<LogState>(listener);
  if (state == nullptr) return false;
  state->nextReceive = listener->frecv;
  state->nextSend = listener->fsend;
  listener->frecv = receiveAndLog;
  listener->fsend = logAndSend;
  return true;
}

void trace(soap* context, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  traceLine(context->socket, format, arguments);
  va_end(arguments);
}

void traceSocket(SOAP_SOCKET socket, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  traceLine(socket, format, arguments);
  va_end(arguments);
}

}  // namespace soapbinding
