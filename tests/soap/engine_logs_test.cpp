// The engine's logs of the real service under load: rotated by size with no
// record cut or lost and only the set number of files kept, and without
// receipts when they must not be stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

constexpr int kConnections = 4;
constexpr int kPrintsEach = 25;

class EngineLogsTest : public ExchangeTest {
 protected:
  void startWithLogSettings(const std::string& settings) {
    ASSERT_NO_FATAL_FAILURE(startService({{1}, {2}}, settings));
    ASSERT_NE(startSimulator(1), nullptr);
    ASSERT_NE(startSimulator(2), nullptr);
  }

  // Prints kPrintsEach receipts on each of kConnections clients at once,
  // on both printers; each receipt is `prefix`, its client and its number.
  void printFromSeveralClients(const std::string& prefix) {
    std::vector<std::thread> clients;
    for (int client = 0; client < kConnections; ++client) {
      clients.emplace_back([this, client, prefix] {
        for (int n = 0; n < kPrintsEach; ++n) {
          std::string ticket = receipt(prefix, client, n);
          // The simulator answers "OK", its count and the receipt.
          std::string result = print(ticket, 1 + n % 2);
          EXPECT_EQ(result.rfind("OK ", 0), 0u) << result;
          EXPECT_EQ(result.substr(result.find("\\n") + 2), ticket) << result;
        }
      });
    }
    for (std::thread& client : clients) client.join();
  }

  static std::string receipt(const std::string& prefix, int client, int n) {
    return prefix + std::to_string(client) + "-" + std::to_string(n) + ".";
  }

  // Fails the test for each file of the service's folder that holds
  // `text`; returns how many files there are.
  int filesWithout(const std::string& text) const {
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir().path())) {
      if (!entry.is_regular_file()) continue;
      std::string held = readFile(entry.path().string());
      EXPECT_EQ(held.find(text), std::string::npos) << entry.path() << "\n"
                                                    << held.substr(0, 2000);
      ++files;
    }
    return files;
  }

  // The files of log `name` that exist, the oldest first, up to `kept`.
  std::vector<std::string> files(const std::string& name, int kept) const {
    std::vector<std::string> found;
    for (int number = kept; number >= 0; --number) {
      std::string path =
          dir().file(number == 0 ? name : name + "." + std::to_string(number));
      if (fileExists(path)) found.push_back(readFile(path));
    }
    return found;
  }

  static int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
      ++count;
    }
    return count;
  }
};

TEST_F(EngineLogsTest, RotatedLogsHoldEveryRecordWhole) {
  constexpr int kLimit = 4096;
  constexpr int kRoom = 400;  // more files than the prints can fill
  ASSERT_NO_FATAL_FAILURE(startWithLogSettings(
      "    <LogFileSize value=\"" + std::to_string(kLimit) +
      "\"/>\n    <LogFileCount value=\"" + std::to_string(kRoom) + "\"/>\n"));
  printFromSeveralClients("R");

  for (const char* name : {"RECV.log", "SENT.log", "TEST.log"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> logs = files(name, kRoom);
    EXPECT_GT(logs.size(), 3u);
    std::string all;
    for (const std::string& log : logs) {
      EXPECT_LE(log.size(), static_cast<size_t>(kLimit));
      all += log;
    }
    for (int client = 0; client < kConnections; ++client) {
      for (int n = 0; n < kPrintsEach; ++n) {
        std::string ticket = receipt("R", client, n);
        if (std::string(name) == "RECV.log") {
          EXPECT_EQ(occurrences(all, "<ticket>" + ticket + "</ticket>"), 1)
              << ticket;
        } else if (std::string(name) == "SENT.log") {
          EXPECT_EQ(occurrences(all, "\\n" + ticket + "</result>"), 1)
              << ticket;
        }
      }
    }
    if (std::string(name) == "TEST.log") {
      // Every trace line whole, each file beginning with a line of its own.
      const std::regex line("socket -?\\d+: [^\\r\\n]*" + serviceText("\n"));
      for (const std::string& log : logs) {
        std::string rest = std::regex_replace(log, line, "");
        EXPECT_EQ(rest, "") << log;
      }
      EXPECT_EQ(occurrences(all, "HTTP status line: HTTP/1.1 200 OK"),
                kConnections * kPrintsEach);
    }
  }
}

TEST_F(EngineLogsTest, OnlyTheSetNumberOfFilesIsKept) {
  ASSERT_NO_FATAL_FAILURE(startWithLogSettings(
      "    <LogFileSize value=\"2048\"/>\n    <LogFileCount value=\"3\"/>\n"));
  printFromSeveralClients("K");
  for (const char* name : {"RECV.log", "SENT.log", "TEST.log"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fileExists(dir().file(name)));
    EXPECT_TRUE(fileExists(dir().file(std::string(name) + ".2")));
    EXPECT_FALSE(fileExists(dir().file(std::string(name) + ".3")));
    for (const std::string& log : files(name, 3)) EXPECT_LE(log.size(), 2048u);
  }
}

TEST_F(EngineLogsTest, PrivateLogsHoldHeadsAndSizesButNoReceipt) {
  ASSERT_NO_FATAL_FAILURE(
      startWithLogSettings("    <LogReceipts value=\"false\"/>\n"));
  printFromSeveralClients("Confidential");

  EXPECT_GE(filesWithout("Confidential"), 3);
  std::string received = readFile(dir().file("RECV.log"));
  EXPECT_EQ(occurrences(received, "POST / HTTP/1.1\r\n"),
            kConnections * kPrintsEach);
  EXPECT_EQ(occurrences(received, "Content-Length: "),
            kConnections * kPrintsEach);
  EXPECT_NE(received.find(" bytes of body not logged]\r\n"), std::string::npos);
  std::string sent = readFile(dir().file("SENT.log"));
  EXPECT_EQ(occurrences(sent, "HTTP/1.1 200 OK\r\n"),
            kConnections * kPrintsEach);
  std::string console = service().output(Stream::kOut);
  EXPECT_EQ(console.find("Confidential"), std::string::npos);
  EXPECT_NE(console.find(serviceText("print:<16 bytes> printer:1\n")),
            std::string::npos)
      << console;
}

// However a request's head is formed, served or not, its body stays out of
// every log and the console.
TEST_F(EngineLogsTest, PrivateLogsHoldNoReceiptOfAnyRequestForm) {
  ASSERT_NO_FATAL_FAILURE(
      startWithLogSettings("    <LogReceipts value=\"false\"/>\n"
                           "    <RequestTimeout value=\"1000\"/>\n"));
  const std::string body = printEnvelope("Confidential", 1);
  const std::string length = std::to_string(body.size());
  const struct {
    const char* form;
    std::string request;
  } cases[] = {
      {"lone CR", "POST / HTTP/1.1\rContent-Length: " + length + "\r\r" + body},
      {"bare LF", "POST / HTTP/1.0\nContent-Length: " + length + "\n\n" + body},
      {"CR LF then lone CR",
       "POST / HTTP/1.1\r\nContent-Length: " + length + "\r\n\r" + body},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      [&] {
                        char size[16];
                        std::snprintf(size, sizeof size, "%zx\r\n",
                                      body.size());
                        return std::string(size);
                      }() +
                      body + "\r\n0\r\n\r\n"},
      {"cut short", "POST / HTTP/1.1\r\nContent-Length: 9999\r\n\r\n" + body},
  };
  for (const auto& row : cases) {
    Connection connection(port());
    ASSERT_TRUE(connection.send(row.request)) << row.form;
    // Served, refused or timed out: the service has closed it.
    connection.receiveAll();
  }
  filesWithout("Confidential");
  EXPECT_EQ(service().output(Stream::kOut).find("Confidential"),
            std::string::npos);
  EXPECT_EQ(service().output(Stream::kErr).find("Confidential"),
            std::string::npos);
}

// A client's header is traced in TEST.log, where its control characters
// show as escapes, as on the console.
TEST_F(EngineLogsTest, TheTraceShowsAClientsControlCharactersAsEscapes) {
  ASSERT_NO_FATAL_FAILURE(startWithLogSettings(""));
  std::string reply = roundTrip(
      port(), httpPost(printEnvelope("traced", 1), "X-Note: a\x1B[2Jb\r\n"));
  EXPECT_EQ(resultOf(reply), "OK 1\\ntraced");
  std::string trace = readFile(dir().file("TEST.log"));
  EXPECT_NE(trace.find(serviceText("HTTP header: X-Note: a\\x1B[2Jb\n")),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace testing_support
