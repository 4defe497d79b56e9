#include "soap/head_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soapbinding {
namespace {

// A connection's bytes in one direction, cut into the pieces of each row:
// what passes is the same however they are cut.
TEST(HeadFilterTest, PassesHeadsAndCountsBodies) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string passed;
  } cases[] = {
      {"request in one piece",
       {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nHello"},
       "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n"
       "[5 bytes of body not logged]\r\n"},
      {"head cut inside its empty line",
       {"POST / HTTP/1.1\r\nA: b\r\n\r", "\nHel", "lo"},
       "POST / HTTP/1.1\r\nA: b\r\n\r\n[3 bytes of body not logged]\r\n"
       "[2 bytes of body not logged]\r\n"},
      {"bare line feeds",
       {"POST / HTTP/1.0\nA: b\n\nXY"},
       "POST / HTTP/1.0\nA: b\n\n[2 bytes of body not logged]\r\n"},
      {"no body", {"OPTIONS / HTTP/1.1\r\n\r\n"}, "OPTIONS / HTTP/1.1\r\n\r\n"},
      {"lone carriage returns",
       {"POST / HTTP/1.1\rA: b\r\rXY"},
       "POST / HTTP/1.1\rA: b\r\r[2 bytes of body not logged]\r\n"},
      {"lone carriage returns cut between them",
       {"POST / HTTP/1.1\rA: b\r", "\r", "XY"},
       "POST / HTTP/1.1\rA: b\r\r[2 bytes of body not logged]\r\n"},
      {"a lone carriage return after a line feed",
       {"POST / HTTP/1.1\r\nA: b\n\rXY"},
       "POST / HTTP/1.1\r\nA: b\n\r[2 bytes of body not logged]\r\n"},
      {"an empty line of the body is body",
       {"R\r\n\r\n", "\r\n\r\nx"},
       "R\r\n\r\n[5 bytes of body not logged]\r\n"},
      {"interim reply before the reply's head",
       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nB: c\r\n\r\n<x/>"},
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nB: c\r\n\r\n"
       "[4 bytes of body not logged]\r\n"},
  };
  for (const auto& row : cases) {
    HeadFilter filter;
    std::string passed;
    for (const std::string& piece : row.pieces) {
      passed += filter.pass(piece.data(), piece.size());
    }
    EXPECT_EQ(passed, row.passed) << row.name;
  }
}

}  // namespace
}  // namespace soapbinding
