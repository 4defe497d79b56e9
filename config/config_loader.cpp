#include "config/config_loader.h"

#include <stdexcept>
#include <string>

#include "config/xml_reader.h"
#include "platform/console_line.h"

namespace config {
namespace {

void storeInstance(const instances::DriverInstance& instance,
                   int32_t serverPort, instances::InstanceTable& table) {
  if (table.find(instance.comPort) == nullptr &&
      table.count() == kMaxInstances) {
    throw std::runtime_error("Too many driver instances: at most " +
                             std::to_string(kMaxInstances) +
                             " COM ports can be configured");
  }
  table.store(instance);
  platform::writeConsoleLine(
      "ComPort: " + std::to_string(instance.comPort) +
      ", ServerPort: " + std::to_string(serverPort) +
      ", Vesk1WaitTimeout: " + std::to_string(instance.waitTimeout.load()) +
      ", WorkingDir: " + instance.workingDir);
}

// A certificate is of no use without its key, nor a key without its
// certificate: the name of the half that is missing, or null when both or
// neither are set.
const char* missingTlsHalf(const TlsSettings& tls, const char* certificateName,
                           const char* keyName) {
  if (tls.certificateFile && !tls.keyFile) return keyName;
  if (tls.keyFile && !tls.certificateFile) return certificateName;
  return nullptr;
}

void loadAppSettings(const TiXmlElement& appSettings, int32_t& serverPort,
                     instances::InstanceTable& table, TlsSettings& tls,
                     AccessSettings& access) {
  std::string password;
  int32_t waitTimeout = 60000;
  int32_t comPort = 1;
  std::string workingDir = "C:\\ProgramData\\ZIVAZAR1";
  forEachChildElement(appSettings, [&](const TiXmlElement& setting) {
    std::string key = requiredAttribute(setting, "key");
    if (key == "serverPort") {
      serverPort = toInteger(requiredAttribute(setting, "value"));
    } else if (key == "vesk1Password") {
      password = requiredAttribute(setting, "value");
    } else if (key == "vesk1WaitTimeout") {
      waitTimeout = toInteger(requiredAttribute(setting, "value"));
    } else if (key == "comPort") {
      comPort = toInteger(requiredAttribute(setting, "value"));
    } else if (key == "workingDir") {
      workingDir = requiredAttribute(setting, "value");
    } else if (key == "serverCertificate") {
      tls.certificateFile = requiredAttribute(setting, "value");
    } else if (key == "serverKey") {
      tls.keyFile = requiredAttribute(setting, "value");
    } else if (key == "allowedOrigins") {
      access.allowedOrigins =
          toAllowedOrigins(requiredAttribute(setting, "value"), key.c_str());
    } else if (key == "serverAddress") {
      access.serverAddress =
          toServerAddress(requiredAttribute(setting, "value"), key.c_str());
    }
  });
  if (const char* key = missingTlsHalf(tls, "serverCertificate", "serverKey")) {
    failReading(std::string("Key '") + key + "' does not exist", __FILE__,
                __LINE__);
  }
  storeInstance({comPort, workingDir, password, waitTimeout}, serverPort,
                table);
}

void loadVarnolt(const TiXmlElement& varnolt, int32_t& serverPort,
                 instances::InstanceTable& table, TlsSettings& tls,
                 AccessSettings& access) {
  const TiXmlElement& port = requiredChild(varnolt, "ServerPort", "Varnolt");
  serverPort = toInteger(requiredAttribute(port, "value"));
  if (const TiXmlElement* certificate =
          varnolt.FirstChildElement("ServerCertificate")) {
    tls.certificateFile = requiredAttribute(*certificate, "value");
  }
  if (const TiXmlElement* key = varnolt.FirstChildElement("ServerKey")) {
    tls.keyFile = requiredAttribute(*key, "value");
  }
  if (const char* element =
          missingTlsHalf(tls, "ServerCertificate", "ServerKey")) {
    requiredChild(varnolt, element, "Varnolt");
  }
  if (const TiXmlElement* origins =
          varnolt.FirstChildElement("AllowedOrigins")) {
    access.allowedOrigins = toAllowedOrigins(
        requiredAttribute(*origins, "value"), "AllowedOrigins");
  }
  if (const TiXmlElement* address =
          varnolt.FirstChildElement("ServerAddress")) {
    access.serverAddress =
        toServerAddress(requiredAttribute(*address, "value"), "ServerAddress");
  }
  const TiXmlElement& configs =
      requiredChild(varnolt, "Vesk1Configs", "Varnolt");
  forEachChildElement(configs, [&](const TiXmlElement& config) {
    std::string password = requiredAttribute(config, "vesk1Password");
    int32_t waitTimeout =
        toInteger(requiredAttribute(config, "vesk1WaitTimeout"));
    int32_t comPort = toInteger(requiredAttribute(config, "comPort"));
    std::string workingDir = requiredAttribute(config, "workingDir");
    storeInstance({comPort, workingDir, password, waitTimeout}, serverPort,
                  table);
  });
}

}  // namespace

void loadConfiguration(const std::string& fileName, int32_t& serverPort,
                       instances::InstanceTable& table, TlsSettings& tls,
                       AccessSettings& access) {
  TiXmlDocument document;
  loadDocument(document, fileName.c_str());
  const TiXmlElement& configuration =
      requiredChild(document, "configuration", fileName);
  const TiXmlElement* appSettings =
      configuration.FirstChildElement("appSettings");
  const TiXmlElement* varnolt = configuration.FirstChildElement("Varnolt");
  if (appSettings != nullptr) {
    loadAppSettings(*appSettings, serverPort, table, tls, access);
  } else if (varnolt != nullptr) {
    loadVarnolt(*varnolt, serverPort, table, tls, access);
  } else {
    throw std::runtime_error("No \"appSettings\" nor \"Varnolt\" element!");
  }
}

}  // namespace config
