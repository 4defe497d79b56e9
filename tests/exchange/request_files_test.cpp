// What a print call writes for the driver, and the failures before the wait.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/driver_simulator.h"
#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tools/driver_simulator/escapes.h"

namespace testing_support {
namespace {

TEST_F(ExchangeTest, LineEndEscapesTravelAsCrLfBothWays) {
  startService({{1}});
  ASSERT_NE(startSimulator(1), nullptr);

  EXPECT_EQ(print("A\\nB\\\\nC", 1), "OK 1\\nA\\nB\\\\nC");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "A\r\nB\\\r\nC");
  EXPECT_TRUE(service().waitFor(Stream::kOut,
                                serviceText("print:A\\nB\\\\nC printer:1\n")))
      << service().output(Stream::kOut);

  // The next call empties the receipt file before writing it.
  EXPECT_EQ(print("D", 1), "OK 2\\nD");
  EXPECT_EQ(readFile(file(1, "SR_DATI.001")), "D");
}

// A ticket's control characters would end the print line and forge others
// ("Vesk1 (1) not ready!", "Stopped") or reach the operator's terminal as
// escapes: the line shows them as escapes, and the driver gets them as sent
// (its journal shows escapes of its own).
TEST_F(ExchangeTest, ControlCharactersOfATicketShowAsEscapesOnOneLine) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--journal", file(1, "journal")}), nullptr);
  const std::string ticket =
      "A&#10;Vesk1 (1) not ready!&#13;Stopped&#x1B;[2J&#x7F;&#9;&#339;\\n";
  EXPECT_EQ(print(ticket, 1).substr(0, 9), "OK 1\\nA\\n");
  const std::string shown =
      "print:A\\nVesk1 (1) not ready!\\rStopped\\x1B[2J\\x7F\\t\x9C\\n "
      "printer:1\n";
  EXPECT_TRUE(service().waitFor(Stream::kOut, serviceText(shown)))
      << service().output(Stream::kOut);
  EXPECT_EQ(service().output(Stream::kOut).find("\x1B"), std::string::npos);
  EXPECT_EQ(readFile(file(1, "journal")),
            "001 #1 A\\nVesk1 (1) not ready!\\rStopped\\x1b[2J\\x7f\\x09\\x9c"
            "\\n\n");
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
        Stream::kOut,
        serviceText("print:x printer:" + std::to_string(row.printer) + "\n")))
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
  EXPECT_TRUE(
      service().waitFor(Stream::kOut, serviceText("print: printer:1\n")))
      << service().output(Stream::kOut);
}

// The simulator's journal shows the bytes the driver received: one byte per
// character, nothing cut short. The result goes back with each byte above
// 0x7F as the character it stands for in Windows-1252, the receipt's code
// page, so that the driver's echo of a receipt is the text sent; the five
// bytes that the code page leaves unassigned go back as U+0081 and its like.
TEST_F(ExchangeTest, TicketCharactersReachTheDriverAsOneByteEach) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--journal", file(1, "journal")}), nullptr);
  const struct {
    const char* name;
    std::string ticket;   // as the request carries it, UTF-8
    std::string receipt;  // as the driver gets it
    std::string echoed;   // as the reply carries the driver's echo of it
  } cases[] = {
      {"U+00E8", "\xC3\xA8", "\xE8", "\xC3\xA8"},
      {"U+0080, the euro sign's byte", "\xC2\x80", "\x80", "\xE2\x82\xAC"},
      {"euro sign", "\xE2\x82\xAC 5", "\x80 5", "\xE2\x82\xAC 5"},
      {"Windows-1252 by reference", "&#x20AC;&#8212;&#339;", "\x80\x97\x9C",
       "\xE2\x82\xAC\xE2\x80\x94\xC5\x93"},
      {"unassigned in Windows-1252", "\xC2\x81\xC2\x9D", "\x81\x9D",
       "&#x81;&#x9D;"},
      {"U+0100, whose low byte is NUL", "a\xC4\x80z", "a?z", "a?z"},
      {"U+010A, whose low byte is a line feed", "a\xC4\x8Az", "a?z", "a?z"},
      {"outside the basic plane", "x\xF0\x9F\x98\x80y", "x?y", "x?y"},
      {"outside the basic plane by reference", "x&#x1F600;y", "x?y", "x?y"},
      {"long reference", "&#x0000000041;&#0000000066;", "AB", "AB"},
  };
  std::string journal;
  int number = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string result = print(row.ticket, 1);
    journal += "001 #" + std::to_string(++number) + " " +
               simulator::encodeEscapes(row.receipt) + "\n";
    EXPECT_EQ(readFile(file(1, "journal")), journal);
    EXPECT_EQ(result, "OK " + std::to_string(number) + "\\n" + row.echoed);
  }
}

// A reference that names no character fails the request with a client fault
// before anything is handed to the driver.
TEST_F(ExchangeTest, TicketWithReferenceToNoCharacterReachesNoDriver) {
  startService({{1}});
  ASSERT_NE(startSimulator(1, {"--journal", file(1, "journal")}), nullptr);
  const char* const tickets[] = {"a&#0;b",       "a&#-1;b",    "a&eur;b",
                                 "a&#x110000;b", "a&#xD800;b", "a & b"};
  for (const char* ticket : tickets) {
    std::string reply = roundTrip(port(), httpPost(printEnvelope(ticket, 1)));
    EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << ticket << reply;
    EXPECT_NE(reply.find("<faultcode>SOAP-ENV:Client</faultcode>"),
              std::string::npos)
        << ticket << reply;
    EXPECT_NE(reply.find("character reference"), std::string::npos)
        << ticket << reply;
  }
  EXPECT_FALSE(fileExists(file(1, "SR_DATI.001")));
  EXPECT_EQ(print("after", 1), "OK 1\\nafter");
  EXPECT_EQ(readFile(file(1, "journal")), "001 #1 after\n");
}

TEST_F(ExchangeTest, ReceiptFileThatCannotBeCreatedStopsTheCall) {
  startService({{1}});
  std::filesystem::create_directory(file(1, "SR_DATI.001"));

  EXPECT_EQ(print("x", 1),
            "Bad SR_DATI: " + serviceFile(workingDir(1), "SR_DATI.001"));
  EXPECT_FALSE(fileExists(file(1, "SR_START.001")));
}

// Working directories whose names are not ASCII, in a configuration read as
// UTF-8, and one saved in the ANSI code page (Windows-1252 here, as the
// configuration's declaration says), which must go on working. On Linux
// the bytes of the name are the name; Windows reads UTF-8 as UTF-8 and other
// bytes in its ANSI code page, which under Wine stores "Caf\xE9" as the
// UTF-8 name "Café".
TEST(NonAsciiWorkingDirTest, ReceiptsReachDriversInDirectoriesOfAnyName) {
  const struct {
    const char* what;
    std::string configured;  // the name's bytes in the configuration
    std::string local;       // the directory as this machine names it
    const char* declaredEncoding;
  } cases[] = {
      {"UTF-8, Latin", "Caf\xC3\xA9", "Caf\xC3\xA9", "utf-8"},
      {"UTF-8, Cyrillic", "\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C",
       "\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C", "utf-8"},
      {"ANSI code page", "Caf\xE9",
       serviceOnWindows() ? "Caf\xC3\xA9" : "Caf\xE9", "windows-1252"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    int port = freePort();
    std::string local = dir.file(row.local);
    std::filesystem::create_directory(local);
    // The configured form of the path: the test's directory as the service
    // names it, then the name's own bytes.
    std::string xml =
        multiInstanceConfig(port, {{1, dir.file("NAME"), "secret", 10000}});
    xml.replace(xml.find("NAME"), 4, row.configured);
    xml.replace(xml.find("utf-8"), 5, row.declaredEncoding);
    writeConfig(dir, xml);
    auto service = startListeningService(dir);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->waitFor(
        Stream::kOut, "WorkingDir: " + servicePath(dir.file(row.configured)) +
                          serviceText("\n")))
        << service->output(Stream::kOut);
    auto driver = startDriverSimulator(simulatorLink(local, 1));
    ASSERT_NE(driver, nullptr);

    EXPECT_EQ(resultOf(roundTrip(port, httpPost(printEnvelope("x", 1)))),
              "OK 1\\nx");
  }
}

}  // namespace
}  // namespace testing_support
