#include <gtest/gtest.h>

#include "platform/path.h"

namespace platform {
namespace {

TEST(PathTest, JoinsWithASlashAddingAndRemovingNothing) {
  EXPECT_EQ(joinPath("/srv/drv", "SR_DATI.001"), "/srv/drv/SR_DATI.001");
  EXPECT_EQ(joinPath("/srv/drv/", "SR_DATI.001"), "/srv/drv//SR_DATI.001");
  EXPECT_EQ(joinPath("", "SR_OUT.001"), "/SR_OUT.001");
}

}  // namespace
}  // namespace platform
