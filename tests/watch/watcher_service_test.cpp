#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The service running with its links' working directory "drv" inside the
// test's directory.
class WatcherServiceTest : public ::testing::Test {
 protected:
  std::string drv(const std::string& name) const {
    return dir_.file("drv/" + name);
  }

  void start(const std::vector<int>& comPorts) {
    std::filesystem::create_directory(dir_.file("drv"));
    std::vector<LinkConfig> links;
    for (int comPort : comPorts) {
      links.push_back({comPort, dir_.file("drv")});
      // Present from the start, so that the tests can end a sequence of
      // changes with its deletion, which each watcher reports in order.
      char name[32];
      std::snprintf(name, sizeof name, "SR_ERR.%03d", comPort);
      writeFile(drv(name), "");
    }
    writeConfig(dir_, multiInstanceConfig(0, links));
    service_ = startListeningService(dir_);
    ASSERT_NE(service_, nullptr) << "no listener line";
    // The loader's lines and the start line after them come on the other
    // stream and may still be on their way; the tests look at what follows.
    ASSERT_TRUE(service_->waitFor(Stream::kOut,
                                  serviceText(", allowed origins: any\n")));
    port_ = listeningPort(*service_);
    from_ = service_->output(Stream::kOut).size();
  }

  // Waits for a line on standard output after start(); `line` comes without
  // its line end.
  bool sawLine(const std::string& line) {
    return service_->waitForAfter(Stream::kOut, from_,
                                  serviceText(line + "\n"));
  }
  // What the service wrote on standard output after start().
  std::string console() { return service_->output(Stream::kOut).substr(from_); }

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> service_;
  std::size_t from_ = 0;
};

// The links' watchers start side by side; each follows its directory by the
// time the service listens, so a reply made at once is not missed.
TEST_F(WatcherServiceTest, EveryLinkNoticesAReplyMadeRightAfterTheStart) {
  std::vector<int> comPorts;
  for (int comPort = 1; comPort <= 16; ++comPort) comPorts.push_back(comPort);
  ASSERT_NO_FATAL_FAILURE(start(comPorts));

  for (int comPort : comPorts) {
    char name[32];
    std::snprintf(name, sizeof name, "ZADUVUZ.%03d", comPort);
    writeFile(drv(name), "");
  }

  for (int comPort : comPorts) {
    char line[32];
    std::snprintf(line, sizeof line, "Added: ZADUVUZ.%03d", comPort);
    EXPECT_TRUE(sawLine(line)) << console();
  }
}

TEST_F(WatcherServiceTest, ReplyFileLifeGivesAddedChangedAndDeletedLines) {
  start({1});

  writeFile(drv("ZADUVUZ.001"), "done");
  ASSERT_TRUE(sawLine("Added: ZADUVUZ.001")) << console();
  ASSERT_TRUE(sawLine("Changed: ZADUVUZ.001")) << console();
  std::filesystem::remove(drv("ZADUVUZ.001"));
  ASSERT_TRUE(sawLine("Deleted: ZADUVUZ.001")) << console();

  std::string out = console();
  EXPECT_LT(out.find(serviceText("Added: ZADUVUZ.001\n")),
            out.find(serviceText("Changed: ZADUVUZ.001\n")));
  EXPECT_LT(out.find(serviceText("Changed: ZADUVUZ.001\n")),
            out.find(serviceText("Deleted: ZADUVUZ.001\n")));
}

TEST_F(WatcherServiceTest, NamesOutsideTheWatchedOnesGiveNoLine) {
  start({1});

  std::vector<std::string> names = {"SR_OUT.001", "ZADUVUZ.0011"};
  // Windows' file names ignore letter case, and so does its service.
  if (!serviceOnWindows()) names.push_back("zaduvuz.001");
  for (const std::string& name : names) {
    writeFile(drv(name), "x");
    writeFile(drv(name), "y");
    std::filesystem::rename(drv(name), drv("renamed"));
    std::filesystem::remove(drv("renamed"));
  }
  writeFile(drv("ZADUVUZ.001"), "");
  ASSERT_TRUE(sawLine("Added: ZADUVUZ.001")) << console();

  EXPECT_EQ(console(), serviceText("Added: ZADUVUZ.001\n"));
}

TEST_F(WatcherServiceTest, WritingAnExistingReplyFileIsAChangeOnly) {
  std::filesystem::create_directory(dir_.file("drv"));
  writeFile(drv("ZADUVUZ.001"), "");
  start({1});

  writeFile(drv("ZADUVUZ.001"), "again");
  ASSERT_TRUE(sawLine("Changed: ZADUVUZ.001")) << console();
  std::filesystem::remove(drv("SR_ERR.001"));
  ASSERT_TRUE(sawLine("Deleted: SR_ERR.001")) << console();

  EXPECT_EQ(occurrences(console(), "ZADUVUZ.001"),
            occurrences(console(), serviceText("Changed: ZADUVUZ.001\n")))
      << console();
}

TEST_F(WatcherServiceTest, RenamingToAndFromAReplyNameGivesTheRenameLines) {
  start({1});

  writeFile(drv("draft"), "E001: paper out");
  std::filesystem::rename(drv("draft"), drv("SR_ERR.001"));
  ASSERT_TRUE(sawLine("File renamed. New name:  SR_ERR.001")) << console();
  std::filesystem::rename(drv("SR_ERR.001"), drv("kept"));
  ASSERT_TRUE(sawLine("File renamed. Old name:  SR_ERR.001")) << console();
  writeFile(drv("ZADUVUZ.001"), "");
  ASSERT_TRUE(sawLine("Added: ZADUVUZ.001")) << console();

  EXPECT_EQ(console(), serviceText("File renamed. New name:  SR_ERR.001\n"
                                   "File renamed. Old name:  SR_ERR.001\n"
                                   "Added: ZADUVUZ.001\n"));
}

TEST_F(WatcherServiceTest, LinksSharingADirectoryEachReportTheirOwnNames) {
  start({1, 2});

  writeFile(drv("ZADUVUZ.002"), "");
  writeFile(drv("ZADUVUZ.001"), "");
  // Each watcher handles changes in order: once it reports its SR_ERR file
  // deleted, it has handled both ZADUVUZ files.
  std::filesystem::remove(drv("SR_ERR.001"));
  std::filesystem::remove(drv("SR_ERR.002"));
  ASSERT_TRUE(sawLine("Deleted: SR_ERR.001")) << console();
  ASSERT_TRUE(sawLine("Deleted: SR_ERR.002")) << console();

  std::string out = console();
  EXPECT_EQ(occurrences(out, serviceText("Added: ZADUVUZ.001\n")), 1u) << out;
  EXPECT_EQ(occurrences(out, serviceText("Added: ZADUVUZ.002\n")), 1u) << out;
}

TEST_F(WatcherServiceTest, RemovedWorkingDirectoryIsAnErrorLine) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "Wine sends no notification when a watched directory is "
                    "removed";
  }
  start({1});

  std::filesystem::remove_all(dir_.file("drv"));

  ASSERT_TRUE(sawLine("Error: 2")) << console();
  std::string reply = roundTrip(port_, httpPost(printEnvelope("x", 1)));
  EXPECT_NE(reply.find("<result>"), std::string::npos) << reply;
}

// More files made at once than the system keeps the changes of between two
// reads (on Windows a read's buffer, on Linux inotify's queue of 16384
// events), and the driver's reply right after them: the changes may be
// lost, the reply's among them, and the call still gets its reply.
TEST(LostChangesServiceTest, ReplyAfterABurstOfNewFilesEndsItsCall) {
  TempDir dir;
  std::string drv = dir.file("drv");
  std::filesystem::create_directory(drv);
  writeConfig(dir, multiInstanceConfig(0, {{1, drv}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";
  int port = listeningPort(*service);
  std::vector<std::string> driverArguments = simulatorLink(drv, 1);
  driverArguments.push_back("--silent");
  auto driver = startDriverSimulator(driverArguments);
  ASSERT_NE(driver, nullptr);

  Connection call(port);
  ASSERT_TRUE(call.send(httpPost(printEnvelope("burst", 1))));
  ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
  const std::string longName(200, 'n');
  for (int file = 0; file < 6000; ++file) {
    writeFile(drv + "/" + longName + std::to_string(file), "x");
  }
  writeFile(drv + "/SR_OUT.001", "OK 1\r\nburst");
  writeFile(drv + "/ZADUVUZ.001", "");

  EXPECT_EQ(resultOf(call.receiveAll()), "OK 1\\nburst")
      << service->output(Stream::kOut);
}

}  // namespace
}  // namespace testing_support
