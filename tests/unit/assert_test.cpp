// A broken internal invariant stops the program and says where and what, whatever the build type.
#include <gtest/gtest.h>

#include "platform/base/assert.h"

namespace {

int CheckedHalf(int even) {
    KOMALORE_ASSERT(even % 2 == 0);
    return even / 2;
}

TEST(KomaloreAssert, AHeldInvariantLetsTheCodeGoOn) { EXPECT_EQ(CheckedHalf(8), 4); }

TEST(KomaloreAssertDeathTest, ABrokenInvariantAbortsNamingFileLineAndExpression) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CheckedHalf(7), "assert_test\\.cpp:[0-9]+: internal check failed: even % 2 == 0");
}

}  // namespace
