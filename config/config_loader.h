// Reads the configuration file (by default "Varnolt.exe.config" in the
// current directory) into the listener's settings and the instance table, in
// either of its layouts:
//   <configuration><appSettings><add key=".." value=".."/>..</appSettings>
//     one driver link, every setting with a default;
//   <configuration><Varnolt><ServerPort value=".."/><Vesk1Configs>
//     <Config vesk1Password=".." vesk1WaitTimeout=".." comPort=".."
//             workingDir=".."/>..</Vesk1Configs></Varnolt>
//     any number of driver links, every link setting required.
// Every setting is one row of the loader's tables: its appSettings key, its
// element under Varnolt (for a link setting: its attribute of each Config),
// and how its text is read into its field. Beside the port, the listener may
// have a TLS identity (tls_settings.h: serverCertificate and serverKey) and
// narrow who may print (access_settings.h: allowedOrigins and
// serverAddress), bound what one client may take (client_limits.h:
// requestTimeout, handshakeTimeout, maxConnections and
// maxConnectionsPerAddress), bound and keep private the engine's logs
// (log_settings.h: logFileSize, logFileCount and logReceipts), keep the
// print calls' idempotency keys for another time or number (key_settings.h:
// idempotencyKeyRetention and idempotencyKeyLimit), and give an orderly
// stop its grace (stopGracePeriod), each optional in both layouts.
// Writes one line to standard output for each driver link it stores.
#ifndef CONFIG_CONFIG_LOADER_H_
#define CONFIG_CONFIG_LOADER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/access_settings.h"
#include "config/client_limits.h"
#include "config/key_settings.h"
#include "config/log_settings.h"
#include "config/tls_settings.h"
#include "instances/instance_table.h"

namespace config {

constexpr char kConfigFileName[] = "Varnolt.exe.config";

// The most driver links a configuration may hold.
constexpr std::size_t kMaxInstances = 64;

// What the configuration says of the listener. Main thread only, like the
// loader.
struct ListenerSettings {
  // TCP port of the SOAP listener; 0 unless the configuration sets it.
  int32_t serverPort = 0;
  TlsSettings tls;
  AccessSettings access;
  ClientLimits limits;
  KeySettings keys;
  LogSettings logs;
  // Milliseconds an orderly stop waits at most for the calls in progress
  // (stopGracePeriod, optional, 0 or more).
  int32_t stopGracePeriod = 30000;
};

// Loads the configuration from `fileName`, which its failure messages name
// as it is given. REQUIRES: `table` is empty and `listener` holds
// its initial values; main thread, before any other thread starts.
// Throws std::runtime_error with the full message text at the first failure,
// which includes a certificate without its key or a key without its
// certificate; lines already written for earlier driver links stay written.
void loadConfiguration(const std::string& fileName, ListenerSettings& listener,
                       instances::InstanceTable& table);

}  // namespace config

#endif  // CONFIG_CONFIG_LOADER_H_
