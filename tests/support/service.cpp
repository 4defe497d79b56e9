#include "tests/support/service.h"

#include <regex>

#include "tests/support/service_system.h"

namespace testing_support {

const std::vector<std::string>& serviceCommand() {
  static const std::vector<std::string> command{VARNOLT_SERVICE_COMMAND};
  return command;
}

std::string multiInstanceConfig(int serverPort,
                                const std::vector<LinkConfig>& links,
                                const std::string& listenerSettings) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration>\n"
      "  <Varnolt>\n    <ServerPort value=\"" +
      std::to_string(serverPort) + "\"/>\n" + listenerSettings +
      "    <Vesk1Configs>\n";
  for (const LinkConfig& link : links) {
    xml += "      <Config vesk1Password=\"" + link.password +
           "\" vesk1WaitTimeout=\"" + std::to_string(link.waitTimeout) +
           "\" comPort=\"" + std::to_string(link.comPort) + "\" workingDir=\"" +
           servicePath(link.workingDir) + "\"/>\n";
  }
  return xml + "    </Vesk1Configs>\n  </Varnolt>\n</configuration>\n";
}

void writeConfig(const TempDir& dir, const std::string& xml) {
  writeFile(dir.file("Varnolt.exe.config"), xml);
}

std::unique_ptr<ChildProcess> startService(
    const TempDir& dir, const std::vector<std::string>& arguments) {
  return startCommand(serviceCommand(), arguments, dir.path());
}

std::unique_ptr<ChildProcess> startServiceFromShell(const TempDir& dir,
                                                    const std::string& script) {
  std::vector<std::string> arguments{"-c", script};
  for (const std::string& word : serviceCommand()) arguments.push_back(word);
  return std::make_unique<ChildProcess>("/bin/sh", arguments, dir.path());
}

std::unique_ptr<ChildProcess> startListeningService(const TempDir& dir) {
  auto service = startService(dir);
  if (!service->waitFor(Stream::kErr, "Socket connection successful")) {
    return nullptr;
  }
  return service;
}

int listeningPort(ChildProcess& service) {
  if (!service.waitFor(Stream::kOut, ", allowed origins: ")) return -1;
  std::smatch port;
  std::string out = service.output(Stream::kOut);
  if (!std::regex_search(out, port, std::regex(R"(Listening on \S+:(\d+) )"))) {
    return -1;
  }
  return std::stoi(port[1]);
}

}  // namespace testing_support
