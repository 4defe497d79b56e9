#include "host/command_line.h"

#include <cstring>

#include "config/config_loader.h"

namespace host {
namespace {

// The options that take a value, "--option VALUE" or "--option=VALUE".
struct ValueOption {
  const char* name;
  std::string CommandLine::*field;
  const char* value;  // what the value is, for the message when it is missing
};

const ValueOption kValueOptions[] = {
    {"--config", &CommandLine::configFile,
     "the path of the configuration file"},
    {"--data-folder", &CommandLine::dataFolder, "the path of a folder"},
    {"--service-account", &CommandLine::serviceAccount, "an account"},
    {"--ca-folder", &CommandLine::caFolder, "the path of a folder"},
    {"--trust-ca", &CommandLine::trustedCa, "the path of a certificate"},
};

bool asksForHelp(const char* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
         std::strcmp(word, "/?") == 0;
}

// The option that `word` is, with "=VALUE" or without; null for any other
// word, one that only begins like an option (--configure) included.
const ValueOption* findValueOption(const char* word, const char** inlineValue) {
  for (const ValueOption& option : kValueOptions) {
    size_t length = std::strlen(option.name);
    if (std::strncmp(word, option.name, length) != 0) continue;
    if (word[length] == '=') {
      *inlineValue = word + length + 1;
      return &option;
    }
    if (word[length] == '\0') {
      *inlineValue = nullptr;
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error) {
  CommandLine commandLine;
  commandLine.configFile = config::kConfigFileName;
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
    if (std::strcmp(word, "--set-up-service") == 0) {
      commandLine.action = ProgramAction::kSetUpService;
      continue;
    }
    if (std::strcmp(word, "--make-certificate") == 0) {
      commandLine.action = ProgramAction::kMakeCertificate;
      continue;
    }
    if (std::strcmp(word, "--service") == 0) {
      commandLine.asService = true;
      continue;
    }
    const char* value = nullptr;
    const ValueOption* option = findValueOption(word, &value);
    if (option == nullptr) {
      if (word[0] != '-' && word[0] != '\0') commandLine.names.push_back(word);
      continue;
    }
    if (value == nullptr) value = at + 1 < argc ? argv[++at] : "";
    if (*value == '\0') {
      *error =
          std::string("Option ") + option->name + " needs " + option->value;
      return std::nullopt;
    }
    commandLine.*(option->field) = value;
  }
  return commandLine;
}

const char* versionText() { return "Varnolt " VARNOLT_VERSION "\n"; }

// Kept within 80 columns, as a console window shows it.
const char* helpText() {
  return R"(Usage: Varnolt [--config PATH] [--data-folder DIR]
       Varnolt --make-certificate [--data-folder DIR] [--ca-folder DIR]
               [NAME...]
       Varnolt --version | --help

Serves the SOAP operation "print" (namespace urn:Varnolt) over HTTP and hands
each receipt to the receipt-printer driver of its COM port.

Reads, once at start, Varnolt.exe.config in its data folder (the current
directory unless --data-folder names another), or the file that --config
names: the port to listen on and, for each printer, its COM port, the
driver's working directory, password and reply time-out.
Writes, for each call, SR_DATI.NNN (the receipt) and SR_START.NNN (the
password) in that printer's working directory, and reads the driver's reply
from SR_OUT.NNN or SR_ERR.NNN there (NNN: the COM port, three digits at least).
Writes RECV.log, SENT.log and TEST.log (every request, reply and trace) in the
data folder, and its progress lines on standard output and standard error.
Keeps the idempotency keys of print calls that send one, with their results,
in Varnolt.keys in the data folder.

Ends with status 1 when the configuration, a working directory or the port
cannot be used, and with status 0 after an orderly stop.

  --config PATH      reads the configuration from PATH
  --data-folder DIR  serves from DIR instead of the current directory
  --make-certificate makes, in place of serving, a certificate and key for
                     HTTPS (till.pem, till.key) in the data folder (on
                     Windows the service's unless --data-folder is given), for
                     localhost, 127.0.0.1, ::1 and each NAME (the till's
                     host names and addresses), signed by the shop's
                     authority (shop-ca.pem, shop-ca.key) in the folder
                     that --ca-folder names (the data folder unless given),
                     made there on the first run and reused on later ones;
                     then shows the configuration lines and how to trust
                     the authority
  --version          shows the version and ends
  --help             shows this text and ends
)";
}

}  // namespace host
