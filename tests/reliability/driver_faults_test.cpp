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
#include "tests/support/service_system.h"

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
  startService({{3}, {4}, {5}, {kHealthy}});
  for (int printer : {3, 4, 5, kHealthy}) {
    ASSERT_NE(startSimulator(printer), nullptr) << printer;
  }
  // A file as the service names it in a result text.
  auto shown = [&](int printer, const std::string& name) {
    return serviceFile(workingDir(printer), name);
  };
  const struct {
    const char* what;
    int printer;
    std::function<void()> breakIt;
    std::string result;
  } cases[] = {
      {"receipt file is a directory", 3,
       [&] { fs::create_directory(file(3, "SR_DATI.003")); },
       "Bad SR_DATI: " + shown(3, "SR_DATI.003")},
      {"password file is a directory", 4,
       [&] { fs::create_directory(file(4, "SR_START.004")); },
       "Bad SR_START: " + shown(4, "SR_START.004")},
      // Not empty, so the driver cannot remove it with the last reply.
      {"error reply is a directory", 5,
       [&] {
         fs::create_directory(file(5, "SR_ERR.005"));
         writeFile(file(5, "SR_ERR.005/kept"), "");
       },
       "Bad SR_OUT/SR_ERR: " + shown(5, "SR_ERR.005")},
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

// Without its directory watcher a printer would never see its driver's
// reply, so it takes no receipt: none prints while its caller is told the
// printer failed.
TEST_F(ExchangeTest, PrinterWhoseWatcherEndedTakesNoReceipts) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "Wine sends no notification when a watched directory is "
                    "removed, so the watcher does not end";
  }
  constexpr int kHealthy = 9;
  startService({{1, 2000}, {2, 2000}, {3, 2000}, {kHealthy}});
  ASSERT_NE(startSimulator(kHealthy), nullptr);
  const struct {
    const char* what;
    int printer;
    std::function<void()> breakIt;
  } cases[] = {
      {"working directory removed", 1, [&] { fs::remove_all(workingDir(1)); }},
      {"working directory replaced by a file", 2,
       [&] {
         fs::remove_all(workingDir(2));
         writeFile(workingDir(2), "");
       }},
      {"working directory removed and created again", 3,
       [&] {
         fs::remove_all(workingDir(3));
         fs::create_directory(workingDir(3));
       }},
  };

  int endedWatchers = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    row.breakIt();
    // The watcher's own line says it has ended.
    ASSERT_TRUE(
        service().waitForCount(Stream::kOut, "Error: ", ++endedWatchers));

    std::string suffix = ".00" + std::to_string(row.printer);
    EXPECT_EQ(print("x", row.printer), "ERROR: Vesk not ready!");
    EXPECT_TRUE(service().waitFor(
        Stream::kOut, serviceText("Vesk1 (" + std::to_string(row.printer) +
                                  ") not ready!\n")));
    EXPECT_FALSE(fileExists(file(row.printer, "SR_DATI" + suffix)));
    EXPECT_FALSE(fileExists(file(row.printer, "SR_START" + suffix)));
    EXPECT_EQ(print("healthy", kHealthy),
              "OK " + std::to_string(endedWatchers) + "\\nhealthy");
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
  EXPECT_TRUE(
      service().waitFor(Stream::kOut, serviceText("Vesk1 (1) not ready!\n")));
  // The reply to the lost exchange is owed: until it comes every call waits
  // for it in vain and hands nothing over.
  driver = startSimulator(1, {"--journal", file(1, "journal")});
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(print("second", 1), "ERROR: Vesk not ready!");
  EXPECT_EQ(print("third", 1), "ERROR: Vesk not ready!");
  EXPECT_EQ(readFile(file(1, "journal")), "");
  // The test answers the lost receipt as a driver would, late; the next call
  // drops that reply and prints.
  writeFile(file(1, "SR_OUT.001"), "OK first");
  writeFile(file(1, "ZADUVUZ.001"), "");
  EXPECT_EQ(print("fourth", 1), "OK 1\\nfourth");
  EXPECT_EQ(readFile(file(1, "journal")), "001 #1 fourth\n");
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
