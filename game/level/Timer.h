#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
}

// The game's count-up timer: a duration (ms; negative means infinite), the time run so far
// (never clamped) and an active flag. Embedded as a plain member by objects, tasks, customers
// and the like, which advance it from their own per-frame code; scripts can also make one
// ("Timer") and drive it through the same interface. Each timer has its own Lua table. Owned by
// its embedder, or through a shared pointer when made by description. Main thread only.
class Timer : public QV::BaseObject, public QV::LuaObject {
public:
    static constexpr const char* kClassName = "Timer";

    // Duration 0, active: what the factory makes.
    Timer();
    // Time 0.
    Timer(int32_t duration, bool active);
    // Duration, time and active; a table of its own.
    Timer(const Timer& other);
    Timer& operator=(const Timer&) = delete;
    ~Timer() override;

    // Advances the time by dt (ms; negative moves back) while active and finite; true exactly
    // on the update that brings the time from below the duration to it or beyond.
    bool update(int32_t dt);
    // Time 0; duration and active stay.
    void reset() { time = 0; }
    void setInfinite() { duration = -1; }

    int32_t getDuration() const { return duration; }
    void setDuration(int32_t value) { duration = value; }
    int32_t getTime() const { return time; }
    bool isActive() const { return active; }
    void setActive(bool value) { active = value; }
    bool isInfinite() const { return duration < 0; }
    bool isExpired() const { return duration >= 0 && time >= duration; }
    bool isRunning() const { return active && duration >= 0; }
    // time / duration while the duration is above 0, else 1.
    float getFraction() const;
    // min(time, duration) / duration while the duration is above 0, else 1.
    float getClampedFraction() const;
    // The time while infinite, else min(duration, time).
    int32_t getClampedTime() const;
    // 0 while infinite, else duration − time (negative once past).
    int32_t getTimeLeft() const;
    // 0 while infinite, else duration − min(duration, time).
    int32_t getClampedTimeLeft() const;

    // The Lua class "Timer" (base "LuaObject"), in TimerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    int32_t duration = 0;
    int32_t time = 0;
    bool active = true;
};
