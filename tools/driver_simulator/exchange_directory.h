// The exchange files of one COM port in a driver's working directory, seen
// from the driver's side: raw bytes, read and written as a driver program
// does. One thread per object.
#ifndef TOOLS_DRIVER_SIMULATOR_EXCHANGE_DIRECTORY_H_
#define TOOLS_DRIVER_SIMULATOR_EXCHANGE_DIRECTORY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace simulator {

class ExchangeDirectory final {
 public:
  ExchangeDirectory(std::string workingDir, int32_t comPort);

  const std::string& workingDir() const { return workingDir_; }
  int32_t comPort() const { return comPort_; }

  // The exchange file name of `baseName` for this port, such as SR_DATI.001.
  std::string fileName(const char* baseName) const;

  bool exists(const char* baseName) const;

  // The whole content, or nothing when the file cannot be read.
  std::optional<std::string> read(const char* baseName) const;

  // Removes the file; false when it existed and could not be removed.
  bool remove(const char* baseName) const;

  // Replaces the file with `bytes`, written completely; false on failure.
  bool write(const char* baseName, const std::string& bytes) const;

  // Makes the file appear as a new file that already holds all of `bytes`,
  // so whoever sees it created can read it whole at once. The name must not
  // exist yet. False on failure.
  bool add(const char* baseName, const std::string& bytes) const;

  // Creates the file empty, holds it open for `delayMs` milliseconds, then
  // writes `bytes` and closes it: seen created before it holds its text.
  // False on failure.
  bool addSlowly(const char* baseName, const std::string& bytes,
                 int delayMs) const;

 private:
  std::string path(const std::string& name) const;

  std::string workingDir_;
  int32_t comPort_;
};

}  // namespace simulator

#endif  // TOOLS_DRIVER_SIMULATOR_EXCHANGE_DIRECTORY_H_
