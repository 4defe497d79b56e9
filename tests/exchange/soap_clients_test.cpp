// SOAP clients written elsewhere call the service.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, CurlPostsAnEnvelope) {
  const std::string curl = CURL_PROGRAM;
  if (curl.find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "no curl";
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);
  writeFile(file(1, "request.xml"), printEnvelope("A\\nB", 1));

  ChildProcess client(
      curl,
      {"--silent", "--show-error", "--max-time", "30", "--header",
       "Content-Type: text/xml; charset=utf-8", "--header", "SOAPAction: \"\"",
       "--data-binary", "@" + file(1, "request.xml"),
       "http://127.0.0.1:" + std::to_string(port()) + "/"},
      ".");

  EXPECT_EQ(client.waitExit(std::chrono::seconds(40)), 0)
      << client.output(Stream::kErr);
  EXPECT_EQ(resultOf(client.output(Stream::kOut)), "OK 1\\nA\\nB");
}

}  // namespace
}  // namespace testing_support
