#include <sys/socket.h>

#include "platform/socket_flags.h"

namespace platform {

int quietSendFlags() { return MSG_NOSIGNAL; }

int listenerBindOption() { return SO_REUSEADDR; }

}  // namespace platform
