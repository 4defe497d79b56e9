// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. Its settings
// come from Varnolt.exe.config in its data folder, or from the file that
// `--config PATH` names; the command line may also name the data folder, or
// ask for the version or the help.
#include <cstdio>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/service_manager.h"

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
      std::fputs(host::serviceManagerHelp(), stdout);
      return 0;
    case host::ProgramAction::kSetUpService:
      return host::setUpService(*commandLine);
    case host::ProgramAction::kServe:
      break;
  }
  host::runUnderServiceManager(*commandLine);
}
