// Fuzzes the configuration loader on arbitrary contents of its file: every
// input either loads, keeping the loader's promises, or fails with the
// loader's own exception, never in any other way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "config/config_loader.h"
#include "fuzz/scratch_directory.h"
#include "instances/instance_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::scratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader reads its file from the current directory.
  fuzzing::InScratchDirectory inScratch;
  std::FILE* file = std::fopen(config::kConfigFileName, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  config::ListenerSettings listener;
  instances::InstanceTable table;
  try {
    config::loadConfiguration(config::kConfigFileName, listener, table);
  } catch (const std::runtime_error& failure) {
    // The host writes the message as the only word on the failure.
    if (*failure.what() == '\0') std::abort();
    return 0;
  }
  // What a loaded configuration promises the host.
  const config::TlsSettings& tls = listener.tls;
  if (tls.certificateFile.has_value() != tls.keyFile.has_value()) std::abort();
  if (table.count() > config::kMaxInstances) std::abort();
  for (auto& [comPort, instance] : table) {
    if (instance.comPort != comPort || instance.runtime != nullptr) {
      std::abort();
    }
  }
  // Nothing but a dotted number reaches the bind.
  const config::AccessSettings& access = listener.access;
  if (access.serverAddress.find_first_not_of("0123456789.") !=
      std::string::npos) {
    std::abort();
  }
  if (access.allowedOrigins) {
    for (const origin::WebOrigin& allowed : access.allowedOrigins->origins()) {
      if (allowed.host.empty() || allowed.port < 1 || allowed.port > 65535) {
        std::abort();
      }
    }
  }
  return 0;
}
