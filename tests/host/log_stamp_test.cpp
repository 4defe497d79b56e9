// The time stamps of the service's own log file: their ISO 8601 form, and
// one stamp for each line however its text comes in pieces.
#include "host/log_stamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(LogStampTest, IsoTimeStampHasMillisecondsAndTheZonesOffset) {
  const struct {
    platform::LocalTime time;
    const char* text;
  } cases[] = {
      {{2027, 1, 3, 14, 5, 9, 42, 60}, "2027-01-03T14:05:09.042+01:00"},
      {{2026, 12, 31, 23, 59, 59, 999, 0}, "2026-12-31T23:59:59.999+00:00"},
      {{2027, 7, 1, 0, 0, 0, 0, -210}, "2027-07-01T00:00:00.000-03:30"},
      {{2027, 3, 29, 9, 30, 0, 5, 345}, "2027-03-29T09:30:00.005+05:45"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(isoTimeStamp(row.time), row.text);
  }
}

// A console writer hands over what its queue holds: several lines at once,
// or a text without a line end that a later piece ends.
TEST(LogStampTest, EachLineGetsOneStampWhateverThePieces) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    const char* stamped;
  } cases[] = {
      {"one line", {"Listening\n"}, "T Listening\n"},
      {"lines in one piece", {"a\nb\n"}, "T a\nT b\n"},
      {"a line in two pieces",
       {"Could not", " convert\n", "next\n"},
       "T Could not convert\nT next\n"},
      {"an empty line", {"\n\n"}, "T \nT \n"},
      {"a piece that ends inside a line", {"x\ny"}, "T x\nT y"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    LineStamper stamper;
    std::string stamped;
    for (const std::string& piece : row.pieces) {
      stamped += stamper.stamp(piece, "T");
    }
    EXPECT_EQ(stamped, row.stamped);
  }
}

}  // namespace
}  // namespace host
