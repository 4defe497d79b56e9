// The service's command line. The one option names the configuration file;
// without it the service reads Varnolt.exe.config from its current
// directory. Other arguments are ignored. Main thread, at start.
#ifndef HOST_COMMAND_LINE_H_
#define HOST_COMMAND_LINE_H_

#include <optional>
#include <string>

namespace host {

struct CommandLine {
  // The configuration file, as given: a relative path is taken from the
  // current directory.
  std::string configFile;
};

// Reads `--config PATH` or `--config=PATH` from the `argc` words of `argv`
// after the program's name; a later --config replaces an earlier one.
// Returns the command line, or nullopt with a message in `error` when
// --config has no path (it is the last word, or the path is empty).
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error);

}  // namespace host

#endif  // HOST_COMMAND_LINE_H_
