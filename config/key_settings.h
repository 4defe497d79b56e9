// How long and how many idempotency keys of print calls are kept: each key
// for a retention time after it was first seen, and no more than a number of
// keys at once. The defaults cover a shop's day. Main thread only, like the
// loader.
#ifndef CONFIG_KEY_SETTINGS_H_
#define CONFIG_KEY_SETTINGS_H_

#include <cstdint>

namespace config {

struct KeySettings {
  int32_t retentionSeconds = 24 * 60 * 60;
  int32_t maxKeys = 100000;
};

}  // namespace config

#endif  // CONFIG_KEY_SETTINGS_H_
