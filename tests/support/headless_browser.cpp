#include "tests/support/headless_browser.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {
namespace {

bool isExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return fs::is_regular_file(status) &&
         (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

std::string findProgram(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (const std::string& name : names) {
    size_t start = 0;
    for (;;) {
      size_t end = directories.find(':', start);
      std::string candidate =
          directories.substr(start, end - start) + "/" + name;
      if (isExecutable(candidate)) return candidate;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return "";
}

std::string chromiumProgram() {
  return findProgram({"chromium", "chromium-browser"});
}

std::vector<std::string> headlessOptions(const std::string& profile) {
  std::vector<std::string> options = {
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profile,
  };
  if (geteuid() == 0) options.push_back("--no-sandbox");
  return options;
}

}  // namespace testing_support
