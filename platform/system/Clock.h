#pragma once
#include <cstdint>

namespace platform::sys {

// Milliseconds of a monotonic clock (never goes back, unaffected by wall-clock changes).
// The 64-bit count does not wrap in practice; callers wanting elapsed time subtract two readings.
// Any thread.
uint64_t monotonicMs();

// Moves the monotonic clock forward by ms for the rest of the process. Tests use it to put the
// 32-bit view of the clock next to its wrap; forward only, so the clock stays monotonic.
void advanceClockForTesting(uint64_t ms);

// Blocks the calling thread for at least ms milliseconds (0 only gives up the time slice).
void sleepMs(uint32_t ms);

// Gives up the rest of the calling thread's time slice.
void yieldThread();

}  // namespace platform::sys
