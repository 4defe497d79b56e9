// Both of the service's WSDLs against the WSDL 1.1 schema and its SOAP
// binding's schema, as Mono's System.Web.Services carries them, checked by
// xmllint; and each namespace under one prefix, so that stub generators that
// keep the prefixes declare what they use.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// Writes the two schemas that Mono's WSDL reader validates with.
constexpr char kSchemaWriter[] = R"(
using System.IO;
using System.Web.Services.Description;

public static class SchemaWriter
{
    public static void Main()
    {
        using (var file = new StreamWriter("wsdl.xsd"))
            ServiceDescription.Schema.Write(file);
        using (var file = new StreamWriter("wsdl-soap.xsd"))
            SoapBinding.Schema.Write(file);
    }
}
)";

// Both schemas at once: xmllint validates against one.
constexpr char kBothSchemas[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:import namespace="http://schemas.xmlsoap.org/wsdl/"
             schemaLocation="wsdl.xsd"/>
  <xs:import namespace="http://schemas.xmlsoap.org/wsdl/soap/"
             schemaLocation="wsdl-soap.xsd"/>
</xs:schema>
)";

const char* const kWsdls[] = {"Varnolt.wsdl", "Varnolt-literal.wsdl"};

std::string wsdlText(const std::string& name) {
  return readFile(std::string(WSDL_DIR "/") + name);
}

class WsdlSchemaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    schemas_ = new TempDir;
    writeFile(schemas_->file("SchemaWriter.cs"), kSchemaWriter);
    writeFile(schemas_->file("both.xsd"), kBothSchemas);
    ChildProcess build("/bin/sh",
                       {"-ec",
                        "mcs -nologo -r:System.Web.Services SchemaWriter.cs && "
                        "mono SchemaWriter.exe"},
                       schemas_->path());
    buildStatus_ = build.waitExit(kLimit);
    buildOutput_ = build.output(Stream::kOut) + build.output(Stream::kErr);
  }
  static void TearDownTestSuite() { delete schemas_; }

  void SetUp() override {
    ASSERT_EQ(buildStatus_, 0)
        << "the schemas come from Mono (mono-devel): " << buildOutput_;
  }

  // xmllint's verdict on `wsdlFile` and its output.
  static std::pair<int, std::string> validate(const std::string& wsdlFile) {
    ChildProcess lint(
        "/bin/sh",
        {"-c", "exec xmllint --noout --schema both.xsd \"$1\"", "sh", wsdlFile},
        schemas_->path());
    int status = lint.waitExit(kLimit);
    return {status, lint.output(Stream::kOut) + lint.output(Stream::kErr)};
  }

  static TempDir* schemas_;
  static int buildStatus_;
  static std::string buildOutput_;
};

TempDir* WsdlSchemaTest::schemas_ = nullptr;
int WsdlSchemaTest::buildStatus_ = -1;
std::string WsdlSchemaTest::buildOutput_;

TEST_F(WsdlSchemaTest, BothDescriptionsAreValidWsdl) {
  for (const char* name : kWsdls) {
    auto [status, output] = validate(std::string(WSDL_DIR "/") + name);
    EXPECT_EQ(status, 0) << name << ": " << output;
    EXPECT_NE(output.find("validates"), std::string::npos) << output;
  }
}

// The check is a real one: a misspelt element and an unknown use fail it.
TEST_F(WsdlSchemaTest, MistakesInADescriptionFailIt) {
  std::string wsdl = wsdlText("Varnolt-literal.wsdl");
  for (const auto& [right, wrong] : std::map<std::string, std::string>{
           {"<output message", "<outcome message"},
           {"use=\"literal\"", "use=\"plain\""}}) {
    std::string broken = std::regex_replace(wsdl, std::regex(right), wrong);
    writeFile(schemas_->file("broken.wsdl"), broken);
    auto [status, output] = validate(schemas_->file("broken.wsdl"));
    EXPECT_NE(output.find("fails to validate"), std::string::npos)
        << wrong << ": " << output;
  }
}

TEST(WsdlNamespacesTest, EachNamespaceHasOnePrefix) {
  const std::regex declaration(R"(xmlns(?::([\w.-]+))?="([^"]*)\")");
  for (const char* name : kWsdls) {
    std::string text = wsdlText(name);
    std::map<std::string, std::string> prefixOf;
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end;
         it != end; ++it) {
      std::string prefix = (*it)[1];
      auto [known, added] = prefixOf.emplace((*it)[2], prefix);
      EXPECT_TRUE(added || known->second == prefix)
          << name << ": " << (*it)[2] << " under " << known->second << " and "
          << prefix;
    }
    EXPECT_EQ(prefixOf.at("urn:Varnolt"), "tns") << name;
  }
}

}  // namespace
}  // namespace testing_support
