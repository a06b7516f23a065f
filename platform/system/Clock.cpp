#include "platform/system/Clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace platform::sys {
namespace {
std::atomic<uint64_t> clockAdvance{0};
}

uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return ms + clockAdvance.load(std::memory_order_relaxed);
}

void advanceClockForTesting(uint64_t ms) { clockAdvance.fetch_add(ms, std::memory_order_relaxed); }

void sleepMs(uint32_t ms) {
    if (ms == 0) {
        yieldThread();
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // A signal cuts nanosleep short; sleep the remainder so callers get the time they asked for.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void yieldThread() { sched_yield(); }

}  // namespace platform::sys
