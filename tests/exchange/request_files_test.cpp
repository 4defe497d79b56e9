// What a print call writes for the driver, and the failures before the wait.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, LineEndEscapesTravelAsCrLfBothWays) {
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);

  EXPECT_EQ(print("A\\nB\\\\nC", 1), "OK 1\\nA\\nB\\\\nC");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "A\r\nB\\\r\nC");
  EXPECT_TRUE(service().waitFor(Stream::kOut, "print:A\\nB\\\\nC printer:1\n"))
      << service().output(Stream::kOut);

  // The next call empties the receipt file before writing it.
  EXPECT_EQ(print("D", 1), "OK 2\\nD");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "D");
}

TEST_F(ExchangeTest, UnknownPrinterGivesBadComWithThePortSuffix) {
  startService({{1}});
  const struct {
    int printer;
    const char* result;
  } cases[] = {
      {5, "Bad Com: 005"}, {-1, "Bad Com: -01"}, {1234, "Bad Com: 1234"}};
  for (const auto& row : cases) {
    EXPECT_EQ(print("x", row.printer), row.result);
    EXPECT_TRUE(service().waitFor(
        Stream::kOut, "print:x printer:" + std::to_string(row.printer) + "\n"))
        << row.printer;
  }
  EXPECT_TRUE(std::filesystem::is_empty(workingDir(1)));
}

TEST_F(ExchangeTest, MissingTicketIsAnEmptyReceipt) {
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);
  const std::string envelope =
      "<SOAP-ENV:Envelope"
      " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:ns=\"urn:Varnolt\"><SOAP-ENV:Body><ns:print><printer>1"
      "</printer></ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>";

  EXPECT_EQ(resultOf(roundTrip(port(), httpPost(envelope))), "OK 1\\n");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "");
  EXPECT_TRUE(service().waitFor(Stream::kOut, "print: printer:1\n"))
      << service().output(Stream::kOut);
}

TEST_F(ExchangeTest, Latin1TextReachesTheDriverAsSingleBytes) {
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);

  // U+00E8 arrives as UTF-8; the echoed byte 0xE8 goes back as UTF-8.
  std::string reply = roundTrip(port(), httpPost(printEnvelope("\xC3\xA8", 1)));

  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "\xE8");
  EXPECT_EQ(resultOf(reply), "OK 1\\n\xC3\xA8") << reply;
}

TEST_F(ExchangeTest, ReceiptFileThatCannotBeCreatedStopsTheCall) {
  startService({{1}});
  std::filesystem::create_directory(file(1, "SR_DATI.001"));

  EXPECT_EQ(print("x", 1), "Bad SR_DATI: " + file(1, "SR_DATI.001"));
  EXPECT_FALSE(fileExists(file(1, "SR_START.001")));
}

}  // namespace
}  // namespace testing_support
