// A service that runs out of memory for a connection's context ends with a
// failure status, which a supervisor restarts it on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sstream>
#include <string>

#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/service_system.h"

namespace testing_support {
namespace {

// The process's virtual size in bytes, from /proc; 0 when it cannot be read.
long long virtualSize(int pid) {
  std::istringstream status(
      readFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) {
      return std::stoll(line.substr(7)) * 1024;
    }
  }
  return 0;
}

TEST(OutOfMemoryTest, NoContextForAConnectionEndsWithFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory cannot live under an address "
                  "space limit";
#endif
  if (serviceOnWindows()) {
    GTEST_SKIP() << "Wine's processes take no address space limit";
  }
  TempDir dir;
  writeConfig(dir, multiInstanceConfig(0, {}));
  auto service = startService(dir);
  int port = listeningPort(*service);
  ASSERT_GT(port, 0) << service->output(Stream::kErr);
  ASSERT_TRUE(service->waitFor(Stream::kErr, "Socket connection successful"));

  // Room for a few pages more, not for the context of a connection, which
  // takes more than 100 KB.
  long long size = virtualSize(service->pid());
  ASSERT_GT(size, 0);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(size + 32 * 1024);
  ASSERT_EQ(prlimit(service->pid(), RLIMIT_AS, &limit, nullptr), 0);

  EXPECT_TRUE(connects("127.0.0.1", port));
  EXPECT_EQ(service->waitExit(std::chrono::seconds(30)), 1)
      << service->output(Stream::kErr);
  EXPECT_NE(service->output(Stream::kErr)
                .find("Out of memory for a connection's context. "
                      "Terminating...\n"),
            std::string::npos)
      << service->output(Stream::kErr);
}

}  // namespace
}  // namespace testing_support
