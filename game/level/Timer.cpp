// The count-up timer.
#include "game/level/Timer.h"

#include <algorithm>
#include <limits>

namespace {

// Times are int32 milliseconds; sums and differences near the limits are taken in 64 bits and
// saturated rather than left to overflow.
int32_t saturate(int64_t value) {
    // Example: time 2147483000 plus dt 1000 stops at INT32_MAX instead of wrapping to a negative
    // value.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

Timer::Timer() : Timer(0, true) {}

Timer::Timer(int32_t duration, bool active) : duration(duration), active(active) { setLuaClass(kClassName); }

// The LuaObject base is built fresh and the class set again, so the copy never shares the
// original's Lua table.
Timer::Timer(const Timer& other)
    : QV::BaseObject(other), QV::LuaObject(), duration(other.duration), time(other.time), active(other.active) {
    setLuaClass(kClassName);
}

Timer::~Timer() = default;

bool Timer::update(int32_t dt) {
    if (!active || duration < 0) return false;
    // Example: duration 500, time 400, dt 200 gives time 600 and returns true; the next call
    // starts expired and returns false. A negative dt that moves the time back below the duration
    // allows another true.
    const bool wasExpired = time >= duration;
    time = saturate(static_cast<int64_t>(time) + dt);
    return !wasExpired && time >= duration;
}

float Timer::getFraction() const {
    return duration > 0 ? static_cast<float>(time) / static_cast<float>(duration) : 1.0f;
}

float Timer::getClampedFraction() const {
    return duration > 0 ? static_cast<float>(std::min(time, duration)) / static_cast<float>(duration) : 1.0f;
}

int32_t Timer::getClampedTime() const { return duration < 0 ? time : std::min(duration, time); }

// The 64-bit difference avoids overflow, for instance duration minus INT32_MIN; duration 500 with
// time 700 gives −200.
int32_t Timer::getTimeLeft() const { return duration < 0 ? 0 : saturate(static_cast<int64_t>(duration) - time); }

int32_t Timer::getClampedTimeLeft() const {
    return duration < 0 ? 0 : saturate(static_cast<int64_t>(duration) - std::min(duration, time));
}
