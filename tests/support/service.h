// Starting the real service binary for a test, in a temporary directory with
// a configuration written for the test.
#ifndef TESTS_SUPPORT_SERVICE_H_
#define TESTS_SUPPORT_SERVICE_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The command that starts the service: its binary, or a launcher and the
// launcher's arguments followed by the binary.
const std::vector<std::string>& serviceCommand();

struct LinkConfig {
  int comPort;
  std::string workingDir;  // a local path; the service is given its own form
  std::string password = "secret";
  int waitTimeout = 10000;
};

// A multi-instance configuration file's text; `listenerSettings`, elements
// such as <ServerCertificate value=".."/>, follow ServerPort.
std::string multiInstanceConfig(int serverPort,
                                const std::vector<LinkConfig>& links,
                                const std::string& listenerSettings = "");

// Writes `xml` as the configuration file in `dir`.
void writeConfig(const TempDir& dir, const std::string& xml);

// Starts the service in `dir` with `arguments`; nothing is waited for.
std::unique_ptr<ChildProcess> startService(
    const TempDir& dir, const std::vector<std::string>& arguments = {});

// Starts the service in `dir` through `/bin/sh -c script`, in which "$0"
// "$@" is the service's command: the script sets up what the test needs (a
// limit, a redirection) and ends with `exec "$0" "$@"`, so that the shell
// becomes the service. Nothing is waited for.
std::unique_ptr<ChildProcess> startServiceFromShell(const TempDir& dir,
                                                    const std::string& script);

// Starts the service in `dir` and waits for its listener line. Returns
// nullptr when the line does not come.
std::unique_ptr<ChildProcess> startListeningService(const TempDir& dir);

// Waits for the start line of `service` on standard output and returns the
// port it names: the one the system chose for a configured port of 0.
// Returns -1 when the line does not come.
int listeningPort(ChildProcess& service);

}  // namespace testing_support

#endif  // TESTS_SUPPORT_SERVICE_H_
