#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  // A name no other test took: another test program may be making one in
  // the same parent at the same moment.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        std::filesystem::path(parent) /
        ("varnolt-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      // Owner-only, as a till's service directory should be: the service
      // warns about a working directory that other users may read.
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   error);
      path_ = candidate.string();
      return;
    }
    if (error) break;
  }
  throw std::runtime_error("cannot make a temporary directory in " + parent);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken write or search permission away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool appendFile(const std::string& path, const std::string& bytes) {
  if (!fileExists(path)) return false;
  std::ofstream out;
  // Unbuffered, so that the bytes go to the system in one write.
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::string makeDirectoryOfLength(const TempDir& dir, size_t length) {
  std::string path = dir.path() + "/";
  if (length <= path.size() || length - path.size() > 255) {
    throw std::invalid_argument("no directory of that length in " + dir.path());
  }
  path += std::string(length - path.size(), 'd');
  std::filesystem::create_directory(path);
  return path;
}

}  // namespace testing_support
