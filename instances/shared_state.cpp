#include "instances/shared_state.h"

namespace instances {

InstanceTable instanceTable;
platform::Event* stopEvent = nullptr;

}  // namespace instances
