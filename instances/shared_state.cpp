#include "instances/shared_state.h"

namespace instances {

platform::Event* stopEvent = nullptr;

}  // namespace instances
