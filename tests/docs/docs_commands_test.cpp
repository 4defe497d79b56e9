// The commands of the documentation that can run on a build machine, run
// as a reader would copy them, and what they make put to use.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/doc_blocks.h"
#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/test_certificates.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;

// Runs shell `commands` in `dir` and fails the test when they fail.
void runShell(const std::string& commands, const TempDir& dir) {
  ChildProcess shell("/bin/sh", {"-ec", commands}, dir.path());
  ASSERT_EQ(shell.waitExit(std::chrono::seconds(60)), 0)
      << commands << shell.output(Stream::kErr);
}

class DocsCommandsTest : public ExchangeTest {};

// The shop's own authority and the till's certificate, made by the commands
// of the HTTPS guide made by hand, with ECDSA keys: the service takes them, and
// a client that trusts only the authority prints under the till's name. The
// HTTPS tests print with RSA keys.
TEST_F(DocsCommandsTest, TillCertificateIsTrustedThroughTheShopAuthority) {
  TempDir shop;
  runShell(shellBlocks("https.md", "A certificate by hand"), shop);
  EXPECT_EQ(keyKind(shop.file("till.key")), "EC prime256v1");
  startService({{kPrinter}},
               tlsSettings({shop.file("shop-ca.pem"), shop.file("till.pem"),
                            shop.file("till.key")}));
  ASSERT_NE(startSimulator(kPrinter), nullptr);
  writeFile(dir().file("request.xml"), printEnvelope("Till", kPrinter));

  std::string port = std::to_string(this->port());
  ChildProcess curl(
      CURL_PROGRAM,
      {"--silent", "--show-error", "--max-time", "20", "--cacert",
       shop.file("shop-ca.pem"), "--resolve", "till1:" + port + ":127.0.0.1",
       "--header", "Content-Type: text/xml; charset=utf-8", "--data-binary",
       "@" + dir().file("request.xml"), "https://till1:" + port + "/"},
      ".");
  ASSERT_EQ(curl.waitExit(std::chrono::seconds(30)), 0)
      << curl.output(Stream::kErr);
  EXPECT_TRUE(std::regex_match(resultOf(curl.output(Stream::kOut)),
                               std::regex(R"(OK \d+\\nTill)")))
      << curl.output(Stream::kOut);
}

// The command of the logs guide that reads one log whole, oldest first,
// over a log rotated many times: every request once, each client's in the
// order sent.
TEST_F(DocsCommandsTest, RotatedLogReadsBackInOrder) {
  startService({{kPrinter}},
               "    <LogFileSize value=\"1024\"/>\n"
               "    <LogFileCount value=\"100\"/>\n");
  ASSERT_NE(startSimulator(kPrinter), nullptr);
  constexpr int kPrints = 20;
  for (int n = 0; n < kPrints; ++n)
    print("Entry" + std::to_string(n), kPrinter);
  ASSERT_TRUE(fileExists(dir().file("RECV.log.5")));

  runShell(shellBlocks("logs.md", "Rotation"), dir());
  std::string all = readFile(dir().file("RECV.all"));
  size_t at = 0;
  for (int n = 0; n < kPrints; ++n) {
    std::string ticket = "<ticket>Entry" + std::to_string(n) + "</ticket>";
    size_t found = all.find(ticket, at);
    ASSERT_NE(found, std::string::npos) << ticket;
    at = found + ticket.size();
  }
}

}  // namespace
}  // namespace testing_support
