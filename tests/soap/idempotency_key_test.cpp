#include "soap/idempotency_key.h"

#include <gtest/gtest.h>

#include <string>

namespace soapbinding {
namespace {

using Kind = RequestKey::Kind;

TEST(IdempotencyKeyTest, HeaderValuesAreStringsOfPrintableAscii) {
  const std::string longest(kMaxKeyLength, 'k');
  const struct {
    std::string value;  // quotes already removed by the engine
    std::string key;    // empty: refused
  } cases[] = {
      {"8e03978e-40d5-43e8-bc93-6894a57f9324",
       "8e03978e-40d5-43e8-bc93-6894a57f9324"},
      {"a b ~!#$%&'()*+,/:;<=>?@[]^_`{|}", "a b ~!#$%&'()*+,/:;<=>?@[]^_`{|}"},
      {"say \\\"hi\\\"", "say \"hi\""},
      {"back\\\\slash", "back\\slash"},
      {longest, longest},
      {"", ""},
      {longest + "k", ""},
      {"tab\there", ""},
      {"caf\xC3\xA9", ""},
      {"bell\x07", ""},
      {"del\x7F", ""},
      {"bare\"quote", ""},
      {"lone\\backslash", ""},
      {"ends with\\", ""},
  };
  for (const auto& row : cases) {
    RequestKey key = keyFromHeader(row.value);
    if (row.key.empty()) {
      EXPECT_EQ(key.kind, Kind::kMalformed) << row.value;
      EXPECT_EQ(key.text.rfind("Idempotency-Key ", 0), 0u) << key.text;
    } else {
      EXPECT_EQ(key.kind, Kind::kKey) << row.value;
      EXPECT_EQ(key.text, row.key) << row.value;
    }
  }
}

TEST(IdempotencyKeyTest, ElementTextsAreKeysWithoutTheSpaceAroundThem) {
  const struct {
    std::string text;
    std::string key;  // empty: refused
  } cases[] = {
      {"k-1", "k-1"},
      {"\n  k 1\t\r\n", "k 1"},
      {"a\"b\\c", "a\"b\\c"},  // XML escapes the element's text
      {"   ", ""},
      {"", ""},
      {"line\nbreak", ""},
      {std::string(kMaxKeyLength + 1, 'k'), ""},
  };
  for (const auto& row : cases) {
    RequestKey key = keyFromElement(row.text);
    EXPECT_EQ(key.kind, row.key.empty() ? Kind::kMalformed : Kind::kKey)
        << row.text;
    if (!row.key.empty()) {
      EXPECT_EQ(key.text, row.key) << row.text;
    }
  }
}

}  // namespace
}  // namespace soapbinding
