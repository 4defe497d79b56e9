// What the command line asks of the program: serve (the default), or only
// show its version or its help; which configuration file to read, and the
// data folder to serve from.
// Words it does not know are ignored, as they always were. Main thread, at
// start.
#ifndef HOST_COMMAND_LINE_H_
#define HOST_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

namespace host {

enum class ProgramAction {
  kServe,
  kShowVersion,
  kShowHelp,
  kSetUpService,
  kMakeCertificate
};

struct CommandLine {
  ProgramAction action = ProgramAction::kServe;
  // The configuration file, as given: a relative path is taken from the
  // current directory. Varnolt.exe.config unless --config names another.
  std::string configFile;
  // The folder that holds the configuration and the logs, from
  // --data-folder; empty when not given.
  std::string dataFolder;
  // The account --set-up-service has the Windows service run as, from
  // --service-account; empty when not given.
  std::string serviceAccount;
  // The folder of the shop's certificate authority, from --ca-folder;
  // empty when not given.
  std::string caFolder;
  // The certificate that --set-up-service adds to the machine's trusted
  // root authorities, from --trust-ca; empty when not given.
  std::string trustedCa;
  // The words that are no option nor an option's value, in their order:
  // the till's names for --make-certificate, ignored otherwise.
  std::vector<std::string> names;
  // "--service": the system's service manager started the program as its
  // service (the argument the service is installed with on Windows).
  bool asService = false;
};

// Reads `argv[1]` to `argv[argc - 1]`. The first of "--version" and "--help"
// decides; "-h" and "/?" ask for the help too. "--set-up-service" asks, in
// place of serving, for what an installer has the program do, and
// "--make-certificate" for a till's certificate; "--service" says that the
// service manager started it. "--config PATH" or
// "--config=PATH" names the configuration file, "--data-folder DIR" or
// "--data-folder=DIR" the data folder, "--service-account ACCOUNT" the
// service's account, "--ca-folder DIR" the shop authority's folder and
// "--trust-ca FILE" an authority to trust, in the same two forms; a later
// one replaces an earlier one.
// Returns nullopt with a message in `error` when such an option before any
// --version or --help has no value (it is the last word, or the value is
// empty).
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error);

// "Varnolt " and the program's version, with a line end.
const char* versionText();

// What the program reads and writes, and its options, with line ends. The
// system's own paragraph on how it is run as a service follows it
// (serviceManagerHelp()).
const char* helpText();

}  // namespace host

#endif  // HOST_COMMAND_LINE_H_
