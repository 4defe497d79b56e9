// The folders compiled into OpenSSL for Windows, where it would look for a
// configuration file, engines and providers, lie under one that only
// administrators can write on a till, not under the build machine's path,
// which names a folder any user of a till may create. The service reads
// none of them; this holds them safe should anything of OpenSSL ever look.
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <string>

namespace {

TEST(OpensslFoldersWin32Test, CompiledInFoldersAreUnderProgramFiles) {
  const std::string expected = "\"C:/Program Files/Varnolt/OpenSSL/";
  for (int which : {OPENSSL_DIR, OPENSSL_ENGINES_DIR, OPENSSL_MODULES_DIR}) {
    std::string folder = OpenSSL_version(which);
    EXPECT_NE(folder.find(expected), std::string::npos) << folder;
  }
}

}  // namespace
