#include "instances/exchange_names.h"

#include <gtest/gtest.h>

namespace instances {
namespace {

TEST(ExchangeNamesTest, PortSuffixHasAtLeastThreeDigits) {
  static const struct {
    int32_t comPort;
    const char* suffix;
  } cases[] = {
      {1, "001"},
      {42, "042"},
      {999, "999"},
      {1000, "1000"},
      {1234, "1234"},
      {0, "000"},
      {-5, "-05"},
      {-1, "-01"},
      {-123, "-123"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(portSuffix(row.comPort), row.suffix) << row.comPort;
  }
}

TEST(ExchangeNamesTest, FileNameIsBaseDotSuffix) {
  EXPECT_EQ(exchangeFileName(kReceiptFile, 1), "SR_DATI.001");
  EXPECT_EQ(exchangeFileName(kErrorFile, -5), "SR_ERR.-05");
}

}  // namespace
}  // namespace instances
