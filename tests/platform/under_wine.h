// Whether the Windows test program runs under Wine rather than Windows, for
// the few contract tests whose system behaviour Wine lacks; they skip there
// and say why.
#ifndef TESTS_PLATFORM_UNDER_WINE_H_
#define TESTS_PLATFORM_UNDER_WINE_H_

namespace testing_support {

bool runningUnderWine();

}  // namespace testing_support

#endif  // TESTS_PLATFORM_UNDER_WINE_H_
