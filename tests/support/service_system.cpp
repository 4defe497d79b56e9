#include "tests/support/service_system.h"

#include <cerrno>

namespace testing_support {

bool serviceOnWindows() { return VARNOLT_SERVICE_ON_WINDOWS != 0; }

std::string serviceText(const std::string& text) {
  if (!serviceOnWindows()) return text;
  std::string written;
  for (char byte : text) {
    if (byte == '\n') written += '\r';
    written += byte;
  }
  return written;
}

std::string servicePath(const std::string& localPath) {
  if (!serviceOnWindows()) return localPath;
  std::string path = "Z:" + localPath;
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  return path;
}

std::string serviceFile(const std::string& dir, const std::string& name) {
  return servicePath(dir) + (serviceOnWindows() ? "\\" : "/") + name;
}

int serviceErrorCode(OpenFailure failure) {
  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND and ERROR_FILENAME_EXCED_RANGE
  // on Windows.
  switch (failure) {
    case OpenFailure::kMissing:
      return serviceOnWindows() ? 2 : ENOENT;
    case OpenFailure::kMissingParent:
      return serviceOnWindows() ? 3 : ENOENT;
    case OpenFailure::kNameTooLong:
      return serviceOnWindows() ? 206 : ENAMETOOLONG;
  }
  return 0;
}

}  // namespace testing_support
