#include "tools/driver_simulator/simulator_options.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "tools/driver_simulator/escapes.h"

namespace simulator {

const char kUsage[] =
    "usage: driver_simulator --link DIR:PORT [--link DIR:PORT ...] [options]\n"
    "Plays the printer driver of each COM port PORT in working directory DIR.\n"
    "  --output TEXT        the output reply holds TEXT (default: OK, the\n"
    "                       receipt's running number, a line end, the "
    "receipt)\n"
    "  --error TEXT         answer with an error reply holding TEXT\n"
    "  --not-ready-for MS   answer \"E096:\" first, the reply MS ms later\n"
    "  --delay MS           wait MS ms before answering\n"
    "  --first-delay MS     wait MS ms before the first answer instead\n"
    "  --write-slowly MS    create an error reply file first, write its text\n"
    "                       MS ms later\n"
    "  --silent             never answer\n"
    "  --journal FILE       append every receipt received to FILE\n"
    "TEXT escapes: \\n line end (CR LF), \\r, \\\\, \\xHH any byte.\n";

namespace {

int32_t parseNumber(const std::string& option, const std::string& value,
                    long lowest) {
  std::size_t used = 0;
  long number = 0;
  try {
    number = std::stol(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != value.size() || number < lowest ||
      number > std::numeric_limits<int32_t>::max()) {
    throw std::invalid_argument(option + " needs a number, not \"" + value +
                                "\"");
  }
  return static_cast<int32_t>(number);
}

LinkOption parseLink(const std::string& value) {
  // The port follows the last colon, so a directory may hold colons.
  std::size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw std::invalid_argument("--link needs DIR:PORT, not \"" + value + "\"");
  }
  return {value.substr(0, colon),
          parseNumber("--link", value.substr(colon + 1),
                      std::numeric_limits<int32_t>::min())};
}

bool takesValue(const std::string& option) {
  for (const char* known :
       {"--link", "--output", "--error", "--not-ready-for", "--delay",
        "--first-delay", "--write-slowly", "--journal"}) {
    if (option == known) return true;
  }
  return false;
}

}  // namespace

SimulatorOptions parseOptions(const std::vector<std::string>& arguments) {
  SimulatorOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--silent") {
      options.silent = true;
      continue;
    }
    if (!takesValue(option)) {
      throw std::invalid_argument("unknown option " + option);
    }
    if (i + 1 == arguments.size()) {
      throw std::invalid_argument(option + " needs a value");
    }
    const std::string& value = arguments[++i];
    if (option == "--link") {
      options.links.push_back(parseLink(value));
    } else if (option == "--output") {
      options.outputText = decodeEscapes(value);
    } else if (option == "--error") {
      options.errorText = decodeEscapes(value);
    } else if (option == "--not-ready-for") {
      options.notReadyMs = parseNumber(option, value, 0);
    } else if (option == "--delay") {
      options.delayMs = parseNumber(option, value, 0);
    } else if (option == "--first-delay") {
      options.firstDelayMs = parseNumber(option, value, 0);
    } else if (option == "--write-slowly") {
      options.writeSlowlyMs = parseNumber(option, value, 0);
    } else {
      options.journalPath = value;
    }
  }
  if (options.links.empty()) throw std::invalid_argument("no --link given");
  return options;
}

}  // namespace simulator
