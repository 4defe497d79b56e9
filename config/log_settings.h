// What the configuration says of the engine's logs (RECV.log, SENT.log,
// TEST.log): how large each may grow before it is rotated, how many of its
// files are kept, and whether receipts may be stored in them. Plain values,
// filled by the loader on the main thread before other threads start; each
// field's default and range are its row of the loader's table
// (config_loader.cpp).
#ifndef CONFIG_LOG_SETTINGS_H_
#define CONFIG_LOG_SETTINGS_H_

#include <cstdint>
#include <string>

namespace config {

struct LogSettings {
  // Bytes a log may hold before it is renamed NAME.1 and begun anew; 0
  // never rotates.
  int32_t fileSize;
  // Files kept of each log, the current one included.
  int32_t fileCount;
  // False keeps request and reply bodies, and so receipts and the drivers'
  // replies, out of the logs and off the console.
  bool receipts;
};

// "true" or "false". Throws std::runtime_error naming `settingName`
// otherwise.
bool toBoolean(const std::string& text, const char* settingName);

}  // namespace config

#endif  // CONFIG_LOG_SETTINGS_H_
