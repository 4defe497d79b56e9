#include "platform/path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

TEST(PathTest, JoinsWithTheSystemSeparatorAddingAndRemovingNothing) {
  const std::string sep = kSeparator;
  EXPECT_EQ(joinPath("drv", "SR_DATI.001"), "drv" + sep + "SR_DATI.001");
  EXPECT_EQ(joinPath("drv" + sep, "SR_DATI.001"),
            "drv" + sep + sep + "SR_DATI.001");
  EXPECT_EQ(joinPath("", "SR_OUT.001"), sep + "SR_OUT.001");
}

}  // namespace
}  // namespace platform
