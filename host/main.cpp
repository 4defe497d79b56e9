// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. Its settings
// come from Varnolt.exe.config in the current directory, or from the file
// that `--config PATH` names; the command line may also ask for the version
// or the help.
#include <cstdio>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/service_host.h"

int main(int argc, char** argv) {
  std::string error;
  std::optional<host::CommandLine> commandLine =
      host::parseCommandLine(argc, argv, &error);
  if (!commandLine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  switch (commandLine->action) {
    case host::ProgramAction::kShowVersion:
      std::fputs(host::versionText(), stdout);
      return 0;
    case host::ProgramAction::kShowHelp:
      std::fputs(host::helpText(), stdout);
      return 0;
    case host::ProgramAction::kServe:
      break;
  }
  host::runService(*commandLine);
}
