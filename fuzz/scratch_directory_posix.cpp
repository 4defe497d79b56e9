#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/scratch_directory.h"

namespace fuzzing {
namespace {

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

std::string* made = nullptr;

void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(*made, ignored);
}

void silenceStandardOutput() {
  std::fflush(stdout);
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) fail("/dev/null");
  dup2(devNull, STDOUT_FILENO);
  close(devNull);
}

}  // namespace

const std::string& scratchDirectory() {
  if (made == nullptr) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnolt-fuzz-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) fail("scratch directory");
    // Never freed: threads of a target may use it until the process ends.
    made = new std::string(pattern);
    std::atexit(removeScratch);
    silenceStandardOutput();
  }
  return *made;
}

InScratchDirectory::InScratchDirectory()
    : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(scratchDirectory().c_str()) != 0) {
    fail("entering the scratch directory");
  }
}

InScratchDirectory::~InScratchDirectory() {
  if (fchdir(previous_) != 0) fail("leaving the scratch directory");
  close(previous_);
}

}  // namespace fuzzing
