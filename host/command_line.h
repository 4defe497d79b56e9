// What the command line asks of the program: serve (the default), or only
// show its version or its help; and which configuration file to read.
// Words it does not know are ignored, as they always were. Main thread, at
// start.
#ifndef HOST_COMMAND_LINE_H_
#define HOST_COMMAND_LINE_H_

#include <optional>
#include <string>

namespace host {

enum class ProgramAction { kServe, kShowVersion, kShowHelp };

struct CommandLine {
  ProgramAction action = ProgramAction::kServe;
  // The configuration file, as given: a relative path is taken from the
  // current directory. Varnolt.exe.config unless --config names another.
  std::string configFile;
};

// Reads `argv[1]` to `argv[argc - 1]`. The first of "--version" and "--help"
// decides; "-h" and "/?" ask for the help too. "--config PATH" or
// "--config=PATH" names the configuration file; a later one replaces an
// earlier one. Returns nullopt with a message in `error` when a --config
// before any --version or --help has no path (it is the last word, or the
// path is empty).
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error);

// "Varnolt " and the program's version, with a line end.
const char* versionText();

// What the program reads and writes, and its options, with line ends.
const char* helpText();

}  // namespace host

#endif  // HOST_COMMAND_LINE_H_
