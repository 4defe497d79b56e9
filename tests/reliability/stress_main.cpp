// The stress command: abusive clients against the real service and driver
// simulator, with what the service costs meanwhile. It runs these in turn,
// each against a service of its own, and prints the figures:
//   1. 1000 connections held open in silence, from several addresses
//      under the cap per address, while other clients are served; the
//      service closes each silent one after the request time of 10 s,
//      sending nothing;
//   2. clients that send half a request and vanish, and clients that vanish
//      before their reply;
//   3. a 100 MB body skipped by the binding, and a 100 MB receipt echoed
//      whole by the driver;
//   4. a flood of calls on a printer whose driver never answers while
//      another printer is served.
// It stops by itself after about two minutes and exits with 0 only when
// every expectation held.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process_limits.h"
#include "tests/reliability/vanishing_client.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kAccepted[] = " accepts socket ";
constexpr int kServedCalls = 200;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (holds) return;
  ++failures;
  std::printf("  FAILED: %s\n", what.c_str());
}

// What /proc tells of a process: its threads, resident and peak resident
// memory and open descriptors.
struct ProcessFigures {
  long threads = 0;
  long residentKb = 0;
  long peakResidentKb = 0;
  long descriptors = 0;
};

ProcessFigures figuresOf(pid_t pid) {
  ProcessFigures figures;
  std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    long value = 0;
    fields >> name >> value;
    if (name == "Threads:") figures.threads = value;
    if (name == "VmRSS:") figures.residentKb = value;
    if (name == "VmHWM:") figures.peakResidentKb = value;
  }
  std::error_code ignored;
  for (auto entry = std::filesystem::directory_iterator(proc + "/fd", ignored);
       entry != std::filesystem::directory_iterator(); ++entry) {
    ++figures.descriptors;
  }
  return figures;
}

std::string describe(const ProcessFigures& figures) {
  char text[160];
  std::snprintf(text, sizeof text,
                "%ld threads, %.1f MB resident (peak %.1f MB), %ld descriptors",
                figures.threads, figures.residentKb / 1024.0,
                figures.peakResidentKb / 1024.0, figures.descriptors);
  return text;
}

// The service with printers in subdirectories of a temporary directory,
// each played by a driver simulator of its own.
class Rig final {
 public:
  struct Printer {
    int comPort;
    int waitTimeout;
    std::vector<std::string> simulatorOptions;
  };

  // `listenerSettings` follow the port in the configuration.
  explicit Rig(const std::vector<Printer>& printers,
               const std::string& listenerSettings = "")
      : port_(freePort()) {
    std::vector<LinkConfig> links;
    for (const Printer& printer : printers) {
      std::string workingDir =
          dir_.file("com" + std::to_string(printer.comPort));
      std::filesystem::create_directory(workingDir);
      links.push_back(
          {printer.comPort, workingDir, "secret", printer.waitTimeout});
      std::vector<std::string> arguments =
          simulatorLink(workingDir, printer.comPort);
      arguments.insert(arguments.end(), printer.simulatorOptions.begin(),
                       printer.simulatorOptions.end());
      simulators_.push_back(startDriverSimulator(arguments));
      expect(simulators_.back() != nullptr, "a driver simulator starts");
    }
    writeConfig(dir_, multiInstanceConfig(port_, links, listenerSettings));
    service_ = startListeningService(dir_);
    expect(service_ != nullptr, "the service starts");
  }

  bool ready() const {
    return service_ != nullptr &&
           std::find(simulators_.begin(), simulators_.end(), nullptr) ==
               simulators_.end();
  }
  int port() const { return port_; }
  ChildProcess& service() { return *service_; }
  bool running() {
    return service_->waitExit(std::chrono::milliseconds(0)) == -1;
  }

  std::string print(const std::string& ticket, int printer) {
    return resultOf(roundTrip(port_, httpPost(printEnvelope(ticket, printer))));
  }

  // `count` calls on `printer`, whose driver echoes them; prints how long
  // they took and checks their replies.
  void serveCalls(int count, int printer, int firstNumber) {
    std::vector<double> took;
    int wrong = 0;
    for (int call = 0; call < count; ++call) {
      std::string ticket = "call " + std::to_string(call);
      auto start = Clock::now();
      std::string result = print(ticket, printer);
      took.push_back(secondsSince(start) * 1000);
      wrong +=
          result != "OK " + std::to_string(firstNumber + call) + "\\n" + ticket;
    }
    std::sort(took.begin(), took.end());
    std::printf(
        "  %d calls on printer %d meanwhile: %d with a wrong reply; median "
        "%.1f ms, slowest %.1f ms\n",
        count, printer, wrong, took[took.size() / 2], took.back());
    expect(wrong == 0, "every call gets its own echo");
  }

 private:
  TempDir dir_;
  int port_;
  std::vector<std::unique_ptr<ChildProcess>> simulators_;
  std::unique_ptr<ChildProcess> service_;
};

void silentConnections() {
  constexpr int kSilent = 1000;
  std::printf("1. %d silent connections\n", kSilent);
  Rig rig({{1, 10000, {}}});
  if (!rig.ready()) return;
  ProcessFigures idle = figuresOf(rig.service().pid());
  std::printf("  idle service: %s\n", describe(idle).c_str());

  auto start = Clock::now();
  std::vector<std::unique_ptr<Connection>> silent;
  std::vector<Clock::time_point> opened;
  for (int i = 0; i < kSilent; ++i) {
    // Reads wait past the service's 10 s; at most 200 from one address.
    silent.push_back(
        std::make_unique<Connection>(rig.port(), 120, clientAddress(i / 200)));
    opened.push_back(Clock::now());
  }
  bool accepted = rig.service().waitForCount(Stream::kErr, kAccepted, kSilent,
                                             std::chrono::seconds(60));
  expect(accepted, "every silent connection is accepted");
  std::printf("  all accepted in %.2f s; service: %s\n", secondsSince(start),
              describe(figuresOf(rig.service().pid())).c_str());
  rig.serveCalls(kServedCalls, 1, 1);

  // The service closes them in the order it accepted them, so waiting for
  // each in turn sees each close as it happens.
  double earliest = 1e9;
  double latest = 0;
  int closedSilently = 0;
  for (int i = 0; i < kSilent; ++i) {
    bool closed = silent[i]->closedByPeer();
    double after =
        std::chrono::duration<double>(Clock::now() - opened[i]).count();
    if (!closed) continue;
    ++closedSilently;
    earliest = std::min(earliest, after);
    latest = std::max(latest, after);
  }
  std::printf(
      "  %d of %d closed by the service with nothing sent, %.1f to %.1f s "
      "after they connected\n",
      closedSilently, kSilent, earliest, latest);
  expect(closedSilently == kSilent,
         "each silent connection is closed silently");
  expect(earliest >= 9 && latest < 25, "they are closed after about 10 s");
  silent.clear();
  // Connection threads end once their connection is closed.
  std::printf("  afterwards: %s\n",
              describe(figuresOf(rig.service().pid())).c_str());
  expect(rig.running(), "the service still runs");
}

void vanishingClients() {
  constexpr int kEach = 200;
  std::printf("2. clients that vanish, %d of each kind\n", kEach);
  // Printer 2's replies are large and come late, so its clients are gone
  // before their reply is sent.
  Rig rig({{1, 10000, {}},
           {2, 10000, {"--delay", "5", "--output", std::string(100000, 'r')}}});
  if (!rig.ready()) return;
  const std::string request = httpPost(printEnvelope("gone", 2));
  for (const Vanishing& how : kVanishings) {
    auto start = Clock::now();
    int failed = 0;
    for (int i = 0; i < kEach; ++i) failed += !vanish(rig.port(), request, how);
    std::printf("  %s: %.2f s to send them\n", how.what, secondsSince(start));
    expect(failed == 0, "every vanishing client sends its bytes");
  }
  // Calls on printer 2 take turns, so this one comes after every abandoned
  // exchange and its reply into the void.
  auto start = Clock::now();
  std::string result = rig.print("after", 2);
  std::printf("  the next call on their printer answered after %.1f s\n",
              secondsSince(start));
  expect(result == std::string(100000, 'r'), "the next call gets its reply");
  rig.serveCalls(kServedCalls, 1, 1);
  std::printf("  service: %s\n",
              describe(figuresOf(rig.service().pid())).c_str());
  expect(rig.running(), "the service still runs");
}

// 100 MB may take longer than the default request time to arrive in a
// sanitizer build.
const char kTimeForHugeRequests[] = "<RequestTimeout value=\"600000\"/>";

void hundredMegabytes() {
  constexpr std::size_t kSize = 100u << 20;
  std::printf("3. 100 MB requests\n");
  {
    Rig rig({{1, 60000, {}}}, kTimeForHugeRequests);
    if (!rig.ready()) return;
    std::string envelope = printEnvelope("small", 1);
    envelope.insert(envelope.find("<ticket>"),
                    "<padding>" + std::string(kSize, 'x') + "</padding>");
    auto start = Clock::now();
    std::string result = resultOf(roundTrip(rig.port(), httpPost(envelope)));
    std::printf(
        "  100 MB body in an element the binding skips: %.1f s; "
        "service: %s\n",
        secondsSince(start), describe(figuresOf(rig.service().pid())).c_str());
    expect(result == "OK 1\\nsmall", "the skipped body's call is served");
  }
  {
    Rig rig({{1, 60000, {}}}, kTimeForHugeRequests);
    if (!rig.ready()) return;
    const std::string ticket(kSize, 't');
    auto start = Clock::now();
    // Its reply is slow to come in a sanitizer build.
    Connection call(rig.port(), 600);
    call.send(httpPost(printEnvelope(ticket, 1)));
    std::string result = resultOf(call.receiveAll());
    std::printf("  100 MB receipt, echoed by the driver: %.1f s; service: %s\n",
                secondsSince(start),
                describe(figuresOf(rig.service().pid())).c_str());
    expect(result == "OK 1\\n" + ticket, "the receipt comes back whole");
    expect(rig.running(), "the service still runs");
  }
}

void floodOnASilentDriver() {
  constexpr int kFlood = 500;
  std::printf("4. %d calls on a printer whose driver never answers\n", kFlood);
  Rig rig({{1, 10000, {}}, {2, 60000, {"--silent"}}});
  if (!rig.ready()) return;
  std::vector<std::unique_ptr<Connection>> flood;
  auto start = Clock::now();
  for (int i = 0; i < kFlood; ++i) {
    // At most 200 from one address, under the service's cap per address.
    flood.push_back(
        std::make_unique<Connection>(rig.port(), 30, clientAddress(i / 200)));
    flood.back()->send(httpPost(printEnvelope("flood", 2)));
  }
  bool in = rig.service().waitForCount(Stream::kOut, "print:flood printer:2\n",
                                       kFlood, std::chrono::seconds(60));
  expect(in, "every flood call reaches the print operation");
  std::printf("  all waiting after %.2f s; service: %s\n", secondsSince(start),
              describe(figuresOf(rig.service().pid())).c_str());
  rig.serveCalls(kServedCalls, 1, 1);
  expect(rig.running(), "the service still runs");
}

}  // namespace
}  // namespace testing_support

int main() {
  // This process holds a descriptor for each of its connections.
  int error = 0;
  if (!platform::raiseOpenFileLimit(&error)) {
    std::printf("cannot raise the descriptor limit, error %d\n", error);
    return 1;
  }
  testing_support::silentConnections();
  testing_support::vanishingClients();
  testing_support::hundredMegabytes();
  testing_support::floodOnASilentDriver();
  if (testing_support::failures != 0) {
    std::printf("stress: %d expectation(s) failed\n",
                testing_support::failures);
    return 1;
  }
  std::printf("stress: every expectation held\n");
  return 0;
}
