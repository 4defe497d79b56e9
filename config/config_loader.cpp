#include "config/config_loader.h"

#include <stdexcept>
#include <string>

#include "config/xml_reader.h"
#include "platform/console_line.h"

namespace config {
namespace {

using instances::DriverInstance;

enum class Presence { kOptional, kRequired };

// One setting of `Target`, as both layouts name it: `key` in appSettings,
// `element` under Varnolt (for a driver link: an attribute of its Config),
// where it is there or not as `underVarnolt` says. `read` converts its value
// text into its field, naming the setting as `name` when the text is wrong.
template <typename Target>
struct Setting {
  const char* key;
  const char* element;
  Presence underVarnolt;
  void (*read)(Target& target, const std::string& text, const char* name);
};

// A stop that waits for ever is no stop, so the grace has no -1 for "no
// limit" as the driver's time-out has.
int32_t toGracePeriod(const std::string& text, const char* settingName) {
  int32_t milliseconds = toInteger(text);
  if (milliseconds < 0) {
    failReading("Could not convert \"" + text + "\" of " + settingName +
                    " to a number of milliseconds",
                __FILE__, __LINE__, ": it must be 0 or more");
  }
  return milliseconds;
}

// In the order the Varnolt layout reads them.
const Setting<ListenerSettings> kListenerSettings[] = {
    {"serverPort", "ServerPort", Presence::kRequired,
     [](ListenerSettings& listener, const std::string& text, const char*) {
       listener.serverPort = toInteger(text);
     }},
    {"serverCertificate", "ServerCertificate", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char*) {
       listener.tls.certificateFile = text;
     }},
    {"serverKey", "ServerKey", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char*) {
       listener.tls.keyFile = text;
     }},
    {"allowedOrigins", "AllowedOrigins", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.access.allowedOrigins = toAllowedOrigins(text, name);
     }},
    {"serverAddress", "ServerAddress", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.access.serverAddress = toServerAddress(text, name);
     }},
    {"requestTimeout", "RequestTimeout", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.limits.requestTimeout =
           toLimit(text, name, 1, kLongestClientTimeout);
     }},
    {"handshakeTimeout", "HandshakeTimeout", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.limits.handshakeTimeout =
           toLimit(text, name, 1, kLongestClientTimeout);
     }},
    {"maxConnections", "MaxConnections", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.limits.maxConnections =
           toLimit(text, name, 1, kMostConnections);
     }},
    {"maxConnectionsPerAddress", "MaxConnectionsPerAddress",
     Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.limits.maxConnectionsPerAddress =
           toLimit(text, name, 1, kMostConnections);
     }},
    {"logFileSize", "LogFileSize", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.logs.fileSize = toIntegerAtLeast(text, 0, name);
     }},
    {"logFileCount", "LogFileCount", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.logs.fileCount = toIntegerAtLeast(text, 1, name);
     }},
    {"logReceipts", "LogReceipts", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.logs.receipts = toBoolean(text, name);
     }},
    {"idempotencyKeyRetention", "IdempotencyKeyRetention", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.keys.retentionSeconds = toIntegerAtLeast(text, 1, name);
     }},
    {"idempotencyKeyLimit", "IdempotencyKeyLimit", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.keys.maxKeys = toIntegerAtLeast(text, 1, name);
     }},
    {"stopGracePeriod", "StopGracePeriod", Presence::kOptional,
     [](ListenerSettings& listener, const std::string& text, const char* name) {
       listener.stopGracePeriod = toGracePeriod(text, name);
     }},
};

// In the order the Varnolt layout reads a Config's attributes.
const Setting<DriverInstance> kLinkSettings[] = {
    {"vesk1Password", "vesk1Password", Presence::kRequired,
     [](DriverInstance& link, const std::string& text, const char*) {
       link.password = text;
     }},
    {"vesk1WaitTimeout", "vesk1WaitTimeout", Presence::kRequired,
     [](DriverInstance& link, const std::string& text, const char*) {
       link.waitTimeout.store(toInteger(text));
     }},
    {"comPort", "comPort", Presence::kRequired,
     [](DriverInstance& link, const std::string& text, const char*) {
       link.comPort = toInteger(text);
     }},
    {"workingDir", "workingDir", Presence::kRequired,
     [](DriverInstance& link, const std::string& text, const char*) {
       link.workingDir = text;
     }},
};

// The one driver link of appSettings before its keys are read.
DriverInstance appSettingsLink() {
  return DriverInstance(1, "C:\\ProgramData\\ZIVAZAR1", "", 60000);
}

// Reads the "value" of `setting` into `target` when `key` is one of
// `table`'s keys. Returns whether it was.
template <typename Target, std::size_t kRows>
bool readKey(const Setting<Target> (&table)[kRows], const std::string& key,
             const TiXmlElement& setting, Target& target) {
  for (const Setting<Target>& row : table) {
    if (key != row.key) continue;
    row.read(target, requiredAttribute(setting, "value"), row.key);
    return true;
  }
  return false;
}

void storeInstance(const DriverInstance& instance, int32_t serverPort,
                   instances::InstanceTable& table) {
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

void loadAppSettings(const TiXmlElement& appSettings,
                     ListenerSettings& listener,
                     instances::InstanceTable& table) {
  DriverInstance link = appSettingsLink();
  forEachChildElement(appSettings, [&](const TiXmlElement& setting) {
    std::string key = requiredAttribute(setting, "key");
    if (!readKey(kListenerSettings, key, setting, listener)) {
      readKey(kLinkSettings, key, setting, link);
    }
  });
  if (const char* key =
          missingTlsHalf(listener.tls, "serverCertificate", "serverKey")) {
    failReading(std::string("Key '") + key + "' does not exist", __FILE__,
                __LINE__);
  }
  storeInstance(link, listener.serverPort, table);
}

void loadVarnolt(const TiXmlElement& varnolt, ListenerSettings& listener,
                 instances::InstanceTable& table) {
  for (const Setting<ListenerSettings>& row : kListenerSettings) {
    const TiXmlElement* element =
        row.underVarnolt == Presence::kRequired
            ? &requiredChild(varnolt, row.element, "Varnolt")
            : varnolt.FirstChildElement(row.element);
    if (element == nullptr) continue;
    row.read(listener, requiredAttribute(*element, "value"), row.element);
  }
  if (const char* element =
          missingTlsHalf(listener.tls, "ServerCertificate", "ServerKey")) {
    requiredChild(varnolt, element, "Varnolt");
  }
  const TiXmlElement& configs =
      requiredChild(varnolt, "Vesk1Configs", "Varnolt");
  forEachChildElement(configs, [&](const TiXmlElement& config) {
    // Every required row sets its field; the field of an optional attribute
    // that is absent keeps its value here.
    DriverInstance link(0, "", "", 0);
    for (const Setting<DriverInstance>& row : kLinkSettings) {
      if (row.underVarnolt == Presence::kRequired) {
        row.read(link, requiredAttribute(config, row.element), row.element);
      } else if (const char* text = config.Attribute(row.element)) {
        row.read(link, text, row.element);
      }
    }
    storeInstance(link, listener.serverPort, table);
  });
}

}  // namespace

void loadConfiguration(const std::string& fileName, ListenerSettings& listener,
                       instances::InstanceTable& table) {
  TiXmlDocument document;
  loadDocument(document, fileName.c_str());
  const TiXmlElement& configuration =
      requiredChild(document, "configuration", fileName);
  const TiXmlElement* appSettings =
      configuration.FirstChildElement("appSettings");
  const TiXmlElement* varnolt = configuration.FirstChildElement("Varnolt");
  if (appSettings != nullptr) {
    loadAppSettings(*appSettings, listener, table);
  } else if (varnolt != nullptr) {
    loadVarnolt(*varnolt, listener, table);
  } else {
    throw std::runtime_error("No \"appSettings\" nor \"Varnolt\" element!");
  }
}

}  // namespace config
