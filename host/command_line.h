// What the command line asks of the program: serve (the default), or only
// show its version or its help. Words it does not know are ignored, as they
// always were.
#ifndef HOST_COMMAND_LINE_H_
#define HOST_COMMAND_LINE_H_

namespace host {

enum class ProgramAction { kServe, kShowVersion, kShowHelp };

struct CommandLine {
  ProgramAction action = ProgramAction::kServe;
};

// Reads `argv[1]` to `argv[argc - 1]`. The first of "--version" and "--help"
// decides; "-h" and "/?" ask for the help too. Never fails.
CommandLine parseCommandLine(int argc, const char* const* argv);

// "Varnolt " and the program's version, with a line end.
const char* versionText();

// What the program reads and writes, and its options, with line ends.
const char* helpText();

}  // namespace host

#endif  // HOST_COMMAND_LINE_H_
