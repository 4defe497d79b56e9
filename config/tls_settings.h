// The listener's optional TLS identity: the paths of a PEM certificate (the
// server's own first, then any intermediate certificates) and of its PEM
// private key. Both are set or neither is; with neither the listener speaks
// plain HTTP. Main thread only, like the loader.
#ifndef CONFIG_TLS_SETTINGS_H_
#define CONFIG_TLS_SETTINGS_H_

#include <optional>
#include <string>

namespace config {

struct TlsSettings {
  std::optional<std::string> certificateFile;
  std::optional<std::string> keyFile;

  bool enabled() const { return certificateFile.has_value(); }
};

}  // namespace config

#endif  // CONFIG_TLS_SETTINGS_H_
