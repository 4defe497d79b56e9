// The SOAP contract on the wire: requests sent over a plain socket to the
// real service, each reply body compared byte for byte. What print receives is
// seen through its console line, "print:<ticket> printer:<n>", and through the
// result for a printer that has no driver link, "Bad Com: <n>".
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

const std::string kEnvelope11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kEncoding11 = "http://schemas.xmlsoap.org/soap/encoding/";
const std::string kEnvelope12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string kEncoding12 = "http://www.w3.org/2003/05/soap-encoding";
const std::string kInstance = "http://www.w3.org/2001/XMLSchema-instance";
const std::string kSchema = "http://www.w3.org/2001/XMLSchema";
const std::string kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

enum class Soap { k11, k12 };

// A request envelope declaring the prefixes SOAP-ENV, ns, xsi and xsd.
std::string request(Soap version, const std::string& body,
                    const std::string& header = "") {
  return kXmlDeclaration + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
         (version == Soap::k11 ? kEnvelope11 : kEnvelope12) +
         "\" xmlns:ns=\"urn:Varnolt\" xmlns:xsi=\"" + kInstance +
         "\" xmlns:xsd=\"" + kSchema + "\">" + header + "<SOAP-ENV:Body>" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string printRequest(Soap version, const std::string& children) {
  return request(version, "<ns:print>" + children + "</ns:print>");
}

// `count` strings outside the request, each with an id of its own, which
// the engine keeps in its table of ids beside those that the request
// refers to.
std::string manyIdentifiedElements(int count) {
  std::string elements;
  for (int index = 0; index < count; ++index) {
    elements += "<xsd:string id=\"s" + std::to_string(index) + "\">" +
                std::to_string(index) + "</xsd:string>";
  }
  return elements;
}

// The five namespace declarations of every reply, in the table's order.
std::string declarations(Soap version, const std::string& instance = kInstance,
                         const std::string& schema = kSchema) {
  bool soap11 = version == Soap::k11;
  return " xmlns:SOAP-ENV=\"" + (soap11 ? kEnvelope11 : kEnvelope12) +
         "\" xmlns:SOAP-ENC=\"" + (soap11 ? kEncoding11 : kEncoding12) +
         "\" xmlns:xsi=\"" + instance + "\" xmlns:xsd=\"" + schema +
         "\" xmlns:ns=\"urn:Varnolt\"";
}

std::string envelope(Soap version, const std::string& content,
                     bool header = false) {
  return kXmlDeclaration + "\n<SOAP-ENV:Envelope" + declarations(version) +
         ">" + (header ? "<SOAP-ENV:Header></SOAP-ENV:Header>" : "") + content +
         "</SOAP-ENV:Envelope>\r\n";
}

std::string successBody(Soap version, const std::string& result,
                        bool header = false) {
  std::string response =
      "><result>" + result + "</result></ns:printResponse></SOAP-ENV:Body>";
  if (version == Soap::k11) {
    return envelope(version,
                    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"" + kEncoding11 +
                        "\"><ns:printResponse" + response,
                    header);
  }
  return envelope(version,
                  "<SOAP-ENV:Body><ns:printResponse SOAP-ENV:encodingStyle=\"" +
                      kEncoding12 + "\"" + response,
                  header);
}

std::string faultBody(Soap version, const std::string& code,
                      const std::string& text) {
  if (version == Soap::k11) {
    return envelope(version, "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>" +
                                 code + "</faultcode><faultstring>" + text +
                                 "</faultstring></SOAP-ENV:Fault>"
                                 "</SOAP-ENV:Body>");
  }
  return envelope(
      version,
      "<SOAP-ENV:Body><SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>" + code +
          "</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason>"
          "<SOAP-ENV:Text xml:lang=\"en\">" +
          text +
          "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>"
          "</SOAP-ENV:Body>");
}

std::string noMethod(const std::string& element) {
  return "Method '" + element +
         "' not implemented: method name or namespace not recognized";
}

std::string mustUnderstand(const std::string& element) {
  return "The data in element '" + element +
         "' must be understood but cannot be handled";
}

std::string badCom(int printer) {
  char text[32];
  std::snprintf(text, sizeof text, "Bad Com: %03d", printer);
  return text;
}

std::string bodyOf(const std::string& reply) {
  size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? "" : reply.substr(end + 4);
}

std::string contentLengthOf(const std::string& reply) {
  const std::string name = "\r\nContent-Length: ";
  size_t start = reply.find(name);
  if (start == std::string::npos) return "";
  start += name.size();
  return reply.substr(start, reply.find("\r\n", start) - start);
}

// One service for the whole suite, with one driver link on COM port 1; the
// requests use other printer numbers, so print answers at once.
class ContractTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    writeConfig(*dir_, multiInstanceConfig(0, {{1, dir_->path()}}));
    service_ = startListeningService(*dir_).release();
    if (service_ != nullptr) port_ = listeningPort(*service_);
  }

  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override { ASSERT_NE(service_, nullptr) << "no listener line"; }

  static std::string post(const std::string& body) {
    return roundTrip(port_, httpPost(body));
  }

  static TempDir* dir_;
  static int port_;
  static ChildProcess* service_;
};

TempDir* ContractTest::dir_ = nullptr;
int ContractTest::port_ = 0;
ChildProcess* ContractTest::service_ = nullptr;

TEST_F(ContractTest, PrintReceivesTheRequestValues) {
  const struct {
    const char* name;
    std::string request;
    std::string ticket;  // as print's console line shows it
    int printer;
  } cases[] = {
      {"plain",
       printRequest(Soap::k11,
                    "<ticket>plain</ticket><printer>901"
                    "</printer>"),
       "plain", 901},
      {"printer first",
       printRequest(Soap::k11, "<printer>902</printer><ticket>first</ticket>"),
       "first", 902},
      {"prefix of the operation's namespace",
       printRequest(Soap::k11,
                    "<ns:ticket>qualified</ns:ticket><ns:printer>903"
                    "</ns:printer>"),
       "qualified", 903},
      {"another namespace",
       printRequest(Soap::k11,
                    "<q:ticket xmlns:q=\"urn:Other\">foreign</q:ticket>"
                    "<printer xmlns=\"urn:Other\">904</printer>"),
       "foreign", 904},
      {"no ticket", printRequest(Soap::k11, "<printer>905</printer>"), "", 905},
      {"nil ticket",
       printRequest(Soap::k11,
                    "<ticket xsi:nil=\"true\"/><printer>906</printer>"),
       "", 906},
      {"no printer", printRequest(Soap::k11, "<ticket>printer zero</ticket>"),
       "printer zero", 0},
      {"xsi:type on ticket, blanks and a short type on printer",
       printRequest(Soap::k11,
                    "<ticket xsi:type=\"xsd:int\">typed</ticket>"
                    "<printer xsi:type=\"xsd:short\"> 907 </printer>"),
       "typed", 907},
      {"repeated children, the first counts",
       printRequest(Soap::k11,
                    "<ticket>once</ticket><ns:ticket>twice</ns:ticket>"
                    "<printer>908</printer><printer>1</printer>"),
       "once", 908},
      {"other children skipped",
       printRequest(Soap::k11,
                    "<note><line>x</line></note><ticket>extra</ticket>"
                    "<flag SOAP-ENV:mustUnderstand=\"0\">y</flag>"
                    "<printer>909</printer>"),
       "extra", 909},
      {"multi-reference",
       request(Soap::k11,
               "<ns:print><ticket href=\"#t\"/><printer href=\"#p\"/>"
               "</ns:print><text id=\"t\">shared</text><n id=\"p\">910</n>"),
       "shared", 910},
      {"multi-reference among more ids than the id table's 19 slots",
       request(Soap::k11,
               "<ns:print><ticket href=\"#t\"/><printer href=\"#p\"/>"
               "</ns:print>" +
                   manyIdentifiedElements(40) +
                   "<text id=\"t\">crowded</text><n id=\"p\">919</n>"),
       "crowded", 919},
      {"SOAP 1.1 element of a known type after the request",
       request(Soap::k11,
               "<ns:print><ticket>spare</ticket><printer>911</printer>"
               "</ns:print><xsd:string>left over</xsd:string>"),
       "spare", 911},
      {"SOAP 1.2 element after the request",
       request(Soap::k12,
               "<ns:print><ticket>soap12</ticket><printer>912</printer>"
               "</ns:print><unknown>x</unknown>"),
       "soap12", 912},
      {"character and entity references",
       printRequest(Soap::k11,
                    "<ticket>a&amp;b&lt;&#233;&#x2A;</ticket>"
                    "<printer>913</printer>"),
       "a&b<\xE9*", 913},
      {"UTF-8 as one byte per character",
       printRequest(Soap::k11,
                    "<ticket>\xC3\xA8\xE2\x82\xAC\xC4\x80!</ticket>"
                    "<printer>914</printer>"),
       "\xE8\x80?!", 914},
      {"references to characters above U+00FF",
       printRequest(Soap::k11,
                    "<ticket>&#x20AC;&#x100;&#x10A;&#x1F600;</ticket>"
                    "<printer>917</printer>"),
       "\x80???", 917},
      {"CDATA, comments, nested elements",
       printRequest(Soap::k11,
                    "<ticket>a<![CDATA[<&#0;>]]><!-- x --><b c=\"&amp;\"/>"
                    "<?pi?>z</ticket><printer>918</printer>"),
       "a<&#0;><b c=\"&\"/>z", 918},
      {"request declared ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
           kEnvelope11 +
           "\" xmlns:ns=\"urn:Varnolt\"><SOAP-ENV:Body><ns:print>"
           "<ticket>\xE8</ticket><printer>915</printer></ns:print>"
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
       "\xE8", 915},
      {"no Envelope",
       "<ns:print xmlns:ns=\"urn:Varnolt\"><ticket>bare</ticket>"
       "<printer>916</printer></ns:print>",
       "bare", 916},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string reply = post(row.request);
    EXPECT_EQ(resultOf(reply), badCom(row.printer)) << reply;
    std::string line = serviceText("print:" + row.ticket + " printer:" +
                                   std::to_string(row.printer) + "\n");
    EXPECT_TRUE(service_->waitFor(Stream::kOut, line))
        << line << service_->output(Stream::kOut);
  }
}

TEST_F(ContractTest, RepliesHaveTheirLayout) {
  const std::string kOldInstance = "http://www.w3.org/1999/XMLSchema-instance";
  const std::string kOldSchema = "http://www.w3.org/1999/XMLSchema";
  std::string oldSchemasReply = successBody(Soap::k11, badCom(0));
  oldSchemasReply.replace(oldSchemasReply.find(declarations(Soap::k11)),
                          declarations(Soap::k11).size(),
                          declarations(Soap::k11, kOldInstance, kOldSchema));
  const struct {
    const char* name;
    std::string request;
    std::string body;
  } cases[] = {
      {"SOAP 1.1", printRequest(Soap::k11, "<printer>920</printer>"),
       successBody(Soap::k11, badCom(920))},
      {"SOAP 1.1 with an empty Header",
       request(Soap::k11, "<ns:print/>", "<SOAP-ENV:Header/>"),
       successBody(Soap::k11, badCom(0), true)},
      {"SOAP 1.1 with a Header entry",
       request(Soap::k11, "<ns:print/>",
               "<SOAP-ENV:Header><trace>1</trace></SOAP-ENV:Header>"),
       successBody(Soap::k11, badCom(0), true)},
      {"SOAP 1.2", printRequest(Soap::k12, "<printer>921</printer>"),
       successBody(Soap::k12, badCom(921))},
      {"SOAP 1.2 with a Header",
       request(Soap::k12, "<ns:print/>", "<SOAP-ENV:Header></SOAP-ENV:Header>"),
       successBody(Soap::k12, badCom(0), true)},
      {"prefixes of the client's choice",
       "<e:Envelope xmlns:e=\"" + kEnvelope12 +
           "\"><e:Body><v:print xmlns:v=\"urn:Varnolt\"/></e:Body>"
           "</e:Envelope>",
       successBody(Soap::k12, badCom(0))},
      {"schema namespaces matched by their patterns",
       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnvelope11 +
           "\" xmlns:xsi=\"" + kOldInstance + "\" xmlns:xsd=\"" + kOldSchema +
           "\"><SOAP-ENV:Body><ns:print xmlns:ns=\"urn:Varnolt\">"
           "<ticket xsi:type=\"xsd:string\">old</ticket></ns:print>"
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
       oldSchemasReply},
      {"no Envelope",
       "<ns:print xmlns:ns=\"urn:Varnolt\"><printer>922</printer></ns:print>",
       kXmlDeclaration + "\n<ns:printResponse" + declarations(Soap::k11) +
           "><result>" + badCom(922) + "</result></ns:printResponse>"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string reply = post(row.request);
    std::string body = bodyOf(reply);
    EXPECT_EQ(body, row.body) << reply;
    EXPECT_EQ(contentLengthOf(reply), std::to_string(body.size())) << reply;
  }
}

TEST_F(ContractTest, BindingFaultsHaveTheirCodesAndTexts) {
  const std::string kTypeFault =
      "Validation constraint violation: data type mismatch ";
  const std::string kTagFault =
      "Validation constraint violation: tag name or namespace mismatch in "
      "element ";
  const struct {
    const char* name;
    Soap version;
    std::string request;
    std::string code;
    std::string text;
  } cases[] = {
      {"another operation name", Soap::k11,
       request(Soap::k11, "<ns:prin><ticket>never</ticket></ns:prin>"),
       "SOAP-ENV:Client", noMethod("ns:prin")},
      {"print in another namespace", Soap::k11,
       request(Soap::k11, "<q:print xmlns:q=\"urn:Other\"/>"),
       "SOAP-ENV:Client", noMethod("q:print")},
      {"SOAP 1.2, another operation", Soap::k12,
       request(Soap::k12, "<ns:list/>"), "SOAP-ENV:Sender",
       noMethod("ns:list")},
      {"mustUnderstand 1 on a child", Soap::k11,
       printRequest(Soap::k11,
                    "<ticket>never</ticket>"
                    "<x SOAP-ENV:mustUnderstand=\"1\">q</x>"),
       "SOAP-ENV:MustUnderstand", mustUnderstand("x")},
      {"mustUnderstand true on a Header entry", Soap::k11,
       request(Soap::k11, "<ns:print><ticket>never</ticket></ns:print>",
               "<SOAP-ENV:Header><h SOAP-ENV:mustUnderstand=\"true\">q</h>"
               "</SOAP-ENV:Header>"),
       "SOAP-ENV:MustUnderstand", mustUnderstand("h")},
      {"SOAP 1.2, mustUnderstand", Soap::k12,
       printRequest(
           Soap::k12,
           "<ticket>never</ticket>"
           "<m:x xmlns:m=\"urn:m\" SOAP-ENV:mustUnderstand=\"true\"/>"),
       "SOAP-ENV:MustUnderstand", mustUnderstand("m:x")},
      {"printer not wholly an integer", Soap::k11,
       printRequest(Soap::k11, "<ticket>never</ticket><printer>7a</printer>"),
       "SOAP-ENV:Client", kTypeFault + " in element 'printer'"},
      {"empty printer", Soap::k11,
       printRequest(Soap::k11, "<ticket>never</ticket><printer></printer>"),
       "SOAP-ENV:Client", kTypeFault + " in element 'printer'"},
      {"nil printer", Soap::k11,
       printRequest(Soap::k11,
                    "<ticket>never</ticket><printer xsi:nil=\"true\"/>"),
       "SOAP-ENV:Client", kTypeFault + " in element 'printer'"},
      {"printer of another type", Soap::k11,
       printRequest(Soap::k11,
                    "<ticket>never</ticket>"
                    "<printer xsi:type=\"xsd:string\">7</printer>"),
       "SOAP-ENV:Client", kTypeFault + "xsd:string in element 'printer'"},
      {"SOAP 1.2, prefixed printer", Soap::k12,
       printRequest(Soap::k12,
                    "<ticket>never</ticket><ns:printer>x</ns:printer>"),
       "SOAP-ENV:Sender", kTypeFault + " in element 'ns:printer'"},
      {"SOAP-ENV element inside print", Soap::k11,
       printRequest(Soap::k11, "<ticket>never</ticket><SOAP-ENV:x/>"),
       "SOAP-ENV:Client", kTagFault + "'SOAP-ENV:x'"},
      {"SOAP 1.1 unknown element after print", Soap::k11,
       request(Soap::k11,
               "<ns:print><ticket>never</ticket></ns:print><foo>1</foo>"),
       "SOAP-ENV:Client", kTagFault + "'foo'"},
      {"reference to no character", Soap::k11,
       printRequest(Soap::k11, "<ticket>never&#0;</ticket>"), "SOAP-ENV:Client",
       "Validation constraint violation: character reference '&amp;#0;' "
       "that names no character in element 'ticket'"},
      {"SOAP 1.2, undefined entity", Soap::k12,
       printRequest(Soap::k12, "<ns:ticket>never&eur;</ns:ticket>"),
       "SOAP-ENV:Sender",
       "Validation constraint violation: character reference '&amp;eur;' "
       "that names no character in element 'ns:ticket'"},
      {"reference without its end", Soap::k11,
       printRequest(Soap::k11, "<ticket>never &#-1;</ticket>"),
       "SOAP-ENV:Client",
       "Validation constraint violation: character reference '&amp;#' "
       "without its end in element 'ticket'"},
      {"NUL byte", Soap::k11,
       printRequest(Soap::k11, std::string("<ticket>never\0</ticket>", 22)),
       "SOAP-ENV:Client",
       "Validation constraint violation: NUL character in element 'ticket'"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string reply = post(row.request);
    EXPECT_EQ(bodyOf(reply), faultBody(row.version, row.code, row.text))
        << reply;
  }
  // print writes its line before the reply goes out, so once a later call's
  // line is there, any line of the failed requests would be there too.
  post(printRequest(Soap::k11, "<ticket>after faults</ticket>"));
  EXPECT_TRUE(service_->waitFor(Stream::kOut,
                                serviceText("print:after faults printer:0\n")));
  EXPECT_EQ(service_->output(Stream::kOut).find("print:never"),
            std::string::npos);
}

}  // namespace
}  // namespace testing_support
