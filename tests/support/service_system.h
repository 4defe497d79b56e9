// What the service under test writes differently on each system: its console
// line end, its paths and its error codes. The suite drives the service
// built for this system, or the one built for Windows under Wine; CMake's
// VARNOLT_SERVICE_ON_WINDOWS says which, and the tests expect that system's
// texts.
#ifndef TESTS_SUPPORT_SERVICE_SYSTEM_H_
#define TESTS_SUPPORT_SERVICE_SYSTEM_H_

#include <string>

namespace testing_support {

bool serviceOnWindows();

// `text` as the service writes it to its console and its text files: each
// LF as CR LF on Windows, where the runtime's text mode stores it so.
std::string serviceText(const std::string& text);

// A local absolute path as the service is given it and names it. Under Wine
// that is the Z: drive, which maps the local root, with backslashes.
std::string servicePath(const std::string& localPath);

// The file `name` in the local directory `dir`, as the service names it:
// servicePath(dir), the service's separator, `name`.
std::string serviceFile(const std::string& dir, const std::string& name);

// Why opening a working directory failed.
enum class OpenFailure {
  kMissing,        // the directory does not exist
  kMissingParent,  // nor does the directory it would be in
  kNameTooLong,    // its path is longer than 259 characters
};

// The code the service gives after "GLE=" for `failure`: errno on POSIX,
// GetLastError() on Windows.
int serviceErrorCode(OpenFailure failure);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_SERVICE_SYSTEM_H_
