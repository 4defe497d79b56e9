#include "platform/file_stream.h"
#include "platform/log_file.h"

namespace platform {

// A new file takes the access control list that its folder passes on.
std::FILE* openLogFile(const char* path, const char* appendMode) {
  return openFileStream(path, appendMode);
}

}  // namespace platform
