// The browser library, web/varnolt.js, in headless Chromium against the real
// service and driver simulator: a test page on another origin than the
// service prints through it and posts the outcome that print() resolved
// to, which the test compares as JSON. Each outcome a page can meet is
// brought about for real: the browser's local network rules by giving the
// page's server a public address space, and their managed exemption by a
// policy file.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/browser_policy.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/headless_browser.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/test_certificates.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;
// Configured, but no driver answers it.
constexpr int kSilentPrinter = 2;
// The same, with a short time-out: its first call soon owes the reply.
constexpr int kOwingPrinter = 3;
constexpr auto kOutcomeLimit = std::chrono::seconds(60);

const char kPrinted[] =
    "{\"kind\":\"printed\",\"reply\":\"OK 1\\nCoffee\\nTotal\","
    "\"mayHavePrinted\":true}";
const char kUnreachable[] =
    "{\"kind\":\"unreachable\",\"message\":\"Failed to fetch\","
    "\"mayHavePrinted\":true}";

std::string urlEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return encoded;
}

class BrowserLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = chromiumProgram();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
    std::string python = findProgram({"python3"});
    ASSERT_FALSE(python.empty()) << "python3 serves the test page";

    namespace fs = std::filesystem;
    fs::copy_file(VARNOLT_WEB_DIR "/varnolt.js", pagesDir_.file("varnolt.js"));
    fs::copy_file(VARNOLT_TEST_WEB_DIR "/outcome_page.html",
                  pagesDir_.file("outcome_page.html"));
    // A port found free may be taken by another program's connection before
    // a server binds it, on a machine busy with other tests; a server that
    // cannot bind is started again on another port.
    for (int attempt = 0; attempt < 3 && pages_ == nullptr; ++attempt) {
      pages_ = std::make_unique<ChildProcess>(
          python,
          std::vector<std::string>{VARNOLT_TEST_WEB_DIR "/page_server.py",
                                   std::to_string(pagePort_), pagesDir_.path()},
          pagesDir_.path());
      if (pages_->waitFor(Stream::kOut, "Serving")) break;
      std::string err = pages_->output(Stream::kErr);
      ASSERT_NE(err.find("Address already in use"), std::string::npos) << err;
      pages_.reset();
      pagePort_ = freePort();
    }
    ASSERT_NE(pages_, nullptr) << "no port could be bound";

    std::vector<std::string> simulatorArguments =
        simulatorLink(dir_.path(), kPrinter);
    simulatorArguments.insert(simulatorArguments.end(),
                              simulatorOptions_.begin(),
                              simulatorOptions_.end());
    simulator_ = startDriverSimulator(simulatorArguments);
    ASSERT_NE(simulator_, nullptr) << "no simulator ready line";
    std::filesystem::create_directory(silentDir_);
    std::filesystem::create_directory(owingDir_);
    ASSERT_NO_FATAL_FAILURE(startServiceOnFreePort());
  }

  // The service on servicePort_, or on another port where that one was
  // taken in the meantime, as for the page server.
  void startServiceOnFreePort() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      writeConfig(dir_, multiInstanceConfig(
                            servicePort_,
                            {{kPrinter, dir_.path()},
                             {kSilentPrinter, silentDir_, "secret", 60000},
                             {kOwingPrinter, owingDir_, "secret", 300}},
                            listenerSettings_));
      service_ = startService(dir_);
      if (service_->waitFor(Stream::kErr, "Socket connection successful")) {
        return;
      }
      std::string err = service_->output(Stream::kErr);
      ASSERT_NE(err.find("Address already in use"), std::string::npos) << err;
      servicePort_ = freePort();
    }
    FAIL() << "no port could be bound";
  }

  std::string serviceAddress() const {
    return "http://127.0.0.1:" + std::to_string(servicePort_) + "/";
  }
  std::string pageOrigin() const {
    return "http://127.0.0.1:" + std::to_string(pagePort_);
  }

  // The outcome, as JSON, of printing `ticket` on `printer` at `service`
  // from the test page, with `query` added to the page's query string and
  // `browserOptions` given to the browser; "" when no outcome came in time.
  std::string outcomeOf(const std::string& service, const std::string& ticket,
                        const std::string& printer,
                        const std::string& query = "",
                        const std::vector<std::string>& browserOptions = {}) {
    TempDir profile;
    std::vector<std::string> arguments = headlessOptions(profile.path());
    arguments.insert(arguments.end(), browserOptions.begin(),
                     browserOptions.end());
    arguments.push_back(pageOrigin() + "/outcome_page.html?service=" +
                        urlEncoded(service) + "&ticket=" + urlEncoded(ticket) +
                        "&printer=" + urlEncoded(printer) + query);
    const std::string marker = "OUTCOME ";
    size_t from = pages_->output(Stream::kOut).size();
    ChildProcess browser(chromium_, arguments, profile.path());
    bool reported =
        pages_->waitForAfter(Stream::kOut, from, "\n", kOutcomeLimit);
    browser.askToEnd();
    EXPECT_NE(browser.waitExit(std::chrono::seconds(30)), -1);
    std::string out = pages_->output(Stream::kOut).substr(from);
    if (!reported || out.compare(0, marker.size(), marker) != 0) {
      ADD_FAILURE() << "no outcome: " << out << browser.output(Stream::kErr);
      return "";
    }
    return out.substr(marker.size(), out.find('\n') - marker.size());
  }

  std::string printTwoLines(const std::string& service,
                            const std::vector<std::string>& options = {}) {
    return outcomeOf(service, "Coffee\nTotal", std::to_string(kPrinter), "",
                     options);
  }

  // What a fixture that derives from this one asks of the service and of
  // the driver simulator, set before SetUp().
  std::string listenerSettings_;
  std::vector<std::string> simulatorOptions_;
  std::string chromium_;
  TempDir dir_;
  TempDir pagesDir_;
  std::string silentDir_ = dir_.file("silent");
  std::string owingDir_ = dir_.file("owing");
  int servicePort_ = freePort();
  int pagePort_ = freePort();
  std::unique_ptr<ChildProcess> pages_;
  std::unique_ptr<ChildProcess> simulator_;
  std::unique_ptr<ChildProcess> service_;
};

TEST_F(BrowserLibraryTest, PrintsWithoutAskingFirst) {
  EXPECT_EQ(printTwoLines(serviceAddress()), kPrinted);
  // A simple request: the browser posted without a pre-flight.
  std::string received = readFile(dir_.file("RECV.log"));
  EXPECT_EQ(received.find("OPTIONS "), std::string::npos) << received;
  EXPECT_NE(received.find("POST / HTTP/1.1\r\n"), std::string::npos)
      << received;
}

TEST_F(BrowserLibraryTest, ResolvesToWhatWentWrong) {
  const struct {
    const char* name;
    std::string service;
    const char* printer;
    const char* query;
    std::string outcome;
  } cases[] = {
      {"a failure text", serviceAddress(), "9", "",
       "{\"kind\":\"notPrinted\",\"failure\":\"unknownPrinter\","
       "\"text\":\"Bad Com: 009\","
       "\"reason\":\"no printer with that number is configured\","
       "\"mayHavePrinted\":false}"},
      {"a fault", serviceAddress(), "abc", "",
       "{\"kind\":\"refused\",\"status\":500,\"faultCode\":"
       "\"SOAP-ENV:Client\",\"faultText\":\"Validation constraint violation: "
       "data type mismatch  in element 'printer'\",\"mayHavePrinted\":false}"},
      // The page's own server answers a post with an HTML error page.
      {"a reply that is not the service's", pageOrigin() + "/", "1", "",
       "{\"kind\":\"noUsableReply\",\"status\":501,\"body\":\"<!DOCTYPE "},
      {"no reply in time", serviceAddress(), "2", "&timeoutMs=1500",
       "{\"kind\":\"timedOut\",\"afterMs\":1500,\"mayHavePrinted\":true}"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string outcome =
        outcomeOf(row.service, "Coffee", row.printer, row.query);
    EXPECT_EQ(outcome.compare(0, row.outcome.size(), row.outcome), 0)
        << outcome;
  }
  EXPECT_TRUE(fileExists(silentDir_ + "/SR_DATI.002"))
      << "the timed-out receipt was not sent";
}

// The driver of kOwingPrinter never answers: the first call's receipt is
// written and may yet print, the second call writes nothing, since the
// first one's reply is still owed.
TEST_F(BrowserLibraryTest, FailedCallsSayWhetherTheyMayHavePrinted) {
  const std::string notReady =
      "{\"kind\":\"notPrinted\",\"failure\":\"driverNotReady\","
      "\"text\":\"ERROR: Vesk not ready!\",\"reason\":\"the printer's "
      "driver is not ready or did not answer in time\",\"mayHavePrinted\":";
  const std::string owing = std::to_string(kOwingPrinter);
  EXPECT_EQ(outcomeOf(serviceAddress(), "first", owing), notReady + "true}");
  EXPECT_EQ(outcomeOf(serviceAddress(), "second", owing), notReady + "false}");
  EXPECT_EQ(readFile(owingDir_ + "/SR_DATI.003"), "first");

  const std::string status = outcomeOf(serviceAddress(), "", "", "&status");
  // Printer 2 was never called, printer 1 never printed: no driver answered.
  const std::regex expected(
      R"(\{"kind":"status","version":")" VARNOLT_VERSION R"(","printers":\[)"
      R"(\{"comPort":1,"state":"ready","waiting":0\},)"
      R"(\{"comPort":2,"state":"ready","waiting":0\},)"
      R"(\{"comPort":3,"state":"owesReply","waiting":0,)"
      R"("owedSince":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z",)"
      R"("awaitedFiles":\["ZADUVUZ.003","SR_ERR.003"\]\}\]\})");
  EXPECT_TRUE(std::regex_match(status, expected)) << status;
}

TEST_F(BrowserLibraryTest, StoppedServiceIsUnreachable) {
  service_->killAtOnce();
  service_->waitExit();
  EXPECT_EQ(printTwoLines(serviceAddress()), kUnreachable);
}

// The page's server counts as a public site, as a shop's web server on the
// internet does, and the service is on this machine: Chromium asks the user
// for local network access first, and a headless one is refused.
class LocalNetworkAccessTest : public BrowserLibraryTest {
 protected:
  std::vector<std::string> publicPage() const {
    return {"--ip-address-space-overrides=127.0.0.1:" +
            std::to_string(pagePort_) + "=public"};
  }
};

TEST_F(LocalNetworkAccessTest, PublicPageIsBlockedByTheBrowser) {
  EXPECT_EQ(printTwoLines(serviceAddress(), publicPage()),
            "{\"kind\":\"blockedByBrowser\",\"rule\":\"localNetworkAccess\","
            "\"permission\":\"loopback-network\","
            "\"message\":\"Failed to fetch\",\"mayHavePrinted\":false}");
  EXPECT_EQ(readFile(dir_.file("RECV.log")), "")
      << "the request reached the service";
}

// How a managed till lets the shop's site through: either policy, the
// older one for every local address and the newer one for this machine's.
TEST_F(LocalNetworkAccessTest, PublicPageAllowedByPolicyPrints) {
  for (const char* policy :
       {"LocalNetworkAccessAllowedForUrls", "LoopbackNetworkAllowedForUrls"}) {
    SCOPED_TRACE(policy);
    ManagedBrowserPolicy allowed("{\"" + std::string(policy) + "\": [\"" +
                                 pageOrigin() + "\"]}");
    if (!allowed.written()) GTEST_SKIP() << allowed.failure();
    std::string outcome = printTwoLines(serviceAddress(), publicPage());
    EXPECT_EQ(outcome.find("{\"kind\":\"printed\""), 0u) << outcome;
  }
}

// allowedOrigins names another origin than the page's.
class RefusedOriginBrowserTest : public BrowserLibraryTest {
 protected:
  RefusedOriginBrowserTest() {
    listenerSettings_ = "<AllowedOrigins value=\"https://pos.example.com\"/>";
  }
};

TEST_F(RefusedOriginBrowserTest, RefusalIsToldFromAStoppedService) {
  EXPECT_EQ(printTwoLines(serviceAddress()),
            "{\"kind\":\"originNotAllowed\",\"origin\":\"" + pageOrigin() +
                "\",\"faultText\":\"Origin not allowed: " + pageOrigin() +
                "\",\"mayHavePrinted\":false}");
  // Console lines reach the pipe through the service's writer thread, which
  // a loaded machine may hold up after the reply has gone.
  EXPECT_TRUE(service_->waitFor(
      Stream::kOut, serviceText("Origin not allowed: " + pageOrigin() +
                                ", request refused\n")))
      << service_->output(Stream::kOut);
  std::string out = service_->output(Stream::kOut);
  EXPECT_EQ(out.find("print:"), std::string::npos) << out;
  EXPECT_FALSE(fileExists(dir_.file("SR_DATI.001")));

  service_->killAtOnce();
  service_->waitExit();
  EXPECT_EQ(printTwoLines(serviceAddress()), kUnreachable);
}

TEST_F(RefusedOriginBrowserTest, StatusIsRefusedToo) {
  EXPECT_EQ(outcomeOf(serviceAddress(), "", "", "&status"),
            "{\"kind\":\"originNotAllowed\",\"origin\":\"" + pageOrigin() +
                "\",\"faultText\":\"Origin not allowed: " + pageOrigin() +
                "\"}");
}

// The service speaks HTTPS, with a certificate that the browser trusts.
class HttpsBrowserLibraryTest : public BrowserLibraryTest {
 protected:
  void SetUp() override {
    listenerSettings_ = tlsSettings(certificates_);
    BrowserLibraryTest::SetUp();
  }

  TempDir identity_;
  TestCertificates certificates_ = makeTestCertificates(identity_);
};

TEST_F(HttpsBrowserLibraryTest, PrintsOverHttps) {
  EXPECT_EQ(
      printTwoLines("https://localhost:" + std::to_string(servicePort_) + "/",
                    {browserTrustOption(certificates_)}),
      kPrinted);
}

// The driver takes 4 s to print and the page waits for 1 s only, so the
// first reply never reaches it: the page retries with the same key,
// learns that the print still runs, and then gets the first call's result.
class RetryBrowserTest : public BrowserLibraryTest {
 protected:
  RetryBrowserTest() {
    simulatorOptions_ = {"--delay", "4000", "--journal", journal_};
  }

  TempDir journals_;
  const std::string journal_ = journals_.file("receipts");
};

TEST_F(RetryBrowserTest, RetryAfterALostReplyPrintsOnce) {
  std::string outcome =
      outcomeOf(serviceAddress(), "Coffee\nTotal", std::to_string(kPrinter),
                "&timeoutMs=1000&retry");
  const std::string rest =
      std::string("\"printed\"],\"last\":") + kPrinted + ",\"sameKey\":true}";
  // Whether a retry came while the driver still printed depends on the
  // machine's speed, so "stillPrinting" may be missing.
  EXPECT_TRUE(outcome == "{\"kinds\":[\"timedOut\",\"stillPrinting\"," + rest ||
              outcome == "{\"kinds\":[\"timedOut\"," + rest)
      << outcome;
  EXPECT_EQ(readFile(journal_), "001 #1 Coffee\\nTotal\n");
  EXPECT_TRUE(service_->waitFor(
      Stream::kOut,
      serviceText("\": printed before, its result is sent again\n")));
}

}  // namespace
}  // namespace testing_support
