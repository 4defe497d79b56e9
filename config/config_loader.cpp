#include "config/config_loader.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "config/setting_row.h"
#include "config/xml_reader.h"
#include "platform/console_line.h"

namespace config {
namespace {

using instances::DriverInstance;

// The longest time either of a client's time-outs may be: ten minutes.
constexpr int32_t kLongestClientTimeout = 600000;
// The most either cap on connections may be.
constexpr int32_t kMostConnections = 1000000;

template <auto... kPath>
constexpr auto listenerField = &fieldAt<ListenerSettings, kPath...>;
template <auto... kPath>
constexpr auto linkField = &fieldAt<DriverInstance, kPath...>;

// In the order the Varnolt layout reads them.
const Setting<ListenerSettings> kListenerSettings[] = {
    {"serverPort", "ServerPort", Presence::kRequired, Kind::kNumber, "0",
     listenerField<&ListenerSettings::serverPort>},
    {"serverCertificate", "ServerCertificate", Presence::kOptional, Kind::kText,
     nullptr,
     listenerField<&ListenerSettings::tls, &TlsSettings::certificateFile>},
    {"serverKey", "ServerKey", Presence::kOptional, Kind::kText, nullptr,
     listenerField<&ListenerSettings::tls, &TlsSettings::keyFile>},
    {"allowedOrigins", "AllowedOrigins", Presence::kOptional, Kind::kOrigins,
     nullptr,
     listenerField<&ListenerSettings::access, &AccessSettings::allowedOrigins>},
    {"serverAddress", "ServerAddress", Presence::kOptional, Kind::kAddress,
     nullptr,
     listenerField<&ListenerSettings::access, &AccessSettings::serverAddress>},
    {"requestTimeout", "RequestTimeout", Presence::kOptional, Kind::kNumber,
     "10000",
     listenerField<&ListenerSettings::limits, &ClientLimits::requestTimeout>, 1,
     kLongestClientTimeout},
    {"handshakeTimeout", "HandshakeTimeout", Presence::kOptional, Kind::kNumber,
     "10000",
     listenerField<&ListenerSettings::limits, &ClientLimits::handshakeTimeout>,
     1, kLongestClientTimeout},
    {"maxConnections", "MaxConnections", Presence::kOptional, Kind::kNumber,
     "1024",
     listenerField<&ListenerSettings::limits, &ClientLimits::maxConnections>, 1,
     kMostConnections},
    {"maxConnectionsPerAddress", "MaxConnectionsPerAddress",
     Presence::kOptional, Kind::kNumber, "256",
     listenerField<&ListenerSettings::limits,
                   &ClientLimits::maxConnectionsPerAddress>,
     1, kMostConnections},
    {"logFileSize", "LogFileSize", Presence::kOptional, Kind::kNumber,
     "10485760", listenerField<&ListenerSettings::logs, &LogSettings::fileSize>,
     0},
    {"logFileCount", "LogFileCount", Presence::kOptional, Kind::kNumber, "5",
     listenerField<&ListenerSettings::logs, &LogSettings::fileCount>, 1},
    {"logReceipts", "LogReceipts", Presence::kOptional, Kind::kBoolean, "true",
     listenerField<&ListenerSettings::logs, &LogSettings::receipts>},
    {"idempotencyKeyRetention", "IdempotencyKeyRetention", Presence::kOptional,
     Kind::kNumber, "86400",
     listenerField<&ListenerSettings::keys, &KeySettings::retentionSeconds>, 1},
    {"idempotencyKeyLimit", "IdempotencyKeyLimit", Presence::kOptional,
     Kind::kNumber, "100000",
     listenerField<&ListenerSettings::keys, &KeySettings::maxKeys>, 1},
    // A stop that waits for ever is no stop, so the grace has no -1 for "no
    // limit" as the driver's time-out has.
    {"stopGracePeriod", "StopGracePeriod", Presence::kOptional, Kind::kNumber,
     "30000", listenerField<&ListenerSettings::stopGracePeriod>, 0},
};

// In the order the Varnolt layout reads a Config's attributes. The defaults
// are those of the one driver link of appSettings.
const Setting<DriverInstance> kLinkSettings[] = {
    {"vesk1Password", "vesk1Password", Presence::kRequired, Kind::kText, "",
     linkField<&DriverInstance::password>},
    {"vesk1WaitTimeout", "vesk1WaitTimeout", Presence::kRequired, Kind::kNumber,
     "60000", linkField<&DriverInstance::waitTimeout>},
    {"comPort", "comPort", Presence::kRequired, Kind::kNumber, "1",
     linkField<&DriverInstance::comPort>},
    {"workingDir", "workingDir", Presence::kRequired, Kind::kText,
     "C:\\ProgramData\\ZIVAZAR1", linkField<&DriverInstance::workingDir>},
};

// A driver link at the defaults, before the file's settings are read.
DriverInstance defaultLink() {
  DriverInstance link(0, "", "", 0);
  setDefaults(kLinkSettings, link);
  return link;
}

// Reads the "value" of `setting` into `target` when `key` is one of
// `table`'s keys. Returns whether it was.
template <typename Target, std::size_t kRows>
bool readKey(const Setting<Target> (&table)[kRows], const std::string& key,
             const TiXmlElement& setting, Target& target) {
  for (const Setting<Target>& row : table) {
    if (key != row.key) continue;
    readSetting(row, requiredAttribute(setting, "value"), row.key, target);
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
  DriverInstance link = defaultLink();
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
    readSetting(row, requiredAttribute(*element, "value"), row.element,
                listener);
  }
  if (const char* element =
          missingTlsHalf(listener.tls, "ServerCertificate", "ServerKey")) {
    requiredChild(varnolt, element, "Varnolt");
  }
  const TiXmlElement& configs =
      requiredChild(varnolt, "Vesk1Configs", "Varnolt");
  forEachChildElement(configs, [&](const TiXmlElement& config) {
    // Every required row sets its field; an optional attribute that is
    // absent leaves its default.
    DriverInstance link = defaultLink();
    for (const Setting<DriverInstance>& row : kLinkSettings) {
      if (row.underVarnolt == Presence::kRequired) {
        readSetting(row, requiredAttribute(config, row.element), row.element,
                    link);
      } else if (const char* text = config.Attribute(row.element)) {
        readSetting(row, text, row.element, link);
      }
    }
    storeInstance(link, listener.serverPort, table);
  });
}

}  // namespace

ListenerSettings defaultListenerSettings() {
  ListenerSettings listener{};
  setDefaults(kListenerSettings, listener);
  return listener;
}

void loadConfiguration(const std::string& fileName, ListenerSettings& listener,
                       instances::InstanceTable& table) {
  listener = defaultListenerSettings();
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
