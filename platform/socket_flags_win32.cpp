#include "platform/socket_flags.h"

namespace platform {

// A send on a broken connection fails with WSAECONNRESET; Windows raises no
// signal.
int quietSendFlags() { return 0; }

// A Windows listener binds its port again at once after a restart, and with
// SO_REUSEADDR another program could bind a port in use.
int listenerBindOption() { return 0; }

}  // namespace platform
