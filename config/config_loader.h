// Reads the configuration file (by default "Varnolt.exe.config" in the
// current directory) into the server port and the instance table, in either
// of its layouts:
//   <configuration><appSettings><add key=".." value=".."/>..</appSettings>
//     one driver link, every setting with a default;
//   <configuration><Varnolt><ServerPort value=".."/><Vesk1Configs>
//     <Config vesk1Password=".." vesk1WaitTimeout=".." comPort=".."
//             workingDir=".."/>..</Vesk1Configs></Varnolt>
//     any number of driver links, every setting required.
// Both layouts may give the listener a TLS identity (tls_settings.h): the
// keys "serverCertificate" and "serverKey" in appSettings, the elements
// <ServerCertificate value=".."/> and <ServerKey value=".."/> in Varnolt.
// Both layouts may narrow who may print (access_settings.h): the keys
// "allowedOrigins" and "serverAddress" in appSettings, the elements
// <AllowedOrigins value=".."/> and <ServerAddress value=".."/> in Varnolt.
// Writes one line to standard output for each driver link it stores.
#ifndef CONFIG_CONFIG_LOADER_H_
#define CONFIG_CONFIG_LOADER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/access_settings.h"
#include "config/tls_settings.h"
#include "instances/instance_table.h"

namespace config {

constexpr char kConfigFileName[] = "Varnolt.exe.config";

// The most driver links a configuration may hold.
constexpr std::size_t kMaxInstances = 64;

// Loads the configuration from `fileName`, which its failure messages name
// as it is given. REQUIRES: `table` is empty, and `tls` and
// `access` hold no setting; main thread, before any other thread starts.
// Throws std::runtime_error with the full message text at the first failure,
// which includes a certificate without its key or a key without its
// certificate; lines already written for earlier instances stay written.
void loadConfiguration(const std::string& fileName, int32_t& serverPort,
                       instances::InstanceTable& table, TlsSettings& tls,
                       AccessSettings& access);

}  // namespace config

#endif  // CONFIG_CONFIG_LOADER_H_
