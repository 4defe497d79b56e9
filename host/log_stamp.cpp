#include "host/log_stamp.h"

#include <cstdio>
#include <cstdlib>

namespace host {

std::string isoTimeStamp(const platform::LocalTime& time) {
  int offset = std::abs(time.offsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text,
                "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year,
                time.month, time.day, time.hour, time.minute, time.second,
                time.millisecond, time.offsetMinutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

std::string LineStamper::stamp(const std::string& text,
                               const std::string& stamp) {
  std::string stamped;
  stamped.reserve(text.size() + stamp.size() + 1);
  for (char c : text) {
    if (atLineStart_) stamped += stamp + " ";
    stamped += c;
    atLineStart_ = c == '\n';
  }
  return stamped;
}

}  // namespace host
