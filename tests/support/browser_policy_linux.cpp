#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/browser_policy.h"

namespace testing_support {
namespace {

const char kPolicyFolder[] = "/etc/chromium/policies/managed";
const char kLockFile[] = "/tmp/varnolt-browser-policy.lock";

}  // namespace

ManagedBrowserPolicy::ManagedBrowserPolicy(const std::string& json) {
  namespace fs = std::filesystem;
  lock_ = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
    failure_ =
        std::string("cannot lock ") + kLockFile + ": " + std::strerror(errno);
    undo();
    return;
  }
  // The folders from the top down, so that each is made inside the last.
  std::vector<fs::path> folders;
  for (fs::path folder = kPolicyFolder; folder != "/";
       folder = folder.parent_path()) {
    folders.insert(folders.begin(), folder);
  }
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (fs::create_directory(folder, error)) {
      madeFolders_.push_back(folder.string());
    } else if (error) {
      failure_ = "cannot make " + folder.string() + ": " + error.message();
      undo();
      return;
    }
  }
  file_ = std::string(kPolicyFolder) + "/varnolt-test-" +
          std::to_string(getpid()) + ".json";
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  out << json;
  out.close();
  if (!out) {
    failure_ = "cannot write " + file_;
    undo();
  }
}

ManagedBrowserPolicy::~ManagedBrowserPolicy() { undo(); }

void ManagedBrowserPolicy::undo() {
  if (!file_.empty()) unlink(file_.c_str());
  file_.clear();
  // Only folders left empty go: another program may have put files there.
  for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend();
       ++folder) {
    rmdir(folder->c_str());
  }
  madeFolders_.clear();
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

}  // namespace testing_support
