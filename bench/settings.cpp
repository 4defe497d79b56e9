/*
 * Turns the command line into a Settings value, starting from the defaults in the struct. One pass
 * over the arguments records what was asked for; only after it are the quick counts and the two
 * storages filled in, so the order of different options makes no difference. Bad input ends the
 * parse with std::invalid_argument; nothing here prints or exits.
 */
#include "bench/settings.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace bench {

std::string usage() {
  return "usage: varnolt_bench [--quick] [--only PART]... [--out FILE] "
         "[--disk-dir DIR] [--tmpfs-dir DIR]\n"
         "                     [--service BINARY] [--echo BINARY] "
         "[--server-cpus N]\n"
         "  --quick      tiny counts, only to show that every part still runs\n"
         "  --out        where the markdown report goes (default " BENCH_DIR
         "/results.md)\n"
         "  --disk-dir   parent of the working directories on disk "
         "(default " BENCH_DIR
         ")\n"
         "  --tmpfs-dir  parent of the working directories in memory (default "
         "/dev/shm)\n"
         "  --only PART  run only this part (service, echo, exchange, stall, "
         "tls, keys, silent, startup, npm); may be repeated\n"
         "  --service    the service binary to measure (default this "
         "build's),\n"
         "               to set another build against this one's figures\n"
         "  --echo       the echo server binary to measure (default this "
         "build's)\n"
         "  --server-cpus  how many of the CPUs the servers get, the load "
         "generator\n"
         "               the others (default half; 0 shares them all)\n";
}

namespace {

// std::stoi stops at the first character that is no digit, so `used` is checked against the whole
// length: "4x" gives 4 with one character used and is refused. Text without a number and numbers
// too large for int throw, and end in the same message.
int nonNegative(const std::string& option, const std::string& text) {
  std::size_t used = 0;
  int number = -1;
  try {
    number = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || number < 0) {
    throw std::invalid_argument(option + " needs a number of 0 or more, not " +
                                text);
  }
  return number;
}

}  // namespace

// Names are compared exactly. With `--only tls --only npm`, runs("tls") is true and runs("echo")
// is false.
bool Settings::runs(const std::string& part) const {
  return only.empty() ||
         std::find(only.begin(), only.end(), part) != only.end();
}

Settings parseSettings(int argc, char** argv) {
  Settings settings;
  std::string diskDir = BENCH_DIR;
  std::string tmpfsDir = "/dev/shm";
  settings.outputPath = std::string(BENCH_DIR) + "/results.md";
  for (int index = 1; index < argc; ++index) {
    std::string option = argv[index];
    // Takes the next argument and moves `index` past it, so the loop does not read the value as an
    // option. Call it once for each option that has a value.
    auto value = [&]() -> std::string {
      if (index + 1 >= argc) {
        throw std::invalid_argument(option + " needs a value");
      }
      return argv[++index];
    };
    if (option == "--help") {
      settings.help = true;
    } else if (option == "--quick") {
      settings.quick = true;
    } else if (option == "--out") {
      settings.outputPath = value();
    } else if (option == "--disk-dir") {
      diskDir = value();
    } else if (option == "--tmpfs-dir") {
      tmpfsDir = value();
    } else if (option == "--service") {
      settings.serviceBinary = value();
    } else if (option == "--echo") {
      settings.echoBinary = value();
    } else if (option == "--server-cpus") {
      // A negative count is refused here, so the default of -1, half of the CPUs, cannot be asked
      // for by number.
      settings.serverCpus = nonNegative(option, value());
    } else if (option == "--only") {
      settings.only.push_back(value());
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  // Done after the loop, so these counts hold wherever --quick stood among the options.
  if (settings.quick) {
    settings.printerCounts = {1, 2};
    settings.rounds = 1;
    // A loaded machine, or one running the benchmark under a sanitizer, may
    // end no request within so short a window, so it stays open until one
    // has ended. Waiting for more would hold a round whose requests hang for
    // several reply time-outs.
    settings.limits = {0.02, 0.1, 1, 30};
    settings.silentConnections = 20;
    settings.tlsClients = 2;
    settings.npmClients = {1, 2};
    settings.stalledCalls = 3;
    settings.idleSeconds = 1;
    settings.startupRounds = 3;
  }
  // The order matters: the report reads entry 0 as disk and entry 1 as tmpfs, and the start-up
  // part works under the first.
  settings.storages = {{"disk", diskDir}, {"tmpfs", tmpfsDir}};
  return settings;
}

}  // namespace bench
