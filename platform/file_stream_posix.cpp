#include "platform/file_stream.h"

namespace platform {

std::FILE* openFileStream(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool renameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
