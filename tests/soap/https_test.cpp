// The service with a certificate and a key: HTTPS clients print, the logs
// and replies hold the same plaintext as without TLS, and clients that do
// not complete a handshake of TLS 1.2 or 1.3 lose only their own
// connection.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exchange_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"
#include "tests/support/test_certificates.h"
#include "tests/support/tls_client.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;

class HttpsTest : public ExchangeTest {
 protected:
  void SetUp() override {
    certificates_ = makeTestCertificates(identity_);
    startService({{kPrinter}}, tlsSettings(certificates_));
    ASSERT_NE(startSimulator(kPrinter), nullptr);
    writeFile(dir().file("request.xml"), printEnvelope("A\\nB", kPrinter));
  }

  // curl posting the print request to https://localhost, trusting the test
  // authority alone, with `options` before the URL.
  std::unique_ptr<ChildProcess> curl(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {
        "--silent",
        "--show-error",
        "--include",
        "--max-time",
        "20",
        "--cacert",
        certificates_.authority,
        "--header",
        "Content-Type: text/xml; charset=utf-8",
        "--data-binary",
        "@" + dir().file("request.xml")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("https://localhost:" + std::to_string(port()) + "/");
    return std::make_unique<ChildProcess>(CURL_PROGRAM, arguments, ".");
  }

  // Asserts that a curl call over TLS prints and gets the service's reply.
  void expectCurlPrints(const std::vector<std::string>& options = {}) {
    auto client = curl(options);
    ASSERT_EQ(client->waitExit(std::chrono::seconds(30)), 0)
        << client->output(Stream::kErr);
    std::string reply = client->output(Stream::kOut);
    // The simulator numbers its replies.
    EXPECT_TRUE(
        std::regex_match(resultOf(reply), std::regex(R"(OK \d+\\nA\\nB)")))
        << reply;
    EXPECT_NE(reply.find("\r\nAccess-Control-Allow-Origin: *\r\n"),
              std::string::npos)
        << reply;
  }

  std::string log(const char* name) { return readFile(dir().file(name)); }

  TempDir identity_;
  TestCertificates certificates_;
};

TEST_F(HttpsTest, CurlPrintsOverTls12And13AndTheLogsHoldPlaintext) {
  for (const char* version : {"1.2", "1.3"}) {
    SCOPED_TRACE(version);
    expectCurlPrints({std::string("--tlsv") + version, "--tls-max", version});
  }
  std::string received = log("RECV.log");
  EXPECT_NE(received.find("POST / HTTP/1.1\r\nHost: localhost:"),
            std::string::npos)
      << received;
  EXPECT_NE(received.find("<ticket>A\\nB</ticket>"), std::string::npos);
  std::string sent = log("SENT.log");
  EXPECT_EQ(sent.find("HTTP/1.1 200 OK\r\nServer: IxaSoap/1.0\r\n"), 0u)
      << sent;
}

TEST_F(HttpsTest, StartLineSaysHttps) {
  EXPECT_TRUE(service().waitFor(
      Stream::kOut,
      serviceText("\nListening on 0.0.0.0:" + std::to_string(port()) +
                  " (HTTPS), allowed origins: any\n")))
      << service().output(Stream::kOut);
}

TEST_F(HttpsTest, OnlyTls12And13AreAccepted) {
  const std::string request = "OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n";
  struct Case {
    const char* name;
    int version;
    bool accepted;
  };
  const Case cases[] = {{"TLS 1.0", TLS1_VERSION, false},
                        {"TLS 1.1", TLS1_1_VERSION, false},
                        {"TLS 1.2", TLS1_2_VERSION, true},
                        {"TLS 1.3", TLS1_3_VERSION, true}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TlsExchange exchange = TlsClient(certificates_.authority, row.version)
                               .roundTrip(port(), request);
    EXPECT_EQ(exchange.handshakeDone, row.accepted);
    EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0, row.accepted)
        << exchange.reply;
  }
  // The connection thread reports what no hook of the engine saw.
  std::string trace = log("TEST.log");
  EXPECT_NE(trace.find("TLS handshake failed: SSL_ERROR_SSL; "),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("unsupported protocol"), std::string::npos) << trace;
}

// A client that trickles its hello a byte at a time is cut off by the
// handshake's limit, and the trace says so rather than report a failure.
TEST_F(HttpsTest, ATrickledHandshakeEndsWithTheTimeOutLine) {
  Connection trickling(port());
  // A TLS record header announcing a hello of 512 bytes, then its bytes.
  std::string hello =
      std::string("\x16\x03\x01\x02\x00", 5) + std::string(512, '\x01');
  for (char byte : hello) {
    if (!trickling.send(std::string(1, byte))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  trickling.receiveAll();
  // Others are served meanwhile and after; by the end of this print the
  // closed connection's thread has long written its line.
  expectCurlPrints();
  std::string trace = log("TEST.log");
  EXPECT_NE(trace.find("TLS handshake not complete within 10000 ms, "
                       "connection closed"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("SSL_ERROR_WANT_"), std::string::npos) << trace;
}

// Every print is a connection of its own: a client that comes back resumes
// its session, over TLS 1.2 and 1.3, and prints as after a full handshake;
// another client's first connection does not.
TEST_F(HttpsTest, ReturningClientsResumeTheirSessions) {
  const std::string request = httpPost(printEnvelope("A\\nB", kPrinter));
  for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
    SCOPED_TRACE(version == TLS1_2_VERSION ? "TLS 1.2" : "TLS 1.3");
    TlsClient client(certificates_.authority, version);
    TlsSession session;
    for (bool resumes : {false, true, true}) {
      TlsExchange exchange = client.roundTrip(port(), request, 30, &session);
      EXPECT_EQ(exchange.resumed, resumes);
      EXPECT_EQ(exchange.group, "X25519");
      EXPECT_TRUE(std::regex_match(resultOf(exchange.reply),
                                   std::regex(R"(OK \d+\\nA\\nB)")))
          << exchange.reply;
    }
    TlsSession newcomer;
    EXPECT_FALSE(client.roundTrip(port(), request, 30, &newcomer).resumed);
  }
}

// The service's choice of key exchange, with either kind of key: X25519
// whenever the client supports it, whatever group the client names first
// (at the cost of a HelloRetryRequest in TLS 1.3), then P-256; a client of
// the other curves alone still shakes hands.
class HttpsGroupTest : public ExchangeTest,
                       public ::testing::WithParamInterface<KeyAlgorithm> {
 protected:
  void SetUp() override {
    certificates_ = makeTestCertificates(identity_, GetParam());
    startService({{kPrinter}}, tlsSettings(certificates_));
  }

  TempDir identity_;
  TestCertificates certificates_;
};

TEST_P(HttpsGroupTest, ServicePrefersX25519ThenP256) {
  const std::string request = "OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n";
  struct Case {
    const char* offered;
    const char* chosen;
    bool withP256;
  };
  const Case cases[] = {{"P-384:P-521:P-256:X25519", "X25519", true},
                        {"X25519:P-256", "X25519", true},
                        {"P-384:P-256", "prime256v1", true},
                        {"P-521:P-384", "secp521r1", false},
                        {"P-384", "secp384r1", false}};
  for (int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
    for (const Case& row : cases) {
      // In TLS 1.2 the client's groups bound the curve of an ECDSA
      // certificate too, and this one's is P-256.
      if (version == TLS1_2_VERSION && !row.withP256 &&
          GetParam() == KeyAlgorithm::kEcdsaP256) {
        continue;
      }
      SCOPED_TRACE(
          std::string(version == TLS1_2_VERSION ? "TLS 1.2, " : "TLS 1.3, ") +
          row.offered);
      TlsClient client(certificates_.authority, version, row.offered);
      TlsSession session;
      for (bool resumes : {false, true}) {
        TlsExchange exchange = client.roundTrip(port(), request, 30, &session);
        EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
            << exchange.reply;
        EXPECT_EQ(exchange.resumed, resumes);
        EXPECT_EQ(exchange.group, row.chosen);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, HttpsGroupTest,
                         ::testing::Values(KeyAlgorithm::kRsa2048,
                                           KeyAlgorithm::kEcdsaP256),
                         [](const auto& info) {
                           return info.param == KeyAlgorithm::kRsa2048
                                      ? "Rsa"
                                      : "Ecdsa";
                         });

TEST_F(HttpsTest, PlainHttpFailsOnlyItsOwnConnection) {
  std::string answer =
      roundTrip(port(), httpPost(printEnvelope("plain", kPrinter)));
  EXPECT_EQ(answer.find("HTTP/"), std::string::npos) << answer;
  expectCurlPrints();
  // Written by the failed connection's thread once its socket is closed,
  // which was long before the print above.
  EXPECT_NE(log("TEST.log").find("TLS handshake failed"), std::string::npos);
  // Nothing of the plain request reached the engine, nor the printer.
  EXPECT_EQ(log("RECV.log").find("plain"), std::string::npos);
}

// Clients that connect and never send their ClientHello hold up only their
// own connection threads, until the connection's time-outs end them.
TEST_F(HttpsTest, SilentClientsHoldUpNobody) {
  std::vector<std::unique_ptr<Connection>> silent;
  for (int i = 0; i < 3; ++i) {
    silent.push_back(std::make_unique<Connection>(port(), 1));
  }
  ASSERT_TRUE(service().waitForCount(Stream::kErr, "accepts socket", 3));
  expectCurlPrints();
  for (auto& connection : silent) {
    EXPECT_FALSE(connection->closedByPeer()) << "a silent client was dropped";
  }
}

// A TLS client whose bytes leave only as the test sends them: OpenSSL works
// on memory buffers, and the test carries their bytes over a plain
// connection.
class ManualTlsClient final {
 public:
  explicit ManualTlsClient(int port)
      : context_(SSL_CTX_new(TLS_client_method())),
        ssl_(SSL_new(context_)),
        fromService_(BIO_new(BIO_s_mem())),
        toService_(BIO_new(BIO_s_mem())),
        connection_(port, 30) {
    SSL_set_bio(ssl_, fromService_, toService_);
    SSL_set_connect_state(ssl_);
  }
  ~ManualTlsClient() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }
  ManualTlsClient(const ManualTlsClient&) = delete;
  ManualTlsClient& operator=(const ManualTlsClient&) = delete;

  // Completes the handshake; false when it fails.
  bool shakeHands() {
    for (;;) {
      int outcome = SSL_do_handshake(ssl_);
      if (!connection_.send(pendingBytes())) return false;
      if (outcome == 1) return true;
      if (SSL_get_error(ssl_, outcome) != SSL_ERROR_WANT_READ) return false;
      std::string bytes = connection_.receiveSome();
      if (bytes.empty()) return false;
      BIO_write(fromService_, bytes.data(), static_cast<int>(bytes.size()));
    }
  }

  // The TLS records that carry `text`, not yet sent.
  std::string records(const std::string& text) {
    SSL_write(ssl_, text.data(), static_cast<int>(text.size()));
    return pendingBytes();
  }

  Connection& connection() { return connection_; }

  // The application data in all that comes until the service closes.
  std::string replyText() {
    std::string received = connection_.receiveAll();
    BIO_write(fromService_, received.data(), static_cast<int>(received.size()));
    std::string text;
    char chunk[4096];
    for (int count; (count = SSL_read(ssl_, chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<size_t>(count));
    }
    return text;
  }

 private:
  std::string pendingBytes() {
    std::string bytes;
    char chunk[4096];
    for (int count; (count = BIO_read(toService_, chunk, sizeof chunk)) > 0;) {
      bytes.append(chunk, static_cast<size_t>(count));
    }
    return bytes;
  }

  SSL_CTX* context_;
  SSL* ssl_;
  BIO* fromService_;
  BIO* toService_;
  Connection connection_;
};

// The request's time holds a client that sends one TLS record a byte at a
// time, each byte well within the receive time-out; the time starts after
// the handshake.
// The service with the certificate that its own --make-certificate made and
// the configuration lines it showed: clients that trust the shop authority
// as the command tells them print over HTTPS, and without it they refuse
// the service.
class MadeCertificateHttpsTest : public ExchangeTest {
 protected:
  void SetUp() override {
    made_ = makeCertificatesWithTheService(identity_, {"till1"});
    startService({{kPrinter}}, made_.settings);
    ASSERT_NE(startSimulator(kPrinter), nullptr);
  }

  // What a client, run through env with `variable` set, printed on standard
  // output, or its error output after "failed: " when it failed.
  std::string clientOutput(const std::string& variable,
                           const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {variable};
    arguments.insert(arguments.end(), command.begin(), command.end());
    ChildProcess client("/usr/bin/env", arguments, dir().path());
    if (client.waitExit(std::chrono::seconds(60)) != 0) {
      return "failed: " + client.output(Stream::kErr);
    }
    return client.output(Stream::kOut);
  }

  std::string url() const {
    return "https://localhost:" + std::to_string(port()) + "/";
  }

  TempDir identity_;
  MadeCertificates made_;
};

TEST_F(MadeCertificateHttpsTest, CurlPythonAndNodeTrustingTheAuthorityPrint) {
  const std::string envelope = printEnvelope("A\\nB", kPrinter);
  const std::string python =
      "import requests, sys\n"
      "reply = requests.post(sys.argv[1], data=sys.argv[2].encode(),\n"
      "    headers={'Content-Type': 'text/xml; charset=utf-8'}, timeout=20)\n"
      "sys.stdout.write(reply.text)\n";
  const std::string node =
      "const request = require('https').request(process.argv[1],"
      " {method: 'POST', headers: {'Content-Type': 'text/xml; charset=utf-8'}},"
      " (reply) => { let text = ''; reply.setEncoding('utf8');"
      " reply.on('data', (part) => { text += part; });"
      " reply.on('end', () => process.stdout.write(text)); });"
      "request.on('error', (error) => { console.error(error.message);"
      " process.exit(1); });"
      "request.end(process.argv[2]);";
  const struct {
    const char* name;
    std::string trust;  // how the client is told to trust the authority
    std::vector<std::string> command;
  } clients[] = {
      {"curl",
       "CURL_CA_BUNDLE=" + made_.files.authority,
       {CURL_PROGRAM, "--silent", "--show-error", "--max-time", "20",
        "--header", "Content-Type: text/xml; charset=utf-8", "--data-binary",
        envelope, url()}},
      {"Python requests",
       "REQUESTS_CA_BUNDLE=" + made_.files.authority,
       {SYSTEM_PYTHON3, "-c", python, url(), envelope}},
      {"Node",
       "NODE_EXTRA_CA_CERTS=" + made_.files.authority,
       {NODE_PROGRAM, "-e", node, url(), envelope}},
  };
  for (const auto& client : clients) {
    SCOPED_TRACE(client.name);
    std::string reply = clientOutput(client.trust, client.command);
    EXPECT_TRUE(
        std::regex_match(resultOf(reply), std::regex(R"(OK \d+\\nA\\nB)")))
        << reply;
    // The system's own authorities do not know the shop's.
    EXPECT_EQ(clientOutput("VARNOLT_UNTRUSTED=1", client.command)
                  .rfind("failed: ", 0),
              0u);
  }
}

TEST(HttpsLimitsTest, RecordTrickledPastTheRequestTimeIsClosedUnanswered) {
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  TempDir dir;
  int port = freePort();
  writeConfig(dir, multiInstanceConfig(port, {},
                                       tlsSettings(certificates) +
                                           "<RequestTimeout value=\"1000\"/>"));
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr);

  ManualTlsClient client(port);
  ASSERT_TRUE(client.shakeHands());
  std::string record = client.records(httpPost(printEnvelope("slow", 9)));
  // A byte every 100 ms: the whole would take far longer than the time.
  size_t sent = 0;
  while (sent < record.size() &&
         client.connection().send(record.substr(sent, 1))) {
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Cut off by the time, about ten bytes in; the engine alone would read on
  // for a hundred bytes of a record, each within the receive time-out.
  EXPECT_LT(sent, 50u);
  EXPECT_EQ(client.replyText(), "");
  EXPECT_NE(readFile(dir.file("TEST.log"))
                .find("Request not complete within 1000 ms, connection "
                      "closed"),
            std::string::npos);
}

TEST(HttpsStartUpTest, AppSettingsTakeTheCertificateAndKeyToo) {
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  TempDir dir;
  std::filesystem::create_directory(dir.file("printer"));
  writeConfig(
      dir,
      "<configuration><appSettings>"
      "<add key=\"serverPort\" value=\"0\"/><add key=\"workingDir\" value=\"" +
          servicePath(dir.file("printer")) +
          "\"/><add key=\"serverCertificate\" value=\"" +
          servicePath(certificates.certificate) +
          "\"/><add key=\"serverKey\" value=\"" +
          servicePath(certificates.key) + "\"/></appSettings></configuration>");
  auto service = startListeningService(dir);
  ASSERT_NE(service, nullptr);
  int port = listeningPort(*service);
  TlsExchange exchange =
      TlsClient(certificates.authority)
          .roundTrip(port, "OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
      << exchange.reply;
}

// OpenSSL reads the file that OPENSSL_CONF names, or one in a directory
// fixed when it was built, which on a till any user may be able to create.
// The Windows service reads none: one that leaves TLS 1.2 without a cipher
// changes nothing.
TEST(HttpsStartUpTest, WindowsServiceReadsNoOpensslConfiguration) {
  if (!serviceOnWindows()) {
    GTEST_SKIP() << "on Linux the service keeps the system's OpenSSL "
                    "configuration, which only root can change";
  }
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  std::string noCipher = identity.file("no-cipher.cnf");
  writeFile(noCipher,
            "openssl_conf = init\n[init]\nssl_conf = ssl\n"
            "[ssl]\nsystem_default = policy\n"
            "[policy]\nCipherString = eNULL\n");
  TempDir dir;
  writeConfig(dir, multiInstanceConfig(0, {}, tlsSettings(certificates)));
  std::vector<std::string> command = {"/usr/bin/env",
                                      "OPENSSL_CONF=" + servicePath(noCipher)};
  command.insert(command.end(), serviceCommand().begin(),
                 serviceCommand().end());
  auto service = startCommand(command, {}, dir.path());
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
      << service->output(Stream::kErr);
  int port = listeningPort(*service);
  TlsExchange exchange =
      TlsClient(certificates.authority, TLS1_2_VERSION)
          .roundTrip(port, "OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(exchange.handshakeDone);
}

// A key that others may read is used, with a warning that names it; on
// Windows its access control list decides, and nothing is said.
TEST(HttpsStartUpTest, KeyReadableByGroupOrOthersIsWarnedAbout) {
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  const struct {
    std::filesystem::perms mode;
    const char* warning;  // null: none
  } cases[] = {
      {std::filesystem::perms(0600), nullptr},
      {std::filesystem::perms(0640), "(mode 0640)"},
      {std::filesystem::perms(0604), "(mode 0604)"},
  };
  for (const auto& row : cases) {
    std::filesystem::permissions(certificates.key, row.mode);
    TempDir dir;
    writeConfig(dir,
                multiInstanceConfig(freePort(), {}, tlsSettings(certificates)));
    auto service = startListeningService(dir);
    ASSERT_NE(service, nullptr);
    std::string err = service->output(Stream::kErr);
    SCOPED_TRACE(err);
    if (row.warning == nullptr || serviceOnWindows()) {
      EXPECT_EQ(err.find("Warning"), std::string::npos);
    } else {
      EXPECT_NE(err.find(serviceText(
                    "Warning: the server key " + servicePath(certificates.key) +
                    " may be read by group or other users " + row.warning +
                    "; only the service's account should read it\n")),
                std::string::npos);
    }
  }
}

// OpenSSL starts only for a listener with a certificate: without one the
// service does not even open the configuration file that OPENSSL_CONF names,
// here a FIFO, which holds up whoever opens it to read until a writer comes.
TEST(HttpsStartUpTest, OpensslStartsOnlyForTls) {
  if (serviceOnWindows()) {
    GTEST_SKIP() << "the Windows service reads no OpenSSL configuration";
  }
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  std::string fifo = identity.file("openssl.cnf");
  ChildProcess mkfifo("/usr/bin/mkfifo", {fifo}, identity.path());
  ASSERT_EQ(mkfifo.waitExit(), 0) << mkfifo.output(Stream::kErr);
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    TempDir dir;
    writeConfig(
        dir, multiInstanceConfig(0, {}, tls ? tlsSettings(certificates) : ""));
    std::vector<std::string> command = {"/usr/bin/env", "OPENSSL_CONF=" + fifo};
    command.insert(command.end(), serviceCommand().begin(),
                   serviceCommand().end());
    auto service = startCommand(command, {}, dir.path());
    if (tls) {
      // Its writer ends once the service has opened it, and the service
      // reads an empty configuration.
      ChildProcess writer("/bin/sh", {"-c", ": > \"$0\"", fifo},
                          identity.path());
      EXPECT_EQ(writer.waitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"))
        << service->output(Stream::kErr);
  }
}

// Start-up with TLS settings that cannot serve: the loader's kind of message
// on standard error, status 1, and no listener.
TEST(HttpsStartUpTest, UnusableCertificateOrKeyEndsTheStartUp) {
  TempDir identity;
  TestCertificates certificates = makeTestCertificates(identity);
  runOpenssl(identity,
             {"genpkey", "-algorithm", "RSA", "-pkeyopt",
              "rsa_keygen_bits:2048", "-out", identity.file("other.key")});
  runOpenssl(identity,
             {"genpkey", "-algorithm", "EC", "-pkeyopt",
              "ec_paramgen_curve:P-256", "-out", identity.file("ec.key")});
  runOpenssl(identity, {"pkey", "-in", certificates.key, "-aes256", "-passout",
                        "pass:secret", "-out", identity.file("encrypted.key")});
  struct Case {
    const char* name;
    std::string certificate;
    std::string key;
    bool keyFails;       // else the certificate does
    std::string reason;  // OpenSSL's words, or ours, in the description
  };
  const Case cases[] = {
      {"no certificate file", identity.file("missing.pem"), certificates.key,
       false, "No such file or directory"},
      {"a key for a certificate", certificates.key, certificates.key, false,
       "no start line"},
      {"a directory for a key", certificates.certificate, identity.path(), true,
       "\nDescription: "},
      {"another RSA key", certificates.certificate, identity.file("other.key"),
       true, "key values mismatch"},
      {"an EC key for an RSA certificate", certificates.certificate,
       identity.file("ec.key"), true, "does not belong to the certificate"},
      {"an encrypted key", certificates.certificate,
       identity.file("encrypted.key"), true, "\nDescription: "},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    writeConfig(dir, multiInstanceConfig(
                         0, {}, tlsSettings({"", row.certificate, row.key})));
    auto service = startService(dir);
    EXPECT_EQ(service->waitExit(), 1);
    std::string err = service->output(Stream::kErr);
    std::string failed =
        row.keyFails ? "the server key" : "the server certificate";
    EXPECT_EQ(err.rfind("Couldn't load " + failed + " <tls_listener.cpp@", 0),
              0u)
        << err;
    EXPECT_NE(err.find(row.reason), std::string::npos) << err;
    std::string file = row.keyFails ? row.key : row.certificate;
    EXPECT_NE(err.find("\nFile: " + servicePath(file)), std::string::npos)
        << err;
    EXPECT_EQ(err.find("Socket connection successful"), std::string::npos);
  }
}

}  // namespace
}  // namespace testing_support
