#include <stdio.h>

#include "platform/file_stream.h"
#include "platform/wide_path_win32.h"

namespace platform {

std::FILE* openFileStream(const std::string& path, const char* mode) {
  // The modes are ASCII.
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(widePath(path).c_str(), wideMode.c_str());
}

bool renameFile(const std::string& from, const std::string& to) {
  return _wrename(widePath(from).c_str(), widePath(to).c_str()) == 0;
}

}  // namespace platform
