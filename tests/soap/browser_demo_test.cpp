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
#include "tests/support/test_certificates.h"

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

// Opens the demo page, served over HTTP from 127.0.0.1, and has it print
// through the service at `scheme`://localhost; `listenerSettings` and
// `browserOptions` are what HTTPS needs of the service and the browser.
void expectPageShowsTheDriverReply(const std::string& scheme,
                                   const std::string& listenerSettings,
                                   const std::vector<std::string>& browserOptions) {
  std::string chromium = findProgram({"chromium", "chromium-browser"});
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  std::string python = findProgram({"python3"});
  ASSERT_FALSE(python.empty()) << "python3 serves the demo page";

  TempDir dir;
  auto simulator = startDriverSimulator(simulatorLink(dir.path(), kPrinter));
  ASSERT_NE(simulator, nullptr) << "no simulator ready line";
  int servicePort = freePort();
  writeConfig(dir, multiInstanceConfig(servicePort, {{kPrinter, dir.path()}},
                                       listenerSettings));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr) << "no listener line";

  int pagePort = freePort();
  ChildProcess pages(python,
                     {"-u", "-m", "http.server", std::to_string(pagePort),
                      "--bind", "127.0.0.1", "--directory", VARNOLT_WEB_DIR},
                     dir.path());
  ASSERT_TRUE(pages.waitFor(Stream::kOut, "Serving HTTP"))
      << pages.output(Stream::kErr);

  TempDir profile;
  std::string url =
      "http://127.0.0.1:" + std::to_string(pagePort) + "/index.html?service=" +
      scheme + "://localhost:" + std::to_string(servicePort) +
      "/&ticket=Coffee%0ATotal&printer=" + std::to_string(kPrinter) +
      "&print=1";
  std::vector<std::string> arguments = browserOptions;
  std::vector<std::string> common = browserArguments(profile.path(), url);
  arguments.insert(arguments.begin(), common.begin(), common.end() - 1);
  arguments.push_back(url);
  ChildProcess browser(chromium, arguments, profile.path());
  ASSERT_EQ(browser.waitExit(std::chrono::seconds(100)), 0)
      << browser.output(Stream::kErr);

  std::string page = browser.output(Stream::kOut);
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

TEST(BrowserDemoTest, PageOnAnotherOriginShowsTheDriverReply) {
  expectPageShowsTheDriverReply("http", "", {});
}

// The browser trusts the test's server certificate by the hash of its public
// key, as an installed authority would make it trust a till's certificate.
TEST(BrowserDemoTest, PagePrintsThroughHttps) {
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  expectPageShowsTheDriverReply(
      "https", tlsSettings(certificates),
      {"--ignore-certificate-errors-spki-list=" +
       publicKeyHash(certificates.certificate)});
}

}  // namespace
}  // namespace testing_support
