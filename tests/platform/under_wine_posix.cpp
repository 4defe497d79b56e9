#include "tests/platform/under_wine.h"

namespace testing_support {

bool runningUnderWine() { return false; }

}  // namespace testing_support
