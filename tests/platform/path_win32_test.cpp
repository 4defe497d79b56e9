#include <gtest/gtest.h>

#include "platform/path.h"

namespace platform {
namespace {

TEST(PathTest, JoinsWithABackslashAddingAndRemovingNothing) {
  EXPECT_EQ(joinPath("C:\\Drv", "SR_DATI.001"), "C:\\Drv\\SR_DATI.001");
  EXPECT_EQ(joinPath("C:\\Drv\\", "SR_DATI.001"), "C:\\Drv\\\\SR_DATI.001");
  EXPECT_EQ(joinPath("", "SR_OUT.001"), "\\SR_OUT.001");
}

}  // namespace
}  // namespace platform
