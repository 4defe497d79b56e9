// What a print call writes for the driver, and the failures before the wait.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/exchange/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"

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

// A tmpfs of `size` mounted over `dir` while the object lives, so that a
// receipt can fill the disk. Mounting needs root.
class SmallDisk final {
 public:
  SmallDisk(const std::string& dir, const std::string& size) : dir_(dir) {
    mounted_ =
        mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_) failure_ = std::strerror(errno);
  }
  ~SmallDisk() {
    // Detached, since the service still holds the directory open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string failure_;
};

// A receipt cut short by a full disk must not print: the driver gets no
// password file, the cut receipt goes, and the call keeps its result text.
TEST_F(ExchangeTest, ReceiptCutByAFullDiskNeverReachesTheDriver) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  std::filesystem::create_directory(workingDir(1));
  SmallDisk disk(workingDir(1), "64k");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs: " << disk.failure();
  startService({{1}});
  TempDir journalDir;
  const std::string journal = journalDir.file("journal");
  ASSERT_NE(startSimulator(1, {"--journal", journal}), nullptr);

  EXPECT_EQ(print(std::string(200 * 1024, 'x'), 1),
            "Bad SR_START: " + file(1, "SR_START.001"));
  EXPECT_FALSE(fileExists(file(1, "SR_DATI.001")));
  EXPECT_FALSE(fileExists(file(1, "SR_START.001")));

  // With the cut receipt gone the disk has room again, and the first
  // receipt the driver gets is the next one.
  // Compared whole, shown short: a cut receipt would fill the screen.
  std::string result = print("small", 1);
  EXPECT_TRUE(result == "OK 1\\nsmall") << result.substr(0, 40);
  std::string handedOver = readFile(journal);
  EXPECT_TRUE(handedOver == "001 #1 small\n") << handedOver.substr(0, 40);
}

}  // namespace
}  // namespace testing_support
