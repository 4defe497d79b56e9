#include "config/xml_reader.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace config {
namespace {

TEST(XmlReaderTest, IntegerReadsTheLeadingDecimalNumber) {
  static const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"8080", 8080},
      {"8080abc", 8080},
      {"12.5", 12},
      {"0x1F", 0},
      {" 42 ", 42},
      {"\t\n7", 7},
      {"+7", 7},
      {"-5", -5},
      {"-1", -1},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(toInteger(row.text), row.value) << '"' << row.text << '"';
  }
}

TEST(XmlReaderTest, IntegerWithoutDigitsOrOutOfRangeFails) {
  static const char* const cases[] = {
      "x8080", "",           "abc",         "-",          "+ 5",
      " ",     "2147483648", "-2147483649", "4294967295",
  };
  // The message carries the location tag of the reading code that raised it.
  for (const char* text : cases) {
    try {
      toInteger(text);
      ADD_FAILURE() << '"' << text << "\" converted";
    } catch (const std::runtime_error& failure) {
      std::string expected =
          std::string("Could not convert \"") + text + "\" to target type";
      std::string message = failure.what();
      EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
      EXPECT_TRUE(std::regex_match(message.substr(expected.size()),
                                   std::regex(R"( <xml_reader\.cpp@\d+>)")))
          << message;
    }
  }
}

// Found by the configuration fuzz target: a file that ends inside a UTF-8
// character made the parser read on past the end of its text, into whatever
// memory followed. Such a file now loads or fails within its own text, the
// same way every time.
TEST(XmlReaderTest, FileEndingInsideACharacterIsReadWithinItsText) {
  static const struct {
    const char* content;
    const char* description;  // nullptr: the file loads
  } cases[] = {
      {"<configuration>\n/configuration>\xd4", "Error reading Element value."},
      {"<configuration>x\xe2\x82", "Error reading Element value."},
      {"<configuration>\xf0\x9f\x98", "Error reading Element value."},
      {"<configuration a=\"\xf0", "Error parsing Element."},
      {"<configuration><appSettings/></configuration>\xd4", nullptr},
  };
  testing_support::TempDir dir;
  const std::string path = dir.file("config");
  for (const auto& row : cases) {
    SCOPED_TRACE(row.content);
    testing_support::writeFile(path, row.content);
    TiXmlDocument document;
    try {
      loadDocument(document, path.c_str());
      EXPECT_EQ(row.description, nullptr) << "loaded";
    } catch (const std::runtime_error& failure) {
      ASSERT_NE(row.description, nullptr) << failure.what();
      EXPECT_NE(std::string(failure.what())
                    .find(std::string("\nDescription: ") + row.description),
                std::string::npos)
          << failure.what();
    }
  }
}

}  // namespace
}  // namespace config
