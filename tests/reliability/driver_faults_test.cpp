// Faults on the driver's side: the working directory or its files broken
// while the service runs, a driver that dies in the middle of an exchange,
// a huge reply. Each call gets the result text of what went wrong, and the
// other printers go on being served.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

bool stillRunning(ChildProcess& service) {
  return service.waitExit(std::chrono::milliseconds(0)) == -1;
}

// Tests run as root, for whom permission bits stop no write; what breaks
// the exchange here is a file or directory where the other kind belongs.
TEST_F(ExchangeTest, BrokenWorkingDirectoriesGiveTheirResultTexts) {
  constexpr int kHealthy = 9;
  startService({{1}, {2}, {3}, {4}, {5}, {kHealthy}});
  for (int printer : {1, 2, 3, 4, 5, kHealthy}) {
    ASSERT_NE(startSimulator(printer), nullptr) << printer;
  }
  const struct {
    const char* what;
    int printer;
    std::function<void()> breakIt;
    std::string result;
  } cases[] = {
      {"working directory removed", 1, [&] { fs::remove_all(workingDir(1)); },
       "Bad SR_DATI: " + file(1, "SR_DATI.001")},
      {"working directory replaced by a file", 2,
       [&] {
         fs::remove_all(workingDir(2));
         writeFile(workingDir(2), "");
       },
       "Bad SR_DATI: " + file(2, "SR_DATI.002")},
      {"receipt file is a directory", 3,
       [&] { fs::create_directory(file(3, "SR_DATI.003")); },
       "Bad SR_DATI: " + file(3, "SR_DATI.003")},
      {"password file is a directory", 4,
       [&] { fs::create_directory(file(4, "SR_START.004")); },
       "Bad SR_START: " + file(4, "SR_START.004")},
      // Not empty, so the driver cannot remove it with the last reply.
      {"error reply is a directory", 5,
       [&] {
         fs::create_directory(file(5, "SR_ERR.005"));
         writeFile(file(5, "SR_ERR.005/kept"), "");
       },
       "Bad SR_OUT/SR_ERR: " + file(5, "SR_ERR.005")},
  };

  int healthyCalls = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    row.breakIt();

    EXPECT_EQ(print("x", row.printer), row.result);
    EXPECT_EQ(print("healthy", kHealthy),
              "OK " + std::to_string(++healthyCalls) + "\\nhealthy");
    ASSERT_TRUE(stillRunning(service()));
  }
}

TEST_F(ExchangeTest, DriverKilledInTheMiddleOfAnExchange) {
  startService({{1, 1000}});
  ChildProcess* driver = startSimulator(1, {"--delay", "60000"});
  ASSERT_NE(driver, nullptr);

  Connection call(port());
  call.send(httpPost(printEnvelope("first", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  driver->killAtOnce();

  EXPECT_EQ(resultOf(call.receiveAll()), "ERROR: Vesk not ready!");
  EXPECT_TRUE(service().waitFor(Stream::kOut, "Vesk1 (1) not ready!\n"));
  // A driver started again takes up the next exchange.
  ASSERT_NE(startSimulator(1), nullptr);
  EXPECT_EQ(print("second", 1), "OK 1\\nsecond");
}

// The test plays the driver's answer itself, since a reply this large does
// not fit on the simulator's command line.
TEST_F(ExchangeTest, TenMegabyteReplyArrivesWhole) {
  startService({{1, 60000}});
  ChildProcess* driver = startSimulator(1, {"--silent"});
  ASSERT_NE(driver, nullptr);
  std::string stored;
  std::string expected;
  for (int line = 0; stored.size() < (10u << 20); ++line) {
    std::string text = "line " + std::to_string(line) + " " +
                       std::string(100, static_cast<char>('a' + line % 26));
    stored += text + "\r\n";
    expected += text + "\\n";
  }

  Connection call(port());
  call.send(httpPost(printEnvelope("big reply", 1)));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  writeFile(file(1, "SR_OUT.001"), stored);
  writeFile(file(1, "ZADUVUZ.001"), "");

  std::string result = resultOf(call.receiveAll());
  EXPECT_EQ(result.size(), expected.size());
  EXPECT_TRUE(result == expected) << result.substr(0, 200);
}

}  // namespace
}  // namespace testing_support
