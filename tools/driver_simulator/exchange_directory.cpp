#include "tools/driver_simulator/exchange_directory.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "instances/exchange_names.h"
#include "platform/path.h"

namespace simulator {
namespace {

bool writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

}  // namespace

ExchangeDirectory::ExchangeDirectory(std::string workingDir, int32_t comPort)
    : workingDir_(std::move(workingDir)), comPort_(comPort) {}

std::string ExchangeDirectory::fileName(const char* baseName) const {
  return instances::exchangeFileName(baseName, comPort_);
}

std::string ExchangeDirectory::path(const std::string& name) const {
  return platform::joinPath(workingDir_, name);
}

bool ExchangeDirectory::exists(const char* baseName) const {
  std::error_code ignored;
  return std::filesystem::exists(path(fileName(baseName)), ignored);
}

std::optional<std::string> ExchangeDirectory::read(const char* baseName) const {
  std::ifstream file(path(fileName(baseName)), std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return bytes;
}

bool ExchangeDirectory::remove(const char* baseName) const {
  std::error_code error;
  std::filesystem::remove(path(fileName(baseName)), error);
  return !error;
}

bool ExchangeDirectory::write(const char* baseName,
                              const std::string& bytes) const {
  return writeWhole(path(fileName(baseName)), bytes);
}

bool ExchangeDirectory::add(const char* baseName,
                            const std::string& bytes) const {
  // Written under a name nobody watches, then linked under the real one:
  // the link is the creation others see, and the content is already there.
  // A rename would not do, since it is seen as a rename, not a creation.
  std::string draft = path("." + fileName(baseName) + ".draft");
  std::error_code error;
  bool added = writeWhole(draft, bytes);
  if (added) {
    std::filesystem::create_hard_link(draft, path(fileName(baseName)), error);
    added = !error;
  }
  std::filesystem::remove(draft, error);
  return added;
}

bool ExchangeDirectory::addSlowly(const char* baseName,
                                  const std::string& bytes, int delayMs) const {
  std::ofstream file(path(fileName(baseName)),
                     std::ios::binary | std::ios::trunc);
  if (!file) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

}  // namespace simulator
