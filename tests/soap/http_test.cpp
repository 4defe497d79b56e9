// The HTTP layer on the wire, over raw sockets against the service: the
// exact head and body of every kind of reply, the request limits and the
// engine's log files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

// No driver link has this port, so every print answers at once.
constexpr int kUnlinkedPrinter = 9;

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kXmlType[] = "text/xml; charset=utf-8";
const char kSoap11Envelope[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kSoap12Envelope[] = "http://www.w3.org/2003/05/soap-envelope";

std::string declarations(const std::string& envelope,
                         const std::string& encoding) {
  return " xmlns:SOAP-ENV=\"" + envelope + "\" xmlns:SOAP-ENC=\"" + encoding +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:ns=\"urn:Varnolt\"";
}
const std::string kSoap11Declarations =
    declarations(kSoap11Envelope, "http://schemas.xmlsoap.org/soap/encoding/");
const std::string kSoap12Declarations =
    declarations(kSoap12Envelope, "http://www.w3.org/2003/05/soap-encoding");

const char kAllowedMethodsAndHeaders[] =
    "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, "
    "Accept\r\n";
const std::string kAnyOriginCors = "Access-Control-Allow-Origin: *\r\n" +
                                   std::string(kAllowedMethodsAndHeaders);

// `cors`: the header lines between Content-Length and Connection.
std::string reply(const std::string& status, const std::string& contentType,
                  const std::string& body,
                  const std::string& cors = kAnyOriginCors) {
  return "HTTP/1.1 " + status +
         "\r\nServer: IxaSoap/1.0\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + cors +
         "Connection: close\r\n\r\n" + body;
}

const std::string kEmptyReply = reply("200 OK", kXmlType, "");

// The fault of a request that has no SOAP version.
std::string bareFault(const std::string& text) {
  return kXmlDeclaration + std::string("<SOAP-ENV:Fault") +
         kSoap11Declarations + "><faultcode>SOAP-ENV:Client</faultcode>" +
         "<faultstring>" + text + "</faultstring></SOAP-ENV:Fault>";
}

// The fault of a request refused for its origin: a whole SOAP 1.1 message.
std::string originFault(const std::string& origin) {
  return kXmlDeclaration + std::string("<SOAP-ENV:Envelope") +
         kSoap11Declarations +
         "><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client"
         "</faultcode><faultstring>Origin not allowed: " +
         origin +
         "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
         "</SOAP-ENV:Envelope>\r\n";
}

std::string printResponse(const std::string& result) {
  return kXmlDeclaration + std::string("<SOAP-ENV:Envelope") +
         kSoap11Declarations +
         "><SOAP-ENV:Body SOAP-ENV:encodingStyle=\""
         "http://schemas.xmlsoap.org/soap/encoding/\"><ns:printResponse>"
         "<result>" +
         result +
         "</result></ns:printResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"
         "\r\n";
}

// The reply to a served print, whatever its result text: that text belongs
// to the driver exchange, the rest to this layer.
std::string servedReply(const std::string& received) {
  return reply("200 OK", kXmlType, printResponse(resultOf(received)));
}

std::string envelopeWithWrongOperation(const std::string& envelopeUri) {
  return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
         envelopeUri +
         "\" xmlns:ns=\"urn:Varnolt\"><SOAP-ENV:Header/><SOAP-ENV:Body>"
         "<ns:scan/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

const std::string kPrint = printEnvelope("x", kUnlinkedPrinter);
const std::string kLongPath(1024 - std::string("POST  HTTP/1.1").size(), 'p');

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startService()); }

  // Starts the service with printer 1 in the test's directory; `settings`
  // stand after its ServerPort.
  void startService(const std::string& settings = "") {
    writeConfig(dir_, multiInstanceConfig(0, {{1, dir_.path()}}, settings));
    service_ = startListeningService(dir_);
    ASSERT_NE(service_, nullptr) << "no listener line";
    port_ = listeningPort(*service_);
    ASSERT_GT(port_, 0);
  }

  std::string exchange(const std::string& request) {
    return roundTrip(port_, request);
  }

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> service_;
};

TEST_F(HttpTest, OptionsAndHeadGetTheEmptyReply) {
  const char* requests[] = {
      "OPTIONS / HTTP/1.1\r\nHost: a\r\n\r\n",
      "OPTIONS /any/path?q=1 HTTP/1.1\r\nHost: a\r\n\r\n",
      // A browser's pre-flight request; the engine's own CORS answer to
      // Origin must not show.
      "OPTIONS /print HTTP/1.1\r\nHost: a\r\nOrigin: http://127.0.0.1:9\r\n"
      "Access-Control-Request-Method: POST\r\n"
      "Access-Control-Request-Headers: content-type\r\n\r\n",
      "HEAD / HTTP/1.1\r\nHost: a\r\n\r\n",
      "HEAD /other HTTP/1.0\r\n\r\n",
  };
  for (const char* request : requests) {
    EXPECT_EQ(exchange(request), kEmptyReply) << request;
  }
}

struct FaultCase {
  const char* name;
  std::string request;
  const char* status;
  const char* faultText;
};

TEST_F(HttpTest, FailuresWithoutSoapVersionGetABareFault) {
  const FaultCase cases[] = {
      {"GET", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", "405 Method Not Allowed",
       "HTTP GET method not implemented"},
      {"PUT", "PUT /x HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n",
       "405 Method Not Allowed", "HTTP Error: 405 Method Not Allowed"},
      {"DELETE", "DELETE /x HTTP/1.1\r\nHost: a\r\n\r\n",
       "405 Method Not Allowed", "HTTP Error: 405 Method Not Allowed"},
      {"PATCH", "PATCH /x HTTP/1.1\r\nHost: a\r\n\r\n",
       "405 Method Not Allowed", "HTTP Error: 405 Method Not Allowed"},
      {"unknown word", "BREW /pot HTTP/1.1\r\nHost: a\r\n\r\n",
       "405 Method Not Allowed", "HTTP Error: 405 Method Not Allowed"},
      {"GET with Origin",
       "GET / HTTP/1.1\r\nHost: a\r\nOrigin: http://127.0.0.1:9\r\n\r\n",
       "405 Method Not Allowed", "HTTP GET method not implemented"},
      {"Content-Length 0", httpPost(""), "500 Internal Server Error",
       "Data required for operation"},
      {"gzip", httpPost(kPrint, "Content-Encoding: gzip\r\n"),
       "500 Internal Server Error",
       "Zlib/gzip not installed for (de)compression: recompile with "
       "-DWITH_GZIP"},
      {"deflate", httpPost(kPrint, "Content-Encoding: deflate\r\n"),
       "500 Internal Server Error",
       "Zlib/gzip not installed for (de)compression: recompile with "
       "-DWITH_GZIP"},
      {"request line of 1024", "POST " + kLongPath + " HTTP/1.1\r\n\r\n",
       "414 Request-URI Too Large", "HTTP Error: 414 Request-URI Too Large"},
      {"request line of 1024 with headers",
       "POST " + kLongPath + " HTTP/1.1\r\nHost: a\r\n\r\n",
       "414 Request-URI Too Large", "HTTP Error: 414 Request-URI Too Large"},
      {"OPTIONS line of 1024",
       "OPTIONS " + kLongPath.substr(3) + " HTTP/1.1\r\n\r\n",
       "414 Request-URI Too Large", "HTTP Error: 414 Request-URI Too Large"},
      {"request line of 3000",
       "GET /" + std::string(3000, 'g') + " HTTP/1.1\r\nHost: a\r\n\r\n",
       "414 Request-URI Too Large", "HTTP Error: 414 Request-URI Too Large"},
      {"header line of 8192",
       httpPost(kPrint, "X-Long: " + std::string(8184, 'h') + "\r\n"),
       "500 Internal Server Error", "Header line too long"},
  };
  for (const FaultCase& fault : cases) {
    EXPECT_EQ(exchange(fault.request),
              reply(fault.status, kXmlType, bareFault(fault.faultText)))
        << fault.name;
  }
}

TEST_F(HttpTest, PostsAreServedWithOneReplyAndClosed) {
  const FaultCase cases[] = {
      {"HTTP/1.1", httpPost(kPrint), "", ""},
      {"HTTP/1.0",
       "POST / HTTP/1.0\r\nContent-Type: text/xml\r\n"
       "Content-Length: " +
           std::to_string(kPrint.size()) + "\r\n\r\n" + kPrint,
       "", ""},
      {"keep-alive", httpPost(kPrint, "Connection: keep-alive\r\n"), "", ""},
      {"request line of 1023",
       "POST " + kLongPath.substr(1) +
           " HTTP/1.1\r\nContent-Type: text/xml"
           "\r\nContent-Length: " +
           std::to_string(kPrint.size()) + "\r\n\r\n" + kPrint,
       "", ""},
      {"header line of 8190",
       httpPost(kPrint, "X-Long: " + std::string(8182, 'h') + "\r\n"), "", ""},
      {"SOAPAction and Origin",
       httpPost(kPrint, "SOAPAction: \"\"\r\nOrigin: http://127.0.0.1:9\r\n"),
       "", ""},
  };
  for (const FaultCase& post : cases) {
    Connection connection(port_);
    ASSERT_TRUE(connection.send(post.request)) << post.name;
    bool closed = false;
    std::string received = connection.receiveAll(&closed);
    EXPECT_NE(resultOf(received), "<no result>") << post.name << received;
    EXPECT_EQ(received, servedReply(received)) << post.name;
    EXPECT_TRUE(closed) << post.name;
  }
}

TEST_F(HttpTest, ChunkedPostGetsAPlainReply) {
  std::string first = kPrint.substr(0, 100);
  std::string rest = kPrint.substr(100);
  char sizes[2][16];
  std::snprintf(sizes[0], sizeof sizes[0], "%zx", first.size());
  std::snprintf(sizes[1], sizeof sizes[1], "%zX", rest.size());
  std::string request =
      "POST / HTTP/1.1\r\nHost: a\r\nContent-Type: text/xml\r\n"
      "Transfer-Encoding: chunked\r\n\r\n" +
      std::string(sizes[0]) + "\r\n" + first + "\r\n" + sizes[1] + "\r\n" +
      rest + "\r\n0\r\n\r\n";

  std::string received = exchange(request);

  EXPECT_NE(resultOf(received), "<no result>") << received;
  EXPECT_EQ(received, servedReply(received));
}

TEST_F(HttpTest, BodyEndingInsideItsXmlEndsTheConnectionAtOnce) {
  // The client sends all that its Content-Length announces and keeps its
  // side open; the service must not wait for XML that never comes. The read
  // limit stays below the service's own 60 s.
  Connection connection(port_, 30);
  ASSERT_TRUE(connection.send(httpPost(kPrint.substr(0, kPrint.size() - 40))));

  bool closed = false;
  std::string received = connection.receiveAll(&closed);
  EXPECT_TRUE(closed) << received;
}

// The same announced body as above, with the rest of its XML right behind
// it in the same write: the rest is not part of the request, so nothing of
// it is parsed, print is not called, and the connection ends as it did when
// the body came alone.
TEST_F(HttpTest, BytesPastContentLengthAreNeverParsed) {
  std::string announced = kPrint.substr(0, kPrint.size() - 40);
  Connection connection(port_, 30);
  ASSERT_TRUE(
      connection.send(httpPost(announced) + kPrint.substr(announced.size())));

  bool closed = false;
  std::string received = connection.receiveAll(&closed);
  EXPECT_TRUE(closed) << received;
  EXPECT_EQ(received, "");
  std::string nextReply = exchange(httpPost(kPrint));
  EXPECT_EQ(nextReply, servedReply(nextReply));
  EXPECT_EQ(service_->output(Stream::kOut).find("print:"),
            service_->output(Stream::kOut).rfind("print:"))
      << service_->output(Stream::kOut);
}

TEST_F(HttpTest, ExpectContinueGetsTheInterimLineFirst) {
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string received = exchange(httpPost(kPrint, "Expect: 100-continue\r\n"));

  ASSERT_EQ(received.substr(0, interim.size()), interim) << received;
  std::string rest = received.substr(interim.size());
  EXPECT_EQ(rest, servedReply(rest));
}

TEST_F(HttpTest, WrongOperationFaultFollowsTheSoapVersion) {
  const char kNoMethod[] =
      "Method 'ns:scan' not implemented: method name or namespace not "
      "recognized";
  // The empty request Header is not echoed: the fault is not the service's
  // own.
  std::string soap11 = kXmlDeclaration + std::string("<SOAP-ENV:Envelope") +
                       kSoap11Declarations +
                       "><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>"
                       "SOAP-ENV:Client</faultcode><faultstring>" +
                       kNoMethod +
                       "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
                       "</SOAP-ENV:Envelope>\r\n";
  std::string soap12 =
      kXmlDeclaration + std::string("<SOAP-ENV:Envelope") +
      kSoap12Declarations +
      "><SOAP-ENV:Body><SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>"
      "SOAP-ENV:Sender</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason>"
      "<SOAP-ENV:Text xml:lang=\"en\">" +
      kNoMethod +
      "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault></SOAP-ENV:Body>"
      "</SOAP-ENV:Envelope>\r\n";

  EXPECT_EQ(exchange(httpPost(envelopeWithWrongOperation(kSoap11Envelope))),
            reply("500 Internal Server Error", kXmlType, soap11));
  EXPECT_EQ(
      exchange(httpPost(envelopeWithWrongOperation(kSoap12Envelope))),
      reply("400 Bad Request", "application/soap+xml; charset=utf-8", soap12));
}

TEST_F(HttpTest, LogsHoldEveryByteAcrossConnections) {
  const std::string post = httpPost(kPrint);
  const std::string get = "GET /status HTTP/1.1\r\nHost: a\r\n\r\n";

  std::string postReply = exchange(post);
  std::string getReply = exchange(get);

  EXPECT_EQ(readFile(dir_.file("RECV.log")), post + get);
  EXPECT_EQ(readFile(dir_.file("SENT.log")), postReply + getReply);
  std::string trace = readFile(dir_.file("TEST.log"));
  EXPECT_NE(trace.find(serviceText("HTTP GET request\n")), std::string::npos)
      << trace;
  EXPECT_NE(
      trace.find(serviceText("Sending back fault struct for error code 15\n")),
      std::string::npos)
      << trace;
}

// The process shares one handle on each log among all connections; a trace
// line of one connection never lands inside another's.
TEST_F(HttpTest, LogRecordsOfConcurrentConnectionsStayWhole) {
  constexpr int kClients = 16;
  constexpr int kCalls = 5;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([this] {
      for (int call = 0; call < kCalls; ++call) exchange(httpPost(kPrint));
    });
  }
  for (std::thread& client : clients) client.join();

  static const std::regex kTraceLine(R"(socket -?\d+: [^\n]*\n)");
  std::string trace = readFile(dir_.file("TEST.log"));
  std::size_t lines = 0;
  for (std::size_t at = 0; at < trace.size(); ++lines) {
    std::size_t end = trace.find('\n', at);
    ASSERT_NE(end, std::string::npos) << trace.substr(at);
    std::string line = trace.substr(at, end + 1 - at);
    ASSERT_TRUE(std::regex_match(line, kTraceLine)) << line;
    at = end + 1;
  }
  EXPECT_GE(lines, static_cast<std::size_t>(kClients * kCalls));
  EXPECT_EQ(readFile(dir_.file("RECV.log")).size(),
            kClients * kCalls * httpPost(kPrint).size());
}

// With allowedOrigins set, pages of the listed origins print, pages of any
// other origin are refused before their request is read, and clients that
// send no Origin are served as before.
class AllowedOriginsTest : public HttpTest {
 protected:
  static constexpr int kPrinter = 1;

  void SetUp() override {
    std::vector<std::string> arguments = simulatorLink(dir_.path(), kPrinter);
    arguments.insert(arguments.end(), {"--journal", dir_.file("journal")});
    simulator_ = startDriverSimulator(arguments);
    ASSERT_NE(simulator_, nullptr) << "no simulator ready line";
    ASSERT_NO_FATAL_FAILURE(
        startService("<AllowedOrigins value=\"http://127.0.0.1:8081, "
                     "https://POS.example.com/\"/>"));
  }

  std::unique_ptr<ChildProcess> simulator_;
};

const char kVaryOrigin[] = "Vary: Origin\r\n";

std::string allowedOriginCors(const std::string& origin) {
  return "Access-Control-Allow-Origin: " + origin + "\r\n" +
         kAllowedMethodsAndHeaders + kVaryOrigin;
}

std::string postWithOrigin(const std::string& origin, const std::string& body,
                           const std::string& contentType = "text/xml") {
  return "POST / HTTP/1.1\r\nHost: a\r\nOrigin: " + origin +
         "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

// The refusal names the refused origin, so that its page can read that it
// is refused, but for a pre-flight, whose refusal allows nothing.
TEST_F(AllowedOriginsTest, OtherOriginsGet403AndReachNoDriver) {
  const std::string print = printEnvelope("refused", kPrinter);
  const struct {
    const char* name;
    std::string request;
    std::string shownOrigin;
    bool preflight = false;
  } cases[] = {
      {"text/xml POST", postWithOrigin("http://evil.example", print),
       "http://evil.example"},
      // What a plain HTML form may send from any site, with no pre-flight.
      {"text/plain POST",
       postWithOrigin("http://evil.example", print, "text/plain"),
       "http://evil.example"},
      {"pre-flight",
       "OPTIONS / HTTP/1.1\r\nHost: a\r\nOrigin: http://evil.example\r\n"
       "Access-Control-Request-Method: POST\r\n"
       "Access-Control-Request-Headers: content-type\r\n\r\n",
       "http://evil.example", true},
      {"null", postWithOrigin("null", print), "null"},
      {"another port", postWithOrigin("http://127.0.0.1:8082", print),
       "http://127.0.0.1:8082"},
      {"another scheme", postWithOrigin("https://127.0.0.1:8081", print),
       "https://127.0.0.1:8081"},
      {"a subdomain", postWithOrigin("https://www.pos.example.com", print),
       "https://www.pos.example.com"},
      {"a path", postWithOrigin("http://127.0.0.1:8081/", print),
       "http://127.0.0.1:8081/"},
      {"a second Origin",
       "POST / HTTP/1.1\r\nOrigin: http://127.0.0.1:8081\r\n" +
           postWithOrigin("http://evil.example", print).substr(17),
       "http://evil.example"},
      {"control characters",
       postWithOrigin("http://evil.example\x1b[2J\x7f", print),
       "http://evil.example?[2J?"},
      // Refused at its Origin header: the announced body is never awaited.
      {"body never sent",
       "POST / HTTP/1.1\r\nOrigin: http://evil.example\r\n"
       "Content-Type: text/xml\r\nContent-Length: 5000\r\n\r\n",
       "http://evil.example"},
  };
  int refusals = 0;
  for (const auto& row : cases) {
    std::string cors =
        row.preflight
            ? ""
            : "Access-Control-Allow-Origin: " + row.shownOrigin + "\r\n";
    EXPECT_EQ(exchange(row.request),
              reply("403 Forbidden", kXmlType, originFault(row.shownOrigin),
                    cors + kVaryOrigin))
        << row.name;
    ASSERT_TRUE(service_->waitForCount(
        Stream::kOut, serviceText("request refused\n"), ++refusals))
        << row.name;
    EXPECT_NE(service_->output(Stream::kOut)
                  .find(serviceText("Origin not allowed: " + row.shownOrigin +
                                    ", request refused\n")),
              std::string::npos)
        << row.name;
  }
  EXPECT_EQ(service_->output(Stream::kOut).find("print:"), std::string::npos)
      << service_->output(Stream::kOut);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("SR_DATI.001")));
  EXPECT_EQ(readFile(dir_.file("journal")), "");
}

TEST_F(AllowedOriginsTest, ListedOriginsPrintAndGetTheirOwnOriginBack) {
  const struct {
    const char* name;
    std::string origin;
  } cases[] = {
      {"as listed", "http://127.0.0.1:8081"},
      {"scheme and host in other case, default port written",
       "HTTPS://pos.EXAMPLE.com:443"},
  };
  int receipt = 0;
  for (const auto& row : cases) {
    EXPECT_EQ(exchange("OPTIONS / HTTP/1.1\r\nOrigin: " + row.origin +
                       "\r\nAccess-Control-Request-Method: POST\r\n\r\n"),
              reply("200 OK", kXmlType, "", allowedOriginCors(row.origin)))
        << row.name;

    std::string received = exchange(
        postWithOrigin(row.origin, printEnvelope("allowed", kPrinter)));
    EXPECT_EQ(resultOf(received),
              "OK " + std::to_string(++receipt) + "\\nallowed")
        << row.name;
    EXPECT_EQ(received,
              reply("200 OK", kXmlType, printResponse(resultOf(received)),
                    allowedOriginCors(row.origin)))
        << row.name;
  }
  EXPECT_EQ(service_->output(Stream::kOut).find("refused"), std::string::npos);
}

TEST_F(AllowedOriginsTest, RequestsWithoutOriginAreServed) {
  std::string received = exchange(httpPost(printEnvelope("plain", kPrinter)));

  EXPECT_EQ(resultOf(received), "OK 1\\nplain");
  EXPECT_EQ(received,
            reply("200 OK", kXmlType, printResponse(resultOf(received)),
                  kAllowedMethodsAndHeaders + std::string(kVaryOrigin)));
  EXPECT_EQ(exchange("OPTIONS / HTTP/1.1\r\nHost: a\r\n\r\n"),
            reply("200 OK", kXmlType, "",
                  kAllowedMethodsAndHeaders + std::string(kVaryOrigin)));
}

}  // namespace
}  // namespace testing_support
