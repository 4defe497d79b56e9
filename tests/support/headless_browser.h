// Headless Chromium for the browser tests: finding it, and the options that
// make one run of it independent of the machine's profile and network.
#ifndef TESTS_SUPPORT_HEADLESS_BROWSER_H_
#define TESTS_SUPPORT_HEADLESS_BROWSER_H_

#include <string>
#include <vector>

namespace testing_support {

// The first of `names` found as an executable on PATH; "" when none is.
std::string findProgram(const std::vector<std::string>& names);

// Chromium's path; "" when it is not installed.
std::string chromiumProgram();

// The options of a headless run with the empty profile directory `profile`:
// no first-run pages, no traffic of the browser's own, and no sandbox when
// the tests run as root, where Chromium refuses to start one.
std::vector<std::string> headlessOptions(const std::string& profile);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_HEADLESS_BROWSER_H_
