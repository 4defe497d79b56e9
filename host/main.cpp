// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. Its settings
// come from Varnolt.exe.config in the current directory; the command line
// only asks for the version or the help.
#include <cstdio>

#include "host/command_line.h"
#include "host/service_host.h"

int main(int argc, char** argv) {
  host::CommandLine commandLine = host::parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case host::ProgramAction::kShowVersion:
      std::fputs(host::versionText(), stdout);
      return 0;
    case host::ProgramAction::kShowHelp:
      std::fputs(host::helpText(), stdout);
      return 0;
    case host::ProgramAction::kServe:
      break;
  }
  host::runService();
}
