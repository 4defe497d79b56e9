#include "host/command_line.h"

#include <cstring>

#include "config/config_loader.h"

namespace host {
namespace {

constexpr char kConfigOption[] = "--config";

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv,
                                            std::string* error) {
  CommandLine line{config::kConfigFileName};
  const size_t optionLength = std::strlen(kConfigOption);
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strncmp(word, kConfigOption, optionLength) != 0) continue;
    const char* rest = word + optionLength;
    const char* path = nullptr;
    if (*rest == '=') {
      path = rest + 1;
    } else if (*rest == '\0') {
      path = i + 1 < argc ? argv[++i] : "";
    } else {
      // Another option that only begins like this one, such as --configure.
      continue;
    }
    if (*path == '\0') {
      *error = std::string("Option ") + kConfigOption +
               " needs the path of the configuration file";
      return std::nullopt;
    }
    line.configFile = path;
  }
  return line;
}

}  // namespace host
