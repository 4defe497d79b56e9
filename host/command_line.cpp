#include "host/command_line.h"

#include <cstring>

#include "config/config_loader.h"

namespace host {
namespace {

constexpr char kConfigOption[] = "--config";

bool asksForHelp(const char* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
         std::strcmp(word, "/?") == 0;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error) {
  CommandLine commandLine{ProgramAction::kServe, config::kConfigFileName};
  const size_t optionLength = std::strlen(kConfigOption);
  for (int at = 1; at < argc; ++at) {
    const char* word = argv[at];
    if (std::strcmp(word, "--version") == 0) {
      commandLine.action = ProgramAction::kShowVersion;
      return commandLine;
    }
    if (asksForHelp(word)) {
      commandLine.action = ProgramAction::kShowHelp;
      return commandLine;
    }
    if (std::strncmp(word, kConfigOption, optionLength) != 0) continue;
    const char* rest = word + optionLength;
    const char* path = nullptr;
    if (*rest == '=') {
      path = rest + 1;
    } else if (*rest == '\0') {
      path = at + 1 < argc ? argv[++at] : "";
    } else {
      // Another word that only begins like the option, such as --configure.
      continue;
    }
    if (*path == '\0') {
      *error = std::string("Option ") + kConfigOption +
               " needs the path of the configuration file";
      return std::nullopt;
    }
    commandLine.configFile = path;
  }
  return commandLine;
}

const char* versionText() { return "Varnolt " VARNOLT_VERSION "\n"; }

// Kept within 80 columns, as a console window shows it.
const char* helpText() {
  return R"(Usage: Varnolt [--config PATH]
       Varnolt --version | --help

Serves the SOAP operation "print" (namespace urn:Varnolt) over HTTP and hands
each receipt to the receipt-printer driver of its COM port.

Reads, once at start, Varnolt.exe.config in the current directory, or the file
that --config names: the port to listen on and, for each printer, its COM
port, the driver's working directory, password and reply time-out.
Writes, for each call, SR_DATI.NNN (the receipt) and SR_START.NNN (the
password) in that printer's working directory, and reads the driver's reply
from SR_OUT.NNN or SR_ERR.NNN there (NNN: the COM port, three digits at least).
Writes RECV.log, SENT.log and TEST.log (every request, reply and trace) in the
current directory, and its progress lines on standard output and standard
error.

Ends with status 1 when the configuration, a working directory or the port
cannot be used, and with status 0 after an orderly stop.

  --config PATH  reads the configuration from PATH
  --version      shows the version and ends
  --help         shows this text and ends
)";
}

}  // namespace host
