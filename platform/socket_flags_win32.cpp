#include "platform/socket_flags.h"

namespace platform {

// A send on a broken connection fails with WSAECONNRESET; Windows raises no
// signal.
int quietSendFlags() { return 0; }

}  // namespace platform
