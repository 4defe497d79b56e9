#include "platform/console_line.h"

namespace platform {

// A terminal holds no write for a selection.
void keepConsoleSelectionFromBlocking() {}

}  // namespace platform
