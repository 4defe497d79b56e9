// The status operation through the service and the driver simulator: what
// each printer's link is doing, read from the service's own state; and the
// ReceiptHandedOver entry of a keyed print's reply, which says whether the
// receipt reached the driver's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

constexpr char kStatusEnvelope[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:ns=\"urn:Varnolt\"><SOAP-ENV:Body><ns:status/></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";
// ISO 8601 UTC with milliseconds.
const std::regex kMoment(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");

// The content of the first `name` element in `xml`; "<none>" without one.
std::string elementText(const std::string& xml, const std::string& name) {
  std::size_t start = xml.find("<" + name + ">");
  if (start == std::string::npos) return "<none>";
  start += name.size() + 2;
  return xml.substr(start, xml.find("</" + name + ">", start) - start);
}

// The printer element of `comPort` in a status reply; "" without one.
std::string printerOf(const std::string& reply, int comPort) {
  const std::string port = "<comPort>" + std::to_string(comPort) + "</comPort>";
  for (std::size_t at = reply.find("<printer>"); at != std::string::npos;
       at = reply.find("<printer>", at + 1)) {
    std::string printer =
        reply.substr(at, reply.find("</printer>", at) + 10 - at);
    if (printer.find(port) != std::string::npos) return printer;
  }
  return "";
}

class StatusTest : public ExchangeTest {
 protected:
  std::string status() { return roundTrip(port(), httpPost(kStatusEnvelope)); }
};

TEST_F(StatusTest, ReportsWhatEachPrinterDoes) {
  constexpr int kReady = 1, kPrinting = 2, kOwing = 3, kGone = 4;
  startService({{kReady}, {kPrinting, 60000}, {kOwing, 300}, {kGone}});
  ASSERT_NE(startSimulator(kReady), nullptr);
  ChildProcess* silent = startSimulator(kPrinting, {"--silent"});
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(print("first", kReady), "OK 1\\nfirst");
  // No driver answers the owing printer: its call runs out of time.
  EXPECT_EQ(print("lost", kOwing), "ERROR: Vesk not ready!");
  std::filesystem::remove_all(workingDir(kGone));

  Connection holder(port());
  holder.send(httpPost(printEnvelope("held", kPrinting)));
  ASSERT_TRUE(silent->waitFor(Stream::kOut, "Receipt #1"));
  Connection second(port()), third(port());
  second.send(httpPost(printEnvelope("second", kPrinting)));
  third.send(httpPost(printEnvelope("third", kPrinting)));

  // Each is in the printer's queue once its print line is out: the line is
  // the last thing a call does before it takes its number.
  for (const char* ticket : {"second", "third"}) {
    ASSERT_TRUE(service().waitFor(
        Stream::kOut, serviceText(std::string("print:") + ticket + " printer:" +
                                  std::to_string(kPrinting) + "\n")));
  }

  std::string printing = printerOf(status(), kPrinting);
  EXPECT_EQ(elementText(printing, "state"), "printing") << printing;
  EXPECT_EQ(elementText(printing, "waiting"), "2") << printing;
  EXPECT_EQ(elementText(printing, "owedSince"), "<none>") << printing;

  auto names = [&](int comPort) {
    std::set<std::string> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(workingDir(comPort))) {
      found.insert(entry.path().filename().string());
    }
    return found;
  };
  std::set<std::string> readyFiles = names(kReady);
  std::string reply = status();
  // The status neither writes nor removes an exchange file.
  EXPECT_EQ(names(kReady), readyFiles);
  EXPECT_NE(reply.find("HTTP/1.1 200 OK"), std::string::npos) << reply;
  EXPECT_EQ(elementText(reply, "version"), VARNOLT_VERSION) << reply;

  std::string ready = printerOf(reply, kReady);
  EXPECT_EQ(elementText(ready, "state"), "ready") << ready;
  EXPECT_EQ(elementText(ready, "waiting"), "0") << ready;
  EXPECT_TRUE(std::regex_match(elementText(ready, "lastAnswer"), kMoment))
      << ready;

  std::string owing = printerOf(reply, kOwing);
  EXPECT_EQ(elementText(owing, "state"), "owesReply") << owing;
  EXPECT_TRUE(std::regex_match(elementText(owing, "owedSince"), kMoment))
      << owing;
  EXPECT_EQ(elementText(owing, "awaitedFiles"), "ZADUVUZ.003 SR_ERR.003")
      << owing;
  EXPECT_EQ(elementText(owing, "lastAnswer"), "<none>") << owing;

  std::string gone = printerOf(reply, kGone);
  EXPECT_EQ(elementText(gone, "state"), "directoryGone") << gone;
}

// Keyed calls, the key sent as the HTTP header.
TEST_F(StatusTest, KeyedRepliesSayWhetherTheReceiptWasHandedOver) {
  constexpr int kOwing = 1;
  startService({{kOwing, 300}});
  auto keyed = [&](const std::string& key, int printer) {
    return roundTrip(port(), httpPost(printEnvelope(key, printer),
                                      "Idempotency-Key: \"" + key + "\"\r\n"));
  };
  const char kTrue[] = "<ns:ReceiptHandedOver>true</ns:ReceiptHandedOver>";
  const char kFalse[] = "<ns:ReceiptHandedOver>false</ns:ReceiptHandedOver>";
  const struct {
    const char* what;
    std::string reply;
    const char* result;
    const char* entry;  // nullptr: no ReceiptHandedOver at all
  } cases[] = {
      // Written, then no reply in time.
      {"timed out after writing", keyed("first", kOwing),
       "ERROR: Vesk not ready!", kTrue},
      // The reply to "first" is still owed: nothing is written.
      {"reply still owed", keyed("second", kOwing), "ERROR: Vesk not ready!",
       kFalse},
      {"unknown printer", keyed("third", 7), "Bad Com: 007", kFalse},
      // The journal keeps only the first call's result.
      {"result sent again", keyed("first", kOwing), "ERROR: Vesk not ready!",
       nullptr},
      {"no key", roundTrip(port(), httpPost(printEnvelope("x", 7))),
       "Bad Com: 007", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(resultOf(row.reply), row.result) << row.reply;
    if (row.entry == nullptr) {
      EXPECT_EQ(row.reply.find("ReceiptHandedOver"), std::string::npos)
          << row.reply;
    } else {
      EXPECT_NE(row.reply.find("<SOAP-ENV:Header>" + std::string(row.entry) +
                               "</SOAP-ENV:Header>"),
                std::string::npos)
          << row.reply;
    }
  }
}

}  // namespace
}  // namespace testing_support
