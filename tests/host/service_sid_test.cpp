// The account of a Windows service, derived from its name as the system
// does: the installer's own service has a well-known identifier.
#include "host/service_sid.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ServiceSidTest, IsDerivedFromTheNameInUpperCase) {
  EXPECT_EQ(serviceSid("TrustedInstaller"),
            "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
  EXPECT_EQ(serviceSid("trustedinstaller"), serviceSid("TrustedInstaller"));
  EXPECT_NE(serviceSid("Varnolt"), serviceSid("TrustedInstaller"));
}

}  // namespace
}  // namespace host
