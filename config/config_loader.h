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
// its default, its range and its field. docs/configuration.md lists them.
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
// The journal of the print calls' idempotency keys, in the data folder.
constexpr char kKeyJournalFileName[] = "Varnolt.keys";

// The most driver links a configuration may hold.
constexpr std::size_t kMaxInstances = 64;

// What the configuration says of the listener, each field set from its row
// of the loader's table. Main thread only, like the loader.
struct ListenerSettings {
  // TCP port of the SOAP listener.
  int32_t serverPort;
  TlsSettings tls;
  AccessSettings access;
  ClientLimits limits;
  KeySettings keys;
  LogSettings logs;
  // Milliseconds an orderly stop waits at most for the calls in progress.
  int32_t stopGracePeriod;
};

// Every listener setting at its default, as a configuration that gives none
// of them has it. Any thread.
ListenerSettings defaultListenerSettings();

// Loads the configuration from `fileName`, which its failure messages name
// as it is given, into `listener`, every setting that the file does not
// give at its default, and `table`. REQUIRES: `table` is empty; main
// thread, before any other thread starts.
// Throws std::runtime_error with the full message text at the first failure,
// which includes a certificate without its key or a key without its
// certificate; lines already written for earlier driver links stay written.
void loadConfiguration(const std::string& fileName, ListenerSettings& listener,
                       instances::InstanceTable& table);

}  // namespace config

#endif  // CONFIG_CONFIG_LOADER_H_
