// How long and how many idempotency keys of print calls are kept: each key
// for a retention time after it was first seen, and no more than a number of
// keys at once. Each field's default and range are its row of the loader's
// table (config_loader.cpp). Main thread only, like the loader.
#ifndef CONFIG_KEY_SETTINGS_H_
#define CONFIG_KEY_SETTINGS_H_

#include <cstdint>

namespace config {

struct KeySettings {
  int32_t retentionSeconds;
  int32_t maxKeys;
};

}  // namespace config

#endif  // CONFIG_KEY_SETTINGS_H_
