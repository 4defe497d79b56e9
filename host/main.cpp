// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. Its settings
// come from Varnolt.exe.config in its data folder; the command line only
// names that folder or asks for the version or the help.
#include <cstdio>

#include "host/command_line.h"
#include "host/service_manager.h"

int main(int argc, char** argv) {
  host::CommandLine commandLine = host::parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case host::ProgramAction::kShowVersion:
      std::fputs(host::versionText(), stdout);
      return 0;
    case host::ProgramAction::kShowHelp:
      std::fputs(host::helpText().c_str(), stdout);
      return 0;
    case host::ProgramAction::kServe:
      break;
  }
  host::runUnderServiceManager(commandLine);
}
