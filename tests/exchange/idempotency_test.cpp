// Print calls with an idempotency key, through the service and the driver
// simulator: a key's receipt reaches the driver at most once, however often
// and whenever the call is repeated, across a crash of the service too.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

constexpr char kMayHavePrinted[] =
    "UNKNOWN: the receipt may have printed; the service stopped before the "
    "driver's reply";

std::string keyHeader(const std::string& key) {
  return "Idempotency-Key: \"" + key + "\"\r\n";
}

std::string keyElement(const std::string& key) {
  return "<ns:IdempotencyKey>" + key + "</ns:IdempotencyKey>";
}

// How the key travels: as the HTTP header, as the SOAP Header element, or
// as both.
struct Carrier {
  const char* name;
  bool header;
  bool element;
};
constexpr Carrier kCarriers[] = {
    {"HTTP header", true, false},
    {"SOAP Header element", false, true},
    {"both", true, true},
};

std::string keyedPrint(const std::string& ticket, int printer,
                       const std::string& key,
                       const Carrier& carrier = kCarriers[0]) {
  return httpPost(
      printEnvelope(ticket, printer, carrier.element ? keyElement(key) : ""),
      carrier.header ? keyHeader(key) : "");
}

std::string statusLine(const std::string& reply) {
  return reply.substr(0, reply.find("\r\n"));
}

std::string faultString(const std::string& reply) {
  std::size_t start = reply.find("<faultstring>");
  std::size_t end = reply.find("</faultstring>");
  if (start == std::string::npos || end == std::string::npos) {
    return "<no fault>";
  }
  start += 13;
  return reply.substr(start, end - start);
}

class IdempotencyTest : public ExchangeTest {
 protected:
  // One printer whose driver keeps a journal of the receipts it takes.
  void startPrinter(std::vector<std::string> driverOptions = {},
                    const std::string& listenerSettings = "") {
    startService({{1}}, listenerSettings);
    driverOptions.insert(driverOptions.end(), {"--journal", journal_});
    driver_ = startSimulator(1, driverOptions);
    ASSERT_NE(driver_, nullptr);
  }

  std::string send(const std::string& request) {
    return roundTrip(port(), request);
  }

  // The journal's lines for the receipts `tickets`, in order.
  static std::string received(const std::vector<std::string>& tickets) {
    std::string lines;
    int number = 0;
    for (const std::string& ticket : tickets) {
      lines += "001 #" + std::to_string(++number) + " " + ticket + "\n";
    }
    return lines;
  }

  // True once the driver has taken its first receipt.
  bool driverHasReceipt() {
    return driver_->waitFor(Stream::kOut, "COM 001: Receipt #1:");
  }

  ChildProcess* driver_ = nullptr;
  TempDir journals_;
  const std::string journal_ = journals_.file("receipts");
};

TEST_F(IdempotencyTest, ARetryAfterThePrintGetsItsResultAndPrintsNothing) {
  startPrinter();
  std::vector<std::string> printed;
  for (const Carrier& carrier : kCarriers) {
    SCOPED_TRACE(carrier.name);
    std::string key = std::string("key of ") + carrier.name;
    std::string ticket = std::string("receipt by ") + carrier.name;
    printed.push_back(ticket);
    std::string expected =
        "OK " + std::to_string(printed.size()) + "\\n" + ticket;
    EXPECT_EQ(resultOf(send(keyedPrint(ticket, 1, key, carrier))), expected);
    for (const Carrier& retry : kCarriers) {
      std::string reply = send(keyedPrint(ticket, 1, key, retry));
      EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK") << retry.name;
      EXPECT_EQ(resultOf(reply), expected) << retry.name;
      // The key is not sent back.
      EXPECT_EQ(reply.find("IdempotencyKey"), std::string::npos);
    }
  }
  EXPECT_EQ(readFile(journal_), received(printed));
  EXPECT_TRUE(service().waitForCount(
      Stream::kOut,
      serviceText("\": printed before, its result is sent again\n"), 9));
  // Without a key every call prints.
  EXPECT_EQ(print("unkeyed", 1), "OK 4\\nunkeyed");
  EXPECT_EQ(print("unkeyed", 1), "OK 5\\nunkeyed");
}

// The first call's print takes the driver 4 s: a retry meanwhile is told to
// come back later, and then gets the first call's result.
TEST_F(IdempotencyTest, ARetryDuringThePrintGets409AndLaterTheResult) {
  startPrinter({"--delay", "4000"});
  std::string first;
  std::thread firstCall(
      [&] { first = send(keyedPrint("slow", 1, "slow-key")); });
  ASSERT_TRUE(driverHasReceipt());
  std::string retry = send(keyedPrint("slow", 1, "slow-key"));
  firstCall.join();
  EXPECT_EQ(statusLine(retry), "HTTP/1.1 409 Conflict");
  EXPECT_EQ(faultString(retry),
            "Idempotency-Key \"slow-key\" belongs to a print that still "
            "runs; try again later for its result");
  EXPECT_EQ(resultOf(first), "OK 1\\nslow");
  EXPECT_EQ(resultOf(send(keyedPrint("slow", 1, "slow-key"))), "OK 1\\nslow");
  EXPECT_EQ(readFile(journal_), received({"slow"}));
}

// A keyed call queued behind a slow print whose client gives up writes
// nothing when its turn comes, and forgets its key: the cashier's retry
// under it prints, once.
TEST_F(IdempotencyTest, ARetryAfterTheCallerLeftItsTurnPrints) {
  startPrinter({"--first-delay", "3000"});
  std::string first;
  std::thread firstCall(
      [&] { first = send(keyedPrint("slow", 1, "slow-key")); });
  ASSERT_TRUE(driverHasReceipt());
  {
    Connection leaving(port());
    leaving.send(keyedPrint("queued", 1, "queued-key"));
    ASSERT_TRUE(service().waitFor(Stream::kOut,
                                  serviceText("print:queued printer:1\n")));
  }
  firstCall.join();
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Vesk1 (1) caller gone, receipt not written\n")));

  EXPECT_EQ(resultOf(send(keyedPrint("queued", 1, "queued-key"))),
            "OK 2\\nqueued");
  EXPECT_EQ(resultOf(send(keyedPrint("queued", 1, "queued-key"))),
            "OK 2\\nqueued");
  EXPECT_EQ(resultOf(first), "OK 1\\nslow");
  EXPECT_EQ(readFile(journal_), received({"slow", "queued"}));
}

TEST_F(IdempotencyTest, AKeySentWithAnotherRequestGets422AndPrintsNothing) {
  startService({{1}, {2}});
  ASSERT_NE(startSimulator(1, {"--journal", journal_}), nullptr);
  ASSERT_NE(startSimulator(2, {"--journal", journals_.file("second")}),
            nullptr);
  ASSERT_EQ(resultOf(send(keyedPrint("first", 1, "k"))), "OK 1\\nfirst");
  for (const auto& [ticket, printer] :
       {std::pair<std::string, int>{"other", 1}, {"first", 2}}) {
    std::string reply = send(keyedPrint(ticket, printer, "k"));
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 422 Unprocessable Content")
        << ticket << printer;
    EXPECT_EQ(faultString(reply),
              "Idempotency-Key \"k\" was first sent with another ticket or "
              "printer; nothing printed");
  }
  EXPECT_EQ(readFile(journal_), received({"first"}));
  EXPECT_EQ(readFile(journals_.file("second")), "");
}

TEST_F(IdempotencyTest, AMalformedKeyGets400AndPrintsNothing) {
  startPrinter();
  const struct {
    const char* what;
    std::string headers;
    std::string element;
    const char* fault;
  } cases[] = {
      {"empty", "Idempotency-Key: \"\"\r\n", "", "Idempotency-Key is empty"},
      {"too long", keyHeader(std::string(256, 'k')), "",
       "Idempotency-Key is longer than 255 characters"},
      {"not ASCII", keyHeader("caf\xC3\xA9"), "",
       "Idempotency-Key holds a character other than printable ASCII"},
      {"empty element", "", keyElement(""), "Idempotency-Key is empty"},
      {"two headers", keyHeader("a") + keyHeader("a"), "",
       "Idempotency-Key is sent in more than one header"},
      {"two elements", "", keyElement("a") + keyElement("a"),
       "Idempotency-Key is sent in more than one SOAP Header element"},
      {"header and element differ", keyHeader("a"), keyElement("b"),
       "Idempotency-Key of the HTTP header and of the SOAP Header differ"},
  };
  for (const auto& row : cases) {
    std::string reply =
        send(httpPost(printEnvelope("never", 1, row.element), row.headers));
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 400 Bad Request") << row.what;
    EXPECT_EQ(faultString(reply), row.fault) << row.what;
  }
  EXPECT_EQ(print("unkeyed", 1), "OK 1\\nunkeyed");
  EXPECT_EQ(readFile(journal_), received({"unkeyed"}));
}

// The driver has the receipt when the service is killed; its reply never
// reaches the caller. After the restart the key's print is not known to
// have ended, so a retry is told so and prints nothing.
TEST_F(IdempotencyTest, AKeyCutShortByACrashAnswersThatItMayHavePrinted) {
  startPrinter({"--delay", "30000"});
  Connection firstCall(port());
  ASSERT_TRUE(firstCall.send(keyedPrint("crash", 1, "crash-key")));
  ASSERT_TRUE(driverHasReceipt());
  restartService();
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Key journal Varnolt.keys: 1 prints were cut short by the "
                  "service's end; their keys answer that the receipt may "
                  "have printed\n")));
  for (int retry = 0; retry < 2; ++retry) {
    EXPECT_EQ(resultOf(send(keyedPrint("crash", 1, "crash-key"))),
              kMayHavePrinted);
  }
  EXPECT_EQ(statusLine(send(keyedPrint("other", 1, "crash-key"))),
            "HTTP/1.1 422 Unprocessable Content");
  EXPECT_EQ(readFile(journal_), received({"crash"}));
}

// A crash in the middle of writing a record leaves its first bytes at the
// end of the journal.
TEST_F(IdempotencyTest, AJournalWithATornLastRecordLoads) {
  startPrinter();
  ASSERT_EQ(resultOf(send(keyedPrint("kept", 1, "kept-key"))), "OK 1\\nkept");
  restartService();
  ASSERT_TRUE(
      appendFile(dir().file("Varnolt.keys"), std::string("\x3D\0\0", 3)));
  restartService();
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Key journal Varnolt.keys: 3 bytes after the last whole "
                  "record ignored\n")));
  EXPECT_EQ(resultOf(send(keyedPrint("kept", 1, "kept-key"))), "OK 1\\nkept");
  EXPECT_EQ(resultOf(send(keyedPrint("new", 1, "new-key"))), "OK 2\\nnew");
  restartService();
  EXPECT_EQ(service().output(Stream::kOut).find("Key journal"),
            std::string::npos);
  EXPECT_EQ(resultOf(send(keyedPrint("new", 1, "new-key"))), "OK 2\\nnew");
  EXPECT_EQ(readFile(journal_), received({"kept", "new"}));
}

// Keyed calls that hand nothing to a driver take no place in the journal,
// however many come; once the keys of receipts that printed reach the
// limit, new keys are refused, and no retry of a printed receipt prints it
// again.
TEST_F(IdempotencyTest, CallsThatPrintNothingCannotPushPrintedKeysOut) {
  startPrinter({}, "<IdempotencyKeyLimit value=\"2\"/>");
  ASSERT_EQ(resultOf(send(keyedPrint("k1", 1, "k1"))), "OK 1\\nk1");
  for (int flood = 0; flood < 20; ++flood) {
    std::string key = "flood-" + std::to_string(flood);
    EXPECT_EQ(resultOf(send(keyedPrint("flood", 9, key))), "Bad Com: 009");
  }
  EXPECT_EQ(resultOf(send(keyedPrint("k1", 1, "k1"))), "OK 1\\nk1");
  // A retry of a call that printed nothing prints.
  ASSERT_EQ(resultOf(send(keyedPrint("flood", 1, "flood-0"))), "OK 2\\nflood");
  std::string refused = send(keyedPrint("k3", 1, "k3"));
  EXPECT_EQ(statusLine(refused), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(faultString(refused),
            "Idempotency-Key \"k3\" cannot be kept: the key store is full; "
            "nothing printed");
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Idempotency-Key \"k3\": the key journal is full, "
                  "refused\n")));
  // The limit holds across a restart, and printing without a key goes on.
  restartService();
  EXPECT_EQ(statusLine(send(keyedPrint("k3", 1, "k3"))),
            "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(resultOf(send(keyedPrint("k1", 1, "k1"))), "OK 1\\nk1");
  EXPECT_EQ(print("unkeyed", 1), "OK 3\\nunkeyed");
  EXPECT_EQ(readFile(journal_), received({"k1", "flood", "unkeyed"}));
}

// A byte flipped in the middle of the journal while the service is down
// loses one record: the keys after it still answer from the journal, and
// the damaged one answers that it may have printed; none prints again.
TEST_F(IdempotencyTest, AJournalDamagedMidFileKeepsTheKeysAfterTheDamage) {
  startPrinter();
  for (const char* key : {"before", "damaged", "after"}) {
    ASSERT_NE(resultOf(send(keyedPrint(key, 1, key))), "<no result>");
  }
  // Restarted, the journal holds one record for each key, in order.
  restartService();
  service().killAtOnce();
  service().waitExit();
  std::string bytes = readFile(dir().file("Varnolt.keys"));
  std::size_t result = bytes.find("OK 2");
  ASSERT_NE(result, std::string::npos);
  bytes[result + 1] = 'X';
  writeFile(dir().file("Varnolt.keys"), bytes);
  restartService();
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("Key journal Varnolt.keys: 1 damaged records skipped, 3 "
                  "keys recovered; a key a damaged record named answers that "
                  "the receipt may have printed\n")));
  EXPECT_EQ(resultOf(send(keyedPrint("after", 1, "after"))), "OK 3\\nafter");
  EXPECT_EQ(resultOf(send(keyedPrint("before", 1, "before"))), "OK 1\\nbefore");
  EXPECT_EQ(resultOf(send(keyedPrint("damaged", 1, "damaged"))),
            kMayHavePrinted);
  EXPECT_EQ(readFile(journal_), received({"before", "damaged", "after"}));
}

// The driver echoes a receipt longer than the journal keeps of a result:
// the first call gets the whole reply, a retry, across a restart too, a
// text that says that it printed; the receipt prints once.
TEST_F(IdempotencyTest, AResultTooLongToKeepIsNeverPrintedAgain) {
  startPrinter();
  const std::string ticket(100 * 1024, 'r');
  const std::string echoed = "OK 1\\n" + ticket;
  ASSERT_EQ(resultOf(send(keyedPrint(ticket, 1, "long"))), echoed);
  const std::string tooLong = "PRINTED: the receipt printed; its reply of " +
                              std::to_string(echoed.size()) +
                              " bytes was too long to keep (SHA-256 ";
  for (int restart = 0; restart < 2; ++restart) {
    if (restart == 1) restartService();
    std::string retried = resultOf(send(keyedPrint(ticket, 1, "long")));
    EXPECT_EQ(retried.rfind(tooLong, 0), 0u) << retried.substr(0, 120);
  }
  EXPECT_LT(readFile(dir().file("Varnolt.keys")).size(), 64 * 1024 + 1024u);
  EXPECT_TRUE(readFile(journal_) == received({ticket}));
}

// A key is kept for one second and less than two: three seconds later it is
// forgotten, and the same call prints again.
TEST_F(IdempotencyTest, AKeyIsForgottenAfterItsRetentionTime) {
  startPrinter({}, "<IdempotencyKeyRetention value=\"1\"/>");
  EXPECT_EQ(resultOf(send(keyedPrint("once", 1, "k"))), "OK 1\\nonce");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(resultOf(send(keyedPrint("twice", 1, "k"))), "OK 2\\ntwice");
  EXPECT_EQ(readFile(journal_), received({"once", "twice"}));
}

}  // namespace
}  // namespace testing_support
