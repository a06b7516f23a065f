#pragma once
#include <boost/weak_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/Modifier.h"

namespace QV {
class LuaState;

// A pause in a sequence: either a number of milliseconds, after which the time left of the
// finishing frame goes on to the continuations, or (remaining < 0) until another modifier has
// finished or is gone. Holds the awaited modifier weakly: a removed one that still exists keeps
// the delay waiting. Shared-pointer owned like every modifier. Main thread only.
class ModifierDelay : public Modifier {
public:
    // ms < 1 gives a delay of 0 ms, which finishes in its first frame and hands on the whole step.
    explicit ModifierDelay(int32_t ms = 0);
    static boost::shared_ptr<ModifierDelay> create(int32_t ms);

    // Modifier
    int32_t update(int32_t dt) override;

    // LuaObject: the keys of "Modifier", then "duration|time" (ms, truncated) or, only when that
    // is absent, "modifier" (a modifier object to wait for; anything else waits for nothing).
    void setup(const LuaVar& desc) override;

    // Waits for m (remaining becomes -1); an empty m ends the delay at its next update.
    void setWaitFor(const ModifierPtr& m);
    ModifierPtr getWaitFor() const { return waitFor.lock(); }
    int32_t getRemaining() const { return remaining; }

    // The Lua class "ModifierDelay" (base "Modifier"), in ModifierDelayLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    int32_t remaining = 0;  // ms; negative: wait for waitFor
    boost::weak_ptr<Modifier> waitFor;
};

}  // namespace QV
