// The clients that SOAP stacks make from the service's WSDLs, each with the
// stack's own generator and with the code that its page in docs/clients/
// shows, print through the service and the driver simulator: receipts in
// ASCII and with characters beyond it, an unknown printer, and a key sent
// twice through the client's own header member.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/doc_blocks.h"
#include "tests/support/exchange_fixture.h"

namespace testing_support {
namespace {

constexpr int kPrinter = 1;
constexpr auto kClientLimit = std::chrono::seconds(180);

struct ClientStack {
  const char* name;
  // Its page under docs/, whose section "Printing once" shows its code in a
  // block marked `language`; the file that the code is saved as; the WSDL
  // that the page makes the client from.
  const char* page;
  const char* language;
  const char* codeFile;
  const char* wsdl;
  // Whether the page's "Making the client" section has commands that
  // generate and build the client.
  bool generates;
  // A shell command that succeeds when the stack is installed, and what
  // installs it.
  const char* installed;
  const char* installedBy;
  // The test's own program beside the page's code (tests/exchange/clients/),
  // and the shell command that builds and runs it with the arguments
  // ENDPOINT CASES RESULTS.
  const char* harness;
  std::string run;
};

// Names a case by its stack.
void PrintTo(const ClientStack& stack, std::ostream* out) {
  *out << stack.name;
}

const std::string kJaxWsClassPath = "classes:/usr/share/java/jaxws-rt.jar";

const ClientStack kStacks[] = {
    {"PhpSoapClient", "clients/php.md", "php", "till.php", "Varnolt.wsdl",
     false,
     "php -r 'new SoapClient(null, [\"location\" => \"\", \"uri\" => \"\"]);'",
     "scripts/install-deps.sh (php-cli php-soap)", "check.php",
     "php -d soap.wsdl_cache_enabled=0 check.php"},
    {"MonoWsdlProxy", "clients/csharp.md", "csharp", "Till.cs",
     "Varnolt-literal.wsdl", true, "command -v wsdl && command -v mcs",
     "scripts/install-deps.sh (mono-devel)", "Check.cs",
     "mcs -nologo -r:Till.dll -out:check.exe Check.cs && mono check.exe"},
    {"JaxWsWsimport", "clients/java.md", "java", "Till.java",
     "Varnolt-literal.wsdl", true,
     "command -v javac && test -f /usr/share/java/jaxws-tools.jar",
     "scripts/install-deps.sh (openjdk-17-jdk-headless libjaxws-java)",
     "Check.java",
     "javac -encoding UTF-8 -cp " + kJaxWsClassPath +
         " -d classes Check.java && java -cp " + kJaxWsClassPath + " Check"},
    {"Zeep", "clients/python.md", "python", "till.py", "Varnolt-literal.wsdl",
     false, "/usr/bin/python3 -c 'import zeep'",
     "scripts/install-deps.sh (python3-zeep)", "check.py",
     "/usr/bin/python3 check.py"},
    {"NpmSoap", "clients/node.md", "js", "till.js", "Varnolt.wsdl", false,
     "command -v node && test -f " NPM_MODULES_DIR "/soap/package.json",
     "scripts/install-npm-clients.sh", "check.js",
     "NODE_PATH=" NPM_MODULES_DIR " node check.js"},
};

class GeneratedClientTest : public ExchangeTest,
                            public ::testing::WithParamInterface<ClientStack> {
 protected:
  // Runs shell `script` with `arguments` in the client's directory; fails
  // the test with its output when it fails.
  void runShell(const std::string& script,
                const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words = {"-ec", script, "sh"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ChildProcess shell("/bin/sh", words, client_.path());
    ASSERT_EQ(shell.waitExit(kClientLimit), 0)
        << script << "\n"
        << shell.output(Stream::kOut) << shell.output(Stream::kErr);
  }

  TempDir client_;
};

TEST_P(GeneratedClientTest, PrintsThroughTheServiceAndSendsItsKeyOnce) {
  const ClientStack& stack = GetParam();
  ChildProcess probe("/bin/sh", {"-c", stack.installed}, client_.path());
  ASSERT_EQ(probe.waitExit(kClientLimit), 0)
      << stack.name << " is not installed: " << stack.installedBy
      << " installs it\n"
      << probe.output(Stream::kErr);
  writeFile(client_.file(stack.wsdl),
            readFile(std::string(WSDL_DIR "/") + stack.wsdl));
  writeFile(client_.file(stack.codeFile),
            codeBlocks(stack.page, "Printing once", stack.language));
  writeFile(client_.file(stack.harness),
            readFile(std::string(HARNESS_DIR "/") + stack.harness));
  if (stack.generates) {
    ASSERT_NO_FATAL_FAILURE(
        runShell(shellBlocks(stack.page, "Making the client")));
  }

  startService({{kPrinter}});
  ASSERT_NE(startSimulator(kPrinter), nullptr);
  const std::string accents = "Caf\u00e9 2,00 \u20ac\\nTotal 2,00 \u20ac";
  struct Call {
    std::string key;
    int printer;
    std::string ticket;
    std::string result;
  };
  const std::vector<Call> calls = {
      {"ascii", kPrinter, "Coffee 1,50\\nTotal 1,50",
       "OK 1\\nCoffee 1,50\\nTotal 1,50"},
      {"accents", kPrinter, accents, "OK 2\\n" + accents},
      {"unknown", 5, "Coffee", "Bad Com: 005"},
      {"sent-twice", kPrinter, "Tea", "OK 3\\nTea"},
      {"sent-twice", kPrinter, "Tea", "OK 3\\nTea"},
  };
  std::string cases;
  std::string expected;
  for (const Call& call : calls) {
    cases += call.key + "\t" + std::to_string(call.printer) + "\t" +
             call.ticket + "\n";
    expected += call.result + "\n";
  }
  writeFile(client_.file("cases.txt"), cases);

  ASSERT_NO_FATAL_FAILURE(
      runShell(stack.run + " \"$@\"",
               {"http://127.0.0.1:" + std::to_string(port()) + "/",
                client_.file("cases.txt"), client_.file("results.txt")}));
  EXPECT_EQ(readFile(client_.file("results.txt")), expected);
  // The key sent twice printed one receipt: the next one is the fourth.
  EXPECT_EQ(print("After", kPrinter), "OK 4\\nAfter");
}

// Varnolt.wsdl leaves the header unbound so that a .NET Framework or Mono
// web reference can still be made from it: those generators refuse a literal
// header beside an encoded body.
TEST(EncodedDescriptionTest, MakesAMonoWebReference) {
  TempDir client;
  writeFile(client.file("Varnolt.wsdl"), readFile(WSDL_DIR "/Varnolt.wsdl"));
  ChildProcess shell(
      "/bin/sh",
      {"-ec",
       "wsdl -nologo -out:VarnoltProxy.cs Varnolt.wsdl && mcs -nologo "
       "-target:library -r:System.Web.Services VarnoltProxy.cs"},
      client.path());
  EXPECT_EQ(shell.waitExit(kClientLimit), 0)
      << shell.output(Stream::kOut) << shell.output(Stream::kErr);
}

INSTANTIATE_TEST_SUITE_P(Stacks, GeneratedClientTest,
                         ::testing::ValuesIn(kStacks),
                         [](const ::testing::TestParamInfo<ClientStack>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace testing_support
