#include <sys/socket.h>

#include "platform/socket_flags.h"

namespace platform {

int quietSendFlags() { return MSG_NOSIGNAL; }

}  // namespace platform
