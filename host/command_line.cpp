#include "host/command_line.h"

#include <cstring>

namespace host {

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine commandLine;
  for (int at = 1; at < argc; ++at) {
    const char* word = argv[at];
    if (std::strcmp(word, "--version") == 0) {
      commandLine.action = ProgramAction::kShowVersion;
      return commandLine;
    }
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
        std::strcmp(word, "/?") == 0) {
      commandLine.action = ProgramAction::kShowHelp;
      return commandLine;
    }
  }
  return commandLine;
}

const char* versionText() { return "Varnolt " VARNOLT_VERSION "\n"; }

// Kept within 80 columns, as a console window shows it.
const char* helpText() {
  return R"(Usage: Varnolt
       Varnolt --version | --help

Serves the SOAP operation "print" (namespace urn:Varnolt) over HTTP and hands
each receipt to the receipt-printer driver of its COM port.

Reads, once at start, Varnolt.exe.config in the current directory: the port
to listen on and, for each printer, its COM port, the driver's working
directory, password and reply time-out.
Writes, for each call, SR_DATI.NNN (the receipt) and SR_START.NNN (the
password) in that printer's working directory, and reads the driver's reply
from SR_OUT.NNN or SR_ERR.NNN there (NNN: the COM port, three digits at least).
Writes RECV.log, SENT.log and TEST.log (every request, reply and trace) in the
current directory, and its progress lines on standard output and standard
error.

Ends with status 1 when the configuration, a working directory or the port
cannot be used, and with status 0 after an orderly stop.

  --version  shows the version and ends
  --help     shows this text and ends
)";
}

}  // namespace host
