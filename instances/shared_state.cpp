#include "instances/shared_state.h"

namespace instances {

platform::Event* stopEvent = nullptr;
std::atomic<bool> exchangesClosed{false};

}  // namespace instances
