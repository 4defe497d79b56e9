// Varnolt: a SOAP-over-HTTP front for receipt-printer drivers. Its settings
// come from Varnolt.exe.config in its data folder, or from the file that
// `--config PATH` names; the command line may also name the data folder, or
// ask for the version, the help or a till's certificate.
#include "host/program.h"

#include <cstdio>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/make_certificate.h"
#include "host/service_manager.h"

namespace host {

int runProgram(int argc, const char* const* argv) {
  std::string error;
  std::optional<CommandLine> commandLine = parseCommandLine(argc, argv, &error);
  if (!commandLine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  switch (commandLine->action) {
    case ProgramAction::kShowVersion:
      std::fputs(versionText(), stdout);
      return 0;
    case ProgramAction::kShowHelp:
      std::fputs(helpText(), stdout);
      std::fputs(serviceManagerHelp(), stdout);
      return 0;
    case ProgramAction::kSetUpService:
      return setUpService(*commandLine);
    case ProgramAction::kMakeCertificate:
      return makeCertificate(*commandLine);
    case ProgramAction::kServe:
      break;
  }
  runUnderServiceManager(*commandLine);
}

}  // namespace host
