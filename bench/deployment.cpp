#include "bench/deployment.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "bench/cpu_split.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/test_certificates.h"

namespace bench {
namespace {

using testing_support::ChildProcess;
using testing_support::Stream;

constexpr char kNpmSoapPackage[] = NPM_MODULES_DIR "/soap/package.json";

// Long enough never to end a wait of the stalled printer during a run.
constexpr int kStalledWaitTimeoutMs = -1;
constexpr int kLoadedWaitTimeoutMs = 10000;

std::string makeDirectory(const std::string& path) {
  if (!std::filesystem::create_directory(path)) {
    throw std::runtime_error("cannot make " + path);
  }
  return path;
}

ServerPrograms& programsInUse() {
  static ServerPrograms programs = builtPrograms();
  return programs;
}

}  // namespace

const char kDriverPassword[] = "secret";

std::string npmEchoMissing() {
  if (std::string(NODE_PROGRAM).empty()) {
    return "node was not found when the benchmark was configured";
  }
  if (!std::filesystem::exists(kNpmSoapPackage)) {
    return std::string("the npm package soap is not installed (") +
           kNpmSoapPackage + "; scripts/install-npm-clients.sh installs it)";
  }
  return "";
}

std::string npmSoapVersion() {
  std::ifstream file(kNpmSoapPackage);
  std::string text((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  std::smatch found;
  if (!std::regex_search(text, found,
                         std::regex(R"re("version"\s*:\s*"([^"]+)")re"))) {
    return "";
  }
  return found[1];
}

ServerPrograms builtPrograms() {
  return {testing_support::serviceCommand(), VARNOLT_ECHO_BINARY};
}

void useServerPrograms(const ServerPrograms& programs) {
  programsInUse() = programs;
}

const ServerPrograms& serverPrograms() { return programsInUse(); }

Deployment::Deployment(const Storage& storage) : root_(storage.parent) {}

Deployment::~Deployment() = default;

// One simulator plays the driver of every loaded printer, a thread per
// printer, as the demo runs it.
void Deployment::addPrinters(int count) {
  std::vector<std::string> arguments;
  for (int index = 0; index < count; ++index) {
    int comPort = static_cast<int>(printers_.size()) + 1;
    printers_.push_back(comPort);
    printerDirs_.push_back(
        makeDirectory(root_.file("com" + std::to_string(comPort))));
    for (const std::string& argument :
         testing_support::simulatorLink(printerDirs_.back(), comPort)) {
      arguments.push_back(argument);
    }
  }
  if (arguments.empty()) return;
  simulators_.push_back(testing_support::startDriverSimulator(arguments));
  if (!simulators_.back()) {
    throw std::runtime_error("the driver simulator did not start");
  }
  moveToServerCpus(simulators_.back()->pid());
}

void Deployment::startServer(const std::vector<std::string>& command,
                             const std::vector<std::string>& arguments,
                             const std::string& directory,
                             const std::string& readyText) {
  server_ = testing_support::startCommand(command, arguments, directory);
  if (!server_->waitFor(Stream::kErr, readyText)) {
    throw std::runtime_error(command.back() + " did not start listening: " +
                             server_->output(Stream::kErr));
  }
  moveToServerCpus(server_->pid());
}

std::unique_ptr<Deployment> Deployment::service(
    const Storage& storage, int printers, int stalledPrinters, bool tls,
    testing_support::KeyAlgorithm key) {
  std::unique_ptr<Deployment> deployment(new Deployment(storage));
  deployment->addPrinters(printers);
  deployment->port_ = testing_support::freePort();
  std::vector<testing_support::LinkConfig> links;
  for (size_t index = 0; index < deployment->printers_.size(); ++index) {
    links.push_back({deployment->printers_[index],
                     deployment->printerDirs_[index], kDriverPassword,
                     kLoadedWaitTimeoutMs});
  }
  for (int stalled = 0; stalled < stalledPrinters; ++stalled) {
    int comPort = printers + 1 + stalled;
    links.push_back({comPort,
                     makeDirectory(deployment->root_.file(
                         "stalled" + std::to_string(comPort))),
                     kDriverPassword, kStalledWaitTimeoutMs});
  }
  std::string directory = makeDirectory(deployment->root_.file("service"));
  std::string listenerSettings;
  if (tls) {
    testing_support::TestCertificates certificates =
        testing_support::makeTestCertificates(deployment->root_, key);
    deployment->authority_ = certificates.authority;
    listenerSettings = testing_support::tlsSettings(certificates);
  }
  testing_support::writeFile(directory + "/Varnolt.exe.config",
                             testing_support::multiInstanceConfig(
                                 deployment->port_, links, listenerSettings));
  deployment->startServer(serverPrograms().service, {}, directory);
  return deployment;
}

std::unique_ptr<Deployment> Deployment::echo(const Storage& storage) {
  std::unique_ptr<Deployment> deployment(new Deployment(storage));
  deployment->port_ = testing_support::freePort();
  deployment->startServer({serverPrograms().echo},
                          {std::to_string(deployment->port_)},
                          deployment->root_.path());
  return deployment;
}

std::unique_ptr<Deployment> Deployment::threadedBareEngine(
    const Storage& storage) {
  std::unique_ptr<Deployment> deployment(new Deployment(storage));
  deployment->port_ = testing_support::freePort();
  deployment->startServer({VARNOLT_BARE_ENGINE_BINARY},
                          {std::to_string(deployment->port_), "--threads"},
                          deployment->root_.path());
  return deployment;
}

std::unique_ptr<Deployment> Deployment::npmEcho(const Storage& storage) {
  std::unique_ptr<Deployment> deployment(new Deployment(storage));
  deployment->port_ = testing_support::freePort();
  deployment->startServer({NODE_PROGRAM},
                          {NPM_ECHO_SCRIPT, NPM_MODULES_DIR, VARNOLT_WSDL,
                           std::to_string(deployment->port_)},
                          deployment->root_.path(), "Listening on");
  return deployment;
}

std::unique_ptr<Deployment> Deployment::simulatorsOnly(const Storage& storage,
                                                       int printers) {
  std::unique_ptr<Deployment> deployment(new Deployment(storage));
  deployment->addPrinters(printers);
  return deployment;
}

int Deployment::serverPid() const { return server_ ? server_->pid() : 0; }

std::vector<int> Deployment::simulatorPids() const {
  std::vector<int> pids;
  for (const auto& simulator : simulators_) pids.push_back(simulator->pid());
  return pids;
}

std::string Deployment::failure() const {
  auto ended = [](ChildProcess& process, const std::string& name) {
    int status = process.waitExit(std::chrono::milliseconds(0));
    if (status == -1) return std::string();
    std::string errors = process.output(Stream::kErr);
    constexpr size_t kTail = 400;
    if (errors.size() > kTail)
      errors = "..." + errors.substr(errors.size() - kTail);
    return name + " ended with status " + std::to_string(status) + ": " +
           errors;
  };
  if (server_) {
    std::string text = ended(*server_, "the server");
    if (!text.empty()) return text;
  }
  for (const auto& simulator : simulators_) {
    std::string text = ended(*simulator, "the driver simulator");
    if (!text.empty()) return text;
  }
  return "";
}

int Deployment::firstStalledPrinter() const {
  return static_cast<int>(printers_.size()) + 1;
}

}  // namespace bench
