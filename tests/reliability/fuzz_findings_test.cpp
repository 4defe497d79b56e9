// Requests that the fuzz targets found ending a process, each kept as a seed
// in fuzz/corpus/request/ too. Every one must get its reply while the
// service goes on serving; under the sanitizers the suite shows that they no
// longer trip them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, DuplicateElementIdGetsAFaultAndServingGoesOn) {
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);
  // The same id on the operation and on an element after it; reporting the
  // duplicate made the engine copy its id buffer onto itself.
  std::string envelope = printEnvelope("x", 1);
  envelope.replace(envelope.find("<ns:print>"), 10, "<ns:print id=\"t\">");
  envelope.insert(envelope.find("</SOAP-ENV:Body>"), "<x id=\"t\">y</x>");

  std::string reply = roundTrip(port(), httpPost(envelope));

  EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << reply;
  EXPECT_NE(reply.find("<faultcode>SOAP-ENV:Client</faultcode>"),
            std::string::npos)
      << reply;
  EXPECT_EQ(print("after", 1), "OK 1\\nafter");
}

}  // namespace
}  // namespace testing_support
