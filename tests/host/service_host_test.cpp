#include <gtest/gtest.h>

#include "tests/support/loopback.h"
#include "tests/support/service.h"

namespace testing_support {
namespace {

TEST(ServiceHostTest, AcceptedConnectionLineNamesThePeer) {
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {{1, dir.path()}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  std::string reply = roundTrip(port, httpPost(printEnvelope("x", 9)));

  EXPECT_NE(reply.find("<result>"), std::string::npos) << reply;
  EXPECT_TRUE(service->waitFor(Stream::kErr, "from IP 127.0.0.1\n"))
      << service->output(Stream::kErr);
}

}  // namespace
}  // namespace testing_support
