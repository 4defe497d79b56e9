#include "config/xml_reader.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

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

}  // namespace
}  // namespace config
