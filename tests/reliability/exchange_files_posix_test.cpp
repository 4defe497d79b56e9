// Exchange files that another program replaced by something else than a
// plain file: symbolic links and FIFOs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Anyone who can write to a working directory may leave something else than
// a plain file under an exchange file's name. It is neither followed, nor
// waited on, nor read or written: the call gets that file's failure text,
// and what a link leads to stays as it is.
TEST_F(ExchangeTest, ExchangeFilesThatAreNoPlainFilesAreRefused) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "Wine shows a Unix symbolic link as the file it leads "
                    "to, and Windows has no FIFOs; the Windows refusal of "
                    "reparse points and devices is a platform test";
  }
  TempDir elsewhere;
  const std::string privateFile = elsewhere.file("private");
  writeFile(privateFile, "private");
  fs::permissions(privateFile, fs::perms::owner_read | fs::perms::owner_write);
  auto linkTo = [](std::string target) {
    return
        [target](const std::string& path) { fs::create_symlink(target, path); };
  };
  auto fifo = [](const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  };
  const struct {
    const char* what;
    const char* baseName;
    std::function<void(const std::string&)> make;
    bool isReply;  // made once the driver has the request, then announced
    const char* result;
  } cases[] = {
      {"receipt file links to a private file", "SR_DATI", linkTo(privateFile),
       false, "Bad SR_DATI: "},
      {"receipt file is a FIFO", "SR_DATI", fifo, false, "Bad SR_DATI: "},
      {"password file links to a private file", "SR_START", linkTo(privateFile),
       false, "Bad SR_START: "},
      {"password file is a FIFO", "SR_START", fifo, false, "Bad SR_START: "},
      {"output reply is a FIFO", "SR_OUT", fifo, true, "Bad SR_OUT/SR_ERR: "},
      {"output reply links to an endless device", "SR_OUT", linkTo("/dev/zero"),
       true, "Bad SR_OUT/SR_ERR: "},
      {"output reply links to a private file", "SR_OUT", linkTo(privateFile),
       true, "Bad SR_OUT/SR_ERR: "},
      {"error reply links to a private file", "SR_ERR", linkTo(privateFile),
       true, "Bad SR_OUT/SR_ERR: "},
  };
  std::vector<Link> links;
  for (int printer = 1; printer <= 8; ++printer) links.push_back({printer});
  startService(links);

  int printer = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    ++printer;
    std::string suffix = ".00" + std::to_string(printer);
    std::string path = file(printer, row.baseName + suffix);
    ChildProcess* driver = nullptr;
    if (row.isReply) {
      driver = startSimulator(printer, {"--silent"});
      ASSERT_NE(driver, nullptr);
    } else {
      row.make(path);
    }

    Connection call(port());
    call.send(httpPost(printEnvelope("x", printer)));
    if (row.isReply) {
      ASSERT_TRUE(driver->waitFor(Stream::kOut, "Receipt #1"));
      row.make(path);
      writeFile(file(printer, "ZADUVUZ" + suffix), "");
    }

    EXPECT_EQ(resultOf(call.receiveAll()), row.result + path);
    EXPECT_EQ(readFile(privateFile), "private");
  }
}

}  // namespace
}  // namespace testing_support
