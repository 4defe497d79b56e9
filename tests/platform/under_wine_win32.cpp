#include <windows.h>

#include "tests/platform/under_wine.h"

namespace testing_support {

// Wine's ntdll exports its version; Windows' has no such function.
bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testing_support
