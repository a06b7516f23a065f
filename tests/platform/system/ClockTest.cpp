/*
 * Checks the monotonic millisecond clock: a 20 ms sleep reads as at least 20 ms later, and the
 * test-only advance pushes every later reading forward without going back.
 */
#include "platform/system/Clock.h"

#include <gtest/gtest.h>

namespace platform::sys {
namespace {

TEST(Clock, SleepingAdvancesTheClockByAtLeastTheTimeAsked) {
    uint64_t before = monotonicMs();
    sleepMs(20);
    uint64_t after = monotonicMs();
    EXPECT_GE(after - before, 20u);
}

TEST(Clock, AdvancingForTestsMovesEveryLaterReadingForward) {
    uint64_t before = monotonicMs();
    advanceClockForTesting(1000000);
    EXPECT_GE(monotonicMs() - before, 1000000u);
    EXPECT_LE(monotonicMs(), monotonicMs());  // still never goes back
}

}  // namespace
}  // namespace platform::sys
