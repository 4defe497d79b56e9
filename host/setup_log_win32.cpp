/*
 * Sends each message to a console stream and through record() to the log file, and warnings and
 * failures to the Event Log as well. Lines recorded before open() has a file wait in early_,
 * already stamped with their own time, and open() writes them out first so that the file stays in
 * order.
 */
#include "host/setup_log_win32.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "host/event_log_win32.h"
#include "platform/wide_path_win32.h"

namespace host {
namespace {

constexpr char kSetUpLogName[] = "setup.log";

std::string utcNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace

SetUpLog::~SetUpLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void SetUpLog::open(const std::string& folder) {
  if (file_ != nullptr) return;
  // Binary mode keeps the C runtime from turning a line's "\r\n" into "\r\r\n".
  file_ =
      _wfopen(platform::widePath(folder + "\\" + kSetUpLogName).c_str(), L"ab");
  // early_ is kept, so a later open() can still write these lines.
  if (file_ == nullptr) return;
  for (const std::string& line : early_) std::fputs(line.c_str(), file_);
  early_.clear();
  std::fflush(file_);
}

void SetUpLog::step(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  record(text);
}

void SetUpLog::warning(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  record(text);
  writeEvent(EventKind::kWarning, "Varnolt.exe --set-up-service: " + text);
}

void SetUpLog::failure(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  record(text);
  writeEvent(EventKind::kError, "Varnolt.exe --set-up-service: " + text);
}

void SetUpLog::record(const std::string& text) {
  std::string line = utcNow() + text + "\r\n";
  if (file_ == nullptr) {
    early_.push_back(line);
    return;
  }
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

}  // namespace host
