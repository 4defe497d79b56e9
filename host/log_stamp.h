// Time stamps for the lines of a log file that a person reads: the
// service's own log under Windows, where five failed starts before a good
// one must be told apart. The console itself stays unstamped.
#ifndef HOST_LOG_STAMP_H_
#define HOST_LOG_STAMP_H_

#include <string>

#include "platform/local_time.h"

namespace host {

// `time` in ISO 8601 to the millisecond, with its offset from UTC:
// "2027-01-03T14:05:09.042+01:00" ("+00:00" for UTC itself). Any thread.
std::string isoTimeStamp(const platform::LocalTime& time);

// Puts a stamp and a blank before each line of one stream's text, which
// comes in pieces that need not end with a line end: a piece that goes on
// with an unfinished line gets no stamp of its own. One object per stream;
// not thread-safe.
class LineStamper final {
 public:
  // `text` with `stamp` and a blank before each line that begins in it.
  std::string stamp(const std::string& text, const std::string& stamp);

 private:
  bool atLineStart_ = true;
};

}  // namespace host

#endif  // HOST_LOG_STAMP_H_
