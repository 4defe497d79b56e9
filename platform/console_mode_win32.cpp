#include <windows.h>

#include "platform/console_line.h"

namespace platform {

// QuickEdit belongs to the console's input; without a console, or when
// standard input is redirected, there is none to change and the calls fail
// harmlessly. ENABLE_EXTENDED_FLAGS must accompany the change of the flag.
void keepConsoleSelectionFromBlocking() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &mode)) {
    return;
  }
  SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE)) |
                            ENABLE_EXTENDED_FLAGS);
}

}  // namespace platform
