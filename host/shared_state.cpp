#include "host/shared_state.h"

namespace host {

int32_t serverPort = 0;
InstanceTable instanceTable;
platform::Event* stopEvent = nullptr;

}  // namespace host
