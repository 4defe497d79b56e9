// The driver simulator: plays the printer driver for one or more working
// directories and COM ports, so the service can be run and tested without
// printers. It runs until it is killed.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/driver_simulator/driver_link.h"
#include "tools/driver_simulator/journal.h"
#include "tools/driver_simulator/simulator_options.h"

namespace {

[[noreturn]] void fail(const std::string& message, int status) {
  std::fprintf(stderr, "driver_simulator: %s\n", message.c_str());
  std::fflush(stdout);
  // Other links may still be in their waits; nothing is left to clean up.
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(simulator::kUsage, stdout);
    return 0;
  }
  simulator::SimulatorOptions options;
  try {
    options = simulator::parseOptions(arguments);
  } catch (const std::invalid_argument& mistake) {
    std::fprintf(stderr, "driver_simulator: %s\n%s", mistake.what(),
                 simulator::kUsage);
    return 2;
  }

  simulator::Journal journal;
  if (!options.journalPath.empty() && !journal.open(options.journalPath)) {
    fail("cannot open the journal " + options.journalPath, 1);
  }
  std::vector<std::unique_ptr<simulator::DriverLink>> links;
  for (const simulator::LinkOption& option : options.links) {
    links.push_back(
        std::make_unique<simulator::DriverLink>(option, options, journal));
    std::string failure;
    if (!links.back()->open(&failure)) fail(failure, 1);
  }
  // From here on every change in the directories is seen.
  std::printf("Driver simulator ready, %zu link(s)\n", links.size());
  std::fflush(stdout);

  std::vector<std::thread> threads;
  for (auto& link : links) {
    threads.emplace_back([&link] { fail(link->serve(), 1); });
  }
  for (std::thread& thread : threads) thread.join();
  return 0;
}
