// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "platform/private_file.h"
#include "tests/platform/under_wine.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// The file's access list in the security descriptor string format.
std::string accessListOf(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return "<unreadable>";
  }
  char* text = nullptr;
  std::string sddl = "<unconvertible>";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    sddl = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return sddl;
}

// The protected list that the file is created with goes with it over the
// file it replaces, whose own list it does not inherit.
TEST(PrivateFileWin32Test, CarriesAProtectedListOfAdministratorsAndTheReader) {
  if (testing_support::runningUnderWine()) {
    // Wine gives every file its own default list, whatever the creation
    // asked for; that the list's text is one Windows reads, it does show:
    // writePrivateFile() fails for a list it cannot convert.
    GTEST_SKIP() << "Wine keeps no access list given at a file's creation";
  }
  TempDir dir;
  std::string path = dir.file("till.key");
  writeFile(path, "old");
  const std::string reader =
      "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  int error = 0;
  ASSERT_TRUE(writePrivateFile(path, "key", {reader}, &error)) << error;
  EXPECT_EQ(accessListOf(path),
            "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + reader + ")");
  ASSERT_TRUE(writePrivateFile(path, "key", {}, &error)) << error;
  EXPECT_EQ(accessListOf(path), "D:P(A;;FA;;;SY)(A;;FA;;;BA)");
}

}  // namespace
}  // namespace platform
