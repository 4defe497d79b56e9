#include "platform/regular_file.h"

namespace platform {

RegularFile::~RegularFile() { reset(kNone); }

void RegularFile::reset(intptr_t handle) {
  close();
  handle_ = handle;
}

bool RegularFile::close() {
  if (!isOpen()) return false;
  intptr_t handle = handle_;
  handle_ = kNone;
  return closeHandle(handle);
}

}  // namespace platform
