// A directory of its own for one test, removed with everything in it when
// the object goes, even after a failed assertion.
#ifndef TESTS_SUPPORT_TEMP_DIR_H_
#define TESTS_SUPPORT_TEMP_DIR_H_

#include <cstddef>
#include <string>

namespace testing_support {

class TempDir final {
 public:
  // Makes the directory under the system's temporary directory, or under
  // `parent` when one is given (which must exist). Throws when it cannot.
  TempDir();
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path` exactly, replacing what was there.
void writeFile(const std::string& path, const std::string& bytes);
// Adds `bytes` to the end of the existing file `path` in one write, which
// the system reports as one change. Returns false when that fails.
bool appendFile(const std::string& path, const std::string& bytes);
// The bytes of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Makes a directory in `dir` whose path is exactly `length` characters long
// and returns that path. Throws when its name would be empty or longer than
// 255 characters.
std::string makeDirectoryOfLength(const TempDir& dir, size_t length);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEMP_DIR_H_
