// The demo web page in headless Chromium: served from another origin than
// the service, it sends the browser's pre-flight request and then its POST,
// and shows the reply of the driver, played by the driver simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;

bool isExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return fs::is_regular_file(status) &&
         (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The first of `names` found as an executable on PATH; "" when none is.
std::string findProgram(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (const std::string& name : names) {
    size_t start = 0;
    for (;;) {
      size_t end = directories.find(':', start);
      std::string candidate =
          directories.substr(start, end - start) + "/" + name;
      if (isExecutable(candidate)) return candidate;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return "";
}

std::vector<std::string> browserArguments(const std::string& profile,
                                          const std::string& url) {
  std::vector<std::string> arguments = {
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profile,
      // Virtual time waits for the page's fetch; the budget only bounds it.
      "--virtual-time-budget=30000",
      "--dump-dom",
  };
  // Chromium refuses to run its sandbox as root.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back(url);
  return arguments;
}

// The page's DOM once it has sent "Coffee" and "Total" to printer kPrinter
// of the service on `servicePort`, opened from the page server on
// `pagePort`.
std::string printFromDemoPage(const std::string& chromium, int pagePort,
                              int servicePort) {
  TempDir profile;
  std::string url =
      "http://127.0.0.1:" + std::to_string(pagePort) +
      "/index.html?service=http://127.0.0.1:" + std::to_string(servicePort) +
      "/&ticket=Coffee%0ATotal&printer=" + std::to_string(kPrinter) +
      "&print=1";
  ChildProcess browser(chromium, browserArguments(profile.path(), url),
                       profile.path());
  EXPECT_EQ(browser.waitExit(std::chrono::seconds(100)), 0)
      << browser.output(Stream::kErr);
  return browser.output(Stream::kOut);
}

TEST(BrowserDemoTest, PageOnAnotherOriginShowsTheDriverReply) {
  std::string chromium = findProgram({"chromium", "chromium-browser"});
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  std::string python = findProgram({"python3"});
  ASSERT_FALSE(python.empty()) << "python3 serves the demo page";

  TempDir dir;
  auto simulator = startDriverSimulator(simulatorLink(dir.path(), kPrinter));
  ASSERT_NE(simulator, nullptr) << "no simulator ready line";
  int servicePort = freePort();
  writeConfig(dir, multiInstanceConfig(servicePort, {{kPrinter, dir.path()}}));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  int pagePort = freePort();
  ChildProcess pages(python,
                     {"-u", "-m", "http.server", std::to_string(pagePort),
                      "--bind", "127.0.0.1", "--directory", VARNOLT_WEB_DIR},
                     dir.path());
  ASSERT_TRUE(pages.waitFor(Stream::kOut, "Serving HTTP"))
      << pages.output(Stream::kErr);

  std::string page = printFromDemoPage(chromium, pagePort, servicePort);
  // The simulator echoes the receipt after its number; the page shows the
  // result's line-end escapes as line ends.
  EXPECT_NE(page.find("<pre id=\"result\" data-state=\"done\">"
                      "OK 1\nCoffee\nTotal</pre>"),
            std::string::npos)
      << page;
  // The browser asked before it posted, and posted only because the answer
  // allowed it.
  std::string received = readFile(dir.file("RECV.log"));
  size_t preflight = received.find("OPTIONS / HTTP/1.1\r\n");
  ASSERT_NE(preflight, std::string::npos) << received;
  EXPECT_NE(received.find("Access-Control-Request-Method: POST", preflight),
            std::string::npos);
  EXPECT_NE(received.find("POST / HTTP/1.1\r\n", preflight), std::string::npos)
      << received;
}

// The service, its driver simulator and the demo page, with allowedOrigins
// naming the origin of one page server; a second page server on another
// port is another origin.
class TrustedOriginBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = findProgram({"chromium", "chromium-browser"});
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
    std::string python = findProgram({"python3"});
    ASSERT_FALSE(python.empty()) << "python3 serves the demo page";

    std::vector<std::string> link = simulatorLink(dir_.path(), kPrinter);
    link.insert(link.end(), {"--journal", dir_.file("journal")});
    simulator_ = startDriverSimulator(link);
    ASSERT_NE(simulator_, nullptr) << "no simulator ready line";
    writeConfig(
        dir_, multiInstanceConfig(servicePort_, {{kPrinter, dir_.path()}},
                                  "<AllowedOrigins value=\"http://127.0.0.1:" +
                                      std::to_string(trustedPort_) + "\"/>"));
    service_ = startListeningService(dir_);
    ASSERT_NE(service_, nullptr) << "no listener line";
    for (int port : {trustedPort_, otherPort_}) {
      pages_.push_back(std::make_unique<ChildProcess>(
          python,
          std::vector<std::string>{"-u", "-m", "http.server",
                                   std::to_string(port), "--bind", "127.0.0.1",
                                   "--directory", VARNOLT_WEB_DIR},
          dir_.path()));
      ASSERT_TRUE(pages_.back()->waitFor(Stream::kOut, "Serving HTTP"))
          << pages_.back()->output(Stream::kErr);
    }
  }

  TempDir dir_;
  int servicePort_ = freePort();
  int trustedPort_ = freePort();
  int otherPort_ = freePort();
  std::string chromium_;
  std::unique_ptr<ChildProcess> simulator_;
  std::unique_ptr<ChildProcess> service_;
  std::vector<std::unique_ptr<ChildProcess>> pages_;
};

TEST_F(TrustedOriginBrowserTest, PageOnTheTrustedOriginPrints) {
  std::string page = printFromDemoPage(chromium_, trustedPort_, servicePort_);

  EXPECT_NE(page.find("<pre id=\"result\" data-state=\"done\">"
                      "OK 1\nCoffee\nTotal</pre>"),
            std::string::npos)
      << page;
  EXPECT_EQ(readFile(dir_.file("journal")), "001 #1 Coffee\\nTotal\n");
}

TEST_F(TrustedOriginBrowserTest, PageOnAnotherOriginIsRefusedAndPrintsNothing) {
  std::string page = printFromDemoPage(chromium_, otherPort_, servicePort_);

  // The refused pre-flight leaves the browser nothing to post.
  EXPECT_NE(page.find("<pre id=\"result\" data-state=\"error\">"),
            std::string::npos)
      << page;
  std::string received = readFile(dir_.file("RECV.log"));
  EXPECT_NE(received.find("OPTIONS / HTTP/1.1\r\n"), std::string::npos)
      << received;
  EXPECT_EQ(received.find("POST "), std::string::npos) << received;
  EXPECT_NE(service_->output(Stream::kOut)
                .find("Origin not allowed: http://127.0.0.1:" +
                      std::to_string(otherPort_) + ", request refused\n"),
            std::string::npos)
      << service_->output(Stream::kOut);
  EXPECT_EQ(readFile(dir_.file("journal")), "");
}

}  // namespace
}  // namespace testing_support
