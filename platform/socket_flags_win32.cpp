#include <winsock2.h>

#include "platform/socket_flags.h"

namespace platform {

// A send on a broken connection fails with WSAECONNRESET; Windows raises no
// signal.
int quietSendFlags() { return 0; }

// A Windows listener binds its port again at once after a restart. Without
// this option another program could bind the same address and port with
// SO_REUSEADDR and take the connections meant for the service.
int listenerBindOption() { return SO_EXCLUSIVEADDRUSE; }

}  // namespace platform
