// The demo web page in headless Chromium: served from another origin than
// the service, it prints through the browser library and shows the outcome
// in words: the reply of the driver, played by the driver simulator, a
// failure text, a fault, a reply that is not XML, or a refused origin.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/driver_simulator.h"
#include "tests/support/headless_browser.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/test_certificates.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;

std::vector<std::string> browserArguments(const std::string& profile,
                                          const std::string& url) {
  std::vector<std::string> arguments = headlessOptions(profile);
  // Virtual time waits for the page's fetch; the budget only bounds it.
  arguments.insert(arguments.end(),
                   {"--virtual-time-budget=30000", "--dump-dom", url});
  return arguments;
}

// The page's outcome section once a print call has ended: its state, its
// verdict and the text shown.
std::string outcomeSection(const std::string& state, const std::string& verdict,
                           const std::string& text) {
  std::string section =
      "<section id=\"outcome\" data-state=\"" + state + "\">\n";
  section += "    <p id=\"verdict\">" + verdict + "</p>\n";
  return section + "    <pre id=\"result\">" + text + "</pre>";
}

// A service with printer 1 played by the driver simulator, and the page
// served by another process on another port.
class BrowserDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = chromiumProgram();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
    python_ = findProgram({"python3"});
    ASSERT_FALSE(python_.empty()) << "python3 serves the demo page";

    simulator_ = startDriverSimulator(simulatorLink(dir_.path(), kPrinter));
    ASSERT_NE(simulator_, nullptr) << "no simulator ready line";
    writeConfig(dir_,
                multiInstanceConfig(servicePort_, {{kPrinter, dir_.path()}},
                                    listenerSettings_));
    service_ = startListeningService(dir_);
    ASSERT_NE(service_, nullptr) << "no listener line";

    pages_ = servePages(pagePort_);
    ASSERT_NE(pages_, nullptr) << "no page server";
  }

  // A page server on `port`, once it serves; nullptr when it does not.
  std::unique_ptr<ChildProcess> servePages(int port) {
    auto pages = std::make_unique<ChildProcess>(
        python_,
        std::vector<std::string>{"-u", "-m", "http.server",
                                 std::to_string(port), "--bind", "127.0.0.1",
                                 "--directory", VARNOLT_WEB_DIR},
        dir_.path());
    if (!pages->waitFor(Stream::kOut, "Serving HTTP")) return nullptr;
    return pages;
  }

  std::string address(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }

  // The page's DOM after it has printed the receipt "Coffee", "Total" on the
  // fixture's printer through `service`, checked to show it printed: the
  // simulator echoes the receipt after its number, and the page shows the
  // result's line-end escapes as line ends.
  std::string pageAfterPrintingTwoLines(const std::string& service) {
    std::string page = pageAfterPrint(service, "Coffee%0ATotal", "1");
    EXPECT_NE(
        page.find(outcomeSection("printed", "Printed", "OK 1\nCoffee\nTotal")),
        std::string::npos)
        << page;
    return page;
  }

  // The page's DOM after it has sent `ticket` to `printer` at `service` and
  // shown the outcome; served from `pagePort`, by default the fixture's page
  // server.
  std::string pageAfterPrint(const std::string& service,
                             const std::string& ticket,
                             const std::string& printer, int pagePort = 0) {
    TempDir profile;
    std::string url = address(pagePort != 0 ? pagePort : pagePort_) +
                      "index.html?service=" + service + "&ticket=" + ticket +
                      "&printer=" + printer + "&print=1";
    std::vector<std::string> arguments = browserArguments(profile.path(), url);
    arguments.insert(arguments.end() - 1, browserOptions_.begin(),
                     browserOptions_.end());
    // Through env, with the variables that a fixture sets.
    arguments.insert(arguments.begin(), chromium_);
    arguments.insert(arguments.begin(), browserEnvironment_.begin(),
                     browserEnvironment_.end());
    ChildProcess browser("/usr/bin/env", arguments, profile.path());
    EXPECT_EQ(browser.waitExit(std::chrono::seconds(100)), 0)
        << browser.output(Stream::kErr);
    return browser.output(Stream::kOut);
  }

  // What a fixture that derives from this one asks of the service and of
  // the browser, set before SetUp().
  std::string listenerSettings_;
  std::vector<std::string> browserOptions_;
  std::vector<std::string> browserEnvironment_;
  std::string chromium_;
  std::string python_;
  TempDir dir_;
  int servicePort_ = freePort();
  int pagePort_ = freePort();
  std::unique_ptr<ChildProcess> simulator_;
  std::unique_ptr<ChildProcess> service_;
  std::unique_ptr<ChildProcess> pages_;
};

TEST_F(BrowserDemoTest, PageOnAnotherOriginShowsTheDriverReply) {
  std::string page = pageAfterPrintingTwoLines(address(servicePort_));
  EXPECT_NE(page.find("<button id=\"print\" type=\"submit\">"),
            std::string::npos)
      << "the button is still disabled: " << page;
  // The page names no icon, so the browser asks for none.
  EXPECT_EQ(pages_->output(Stream::kErr).find("favicon"), std::string::npos)
      << pages_->output(Stream::kErr);
}

// The same with the service speaking HTTPS, with a certificate that the
// browser trusts.
class BrowserHttpsDemoTest : public BrowserDemoTest {
 protected:
  void SetUp() override {
    TestCertificates certificates = makeTestCertificates(identity_);
    listenerSettings_ = tlsSettings(certificates);
    browserOptions_ = {browserTrustOption(certificates)};
    BrowserDemoTest::SetUp();
  }

  TempDir identity_;
};

TEST_F(BrowserHttpsDemoTest, PagePrintsThroughHttps) {
  pageAfterPrintingTwoLines(
      "https://localhost:" + std::to_string(servicePort_) + "/");
  EXPECT_NE(readFile(dir_.file("RECV.log")).find("POST / HTTP/1.1\r\n"),
            std::string::npos);
}

// The same with the certificate that the service's --make-certificate made,
// and a browser that trusts the shop authority the way the command says for
// Linux browsers: in the user's NSS database, here in a home of its own.
class MadeCertificateBrowserTest : public BrowserDemoTest {
 protected:
  void SetUp() override {
    MadeCertificates made = makeCertificatesWithTheService(identity_, {});
    listenerSettings_ = made.settings;
    std::string database = "sql:" + home_.path() + "/.pki/nssdb";
    std::filesystem::create_directories(home_.file(".pki/nssdb"));
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"-N", "-d", database, "--empty-password"},
          std::vector<std::string>{"-A", "-d", database, "-n",
                                   "Varnolt shop authority", "-t", "C,,", "-i",
                                   made.files.authority}}) {
      ChildProcess certutil(CERTUTIL_PROGRAM, arguments, home_.path());
      ASSERT_EQ(certutil.waitExit(std::chrono::seconds(30)), 0)
          << certutil.output(Stream::kErr);
    }
    browserEnvironment_ = {"HOME=" + home_.path()};
    BrowserDemoTest::SetUp();
  }

  TempDir identity_;
  TempDir home_;
};

// Without the authority the certificate is trusted by no one: the HTTPS
// tests see curl, Python and Node refuse it. A headless browser's refusal
// does not always end the page's fetch within its virtual time.
TEST_F(MadeCertificateBrowserTest, PagePrintsThroughHttpsOnceTheShopIsTrusted) {
  pageAfterPrintingTwoLines(
      "https://localhost:" + std::to_string(servicePort_) + "/");
}

TEST_F(BrowserDemoTest, PageShowsWhatWentWrong) {
  const struct {
    const char* name;
    bool toService;
    const char* printer;
    std::string section;
  } cases[] = {
      {"a failure text", true, "9",
       outcomeSection("failed",
                      "Not printed: no printer with that number is configured",
                      "Bad Com: 009")},
      // The number field keeps no text that is not a number, so the request
      // carries an empty printer, which the engine refuses.
      {"a fault", true, "abc",
       outcomeSection("fault", "Refused by the service (HTTP 500)",
                      "Validation constraint violation: data type mismatch  "
                      "in element 'printer'")},
      // The page server answers a POST with an HTML error page.
      {"a reply that is not XML", false, "1",
       "<section id=\"outcome\" data-state=\"error\">\n"
       "    <p id=\"verdict\">No usable reply (HTTP 501, not SOAP XML)</p>\n"
       "    <pre id=\"result\">&lt;!DOCTYPE HTML&gt;"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string page = pageAfterPrint(
        address(row.toService ? servicePort_ : pagePort_), "x", row.printer);
    EXPECT_NE(page.find(row.section), std::string::npos) << page;
  }
}

// allowedOrigins names the origin of the fixture's page server; a second
// page server, on another port, is another origin.
class TrustedOriginBrowserTest : public BrowserDemoTest {
 protected:
  TrustedOriginBrowserTest() {
    listenerSettings_ = "<AllowedOrigins value=\"http://127.0.0.1:" +
                        std::to_string(pagePort_) + "\"/>";
  }
};

TEST_F(TrustedOriginBrowserTest, PageOnTheTrustedOriginPrints) {
  pageAfterPrintingTwoLines(address(servicePort_));
  // The POST was answered for the page's own origin, not for any.
  std::string sent = readFile(dir_.file("SENT.log"));
  EXPECT_NE(sent.find("Access-Control-Allow-Origin: http://127.0.0.1:" +
                      std::to_string(pagePort_) + "\r\n"),
            std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("Access-Control-Allow-Origin: *"), std::string::npos);
}

TEST_F(TrustedOriginBrowserTest, PageOnAnotherOriginIsRefusedAndPrintsNothing) {
  int otherPort = freePort();
  std::unique_ptr<ChildProcess> otherPages = servePages(otherPort);
  ASSERT_NE(otherPages, nullptr) << "no page server";

  std::string page =
      pageAfterPrint(address(servicePort_), "Coffee%0ATotal", "1", otherPort);

  // The page reads its refusal; the service read the request no further
  // than its Origin header.
  std::string origin = "http://127.0.0.1:" + std::to_string(otherPort);
  EXPECT_NE(page.find(outcomeSection(
                "fault", "This page's origin may not print on this service",
                "Origin not allowed: " + origin)),
            std::string::npos)
      << page;
  std::string out = service_->output(Stream::kOut);
  EXPECT_NE(
      out.find(serviceText("Origin not allowed: http://127.0.0.1:" +
                           std::to_string(otherPort) + ", request refused\n")),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("print:"), std::string::npos) << out;
}

}  // namespace
}  // namespace testing_support
