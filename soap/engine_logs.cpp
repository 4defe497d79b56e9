#include "soap/engine_logs.h"

#include <cstdarg>
#include <cstdio>

#include "soap/hook_state.h"
#include "soap/socket_number.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

// RECV.log and SENT.log are binary so that no platform converts line ends;
// TEST.log is text.
struct LogName {
  const char* name;
  const char* mode;
};
constexpr LogName kLogNames[kLogCount] = {
    {"RECV.log", "ab"}, {"SENT.log", "ab"}, {"TEST.log", "a"}};

std::FILE* openLog(soap* context, LogFile which) {
  std::FILE*& file = hookState(context).logs[which];
  if (file == nullptr) {
    file = std::fopen(kLogNames[which].name, kLogNames[which].mode);
  }
  return file;
}

void appendBytes(soap* context, LogFile which, const char* bytes,
                 size_t length) {
  if (length == 0) return;
  std::FILE* file = openLog(context, which);
  if (file == nullptr) return;
  std::fwrite(bytes, 1, length, file);
  std::fflush(file);
}

size_t receiveAndLog(soap* context, char* buffer, size_t length) {
  size_t count = hookState(context).engine.receive(context, buffer, length);
  appendBytes(context, kReceivedLog, buffer, count);
  return count;
}

// The bytes are logged before they are handed to the socket, so a reply cut
// short by a broken connection still shows in full what was being sent.
int logAndSend(soap* context, const char* bytes, size_t length) {
  appendBytes(context, kSentLog, bytes, length);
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
  int prefix = std::snprintf(line, sizeof line, "socket %s: ",
                             socketNumber(context->socket).c_str());
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
  va_end(arguments);

  std::FILE* file = openLog(context, kTraceLog);
  if (file == nullptr) return;
  std::fputs(line, file);
  std::fputc('\n', file);
  std::fflush(file);
}

}  // namespace soapbinding
