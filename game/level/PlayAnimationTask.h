#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"
#include "game/level/Animation.h"
#include "game/level/Task.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// The step in an actor's queue that plays one animation on it, optionally with a looping sound.
// Its start hands the request to the actor's sprite (fitting the frame time into the task's
// duration when asked to "calculate"); it is done when its duration has run (a negative one is
// no limit) and, with wait set, once the sprite has no cycles left to play. A skip ends the
// animation at once; finishing stops the loop sound, cancelling does not. With an actor that is
// no level sprite it does nothing and ends by its timer. Registered as "PlayAnimationTask"
// (base "Task") with the request's fields as its own properties, "wait", "loopSound" and
// "setInfinite". Owned like every task. Main thread only.
class PlayAnimationTask : public Task {
public:
    static constexpr const char* kClassName = "PlayAnimationTask";

    // No name, cycles 0, the animation's own frame time, "stay", forwards, story unset.
    PlayAnimationTask();
    ~PlayAnimationTask() override;

    // ---- LuaObject
    // The task's set-up, then the request's own set-up on the same description (a string
    // names the animation; a table's fields by name, else by position).
    void setup(const QV::LuaVar& desc) override;

    // ---- Task
    // Plays the request on the sprite, fits "calculate" to a positive duration and positive
    // cycles, and loops the sound through the actor's Lua "loopSample"(sound, volume, pan,
    // pitch), the last three read from the task's own table. Never refuses.
    bool taskStart() override;
    // Stops the sprite's loop sound when the task has one.
    void taskFinish() override;
    // The sprite's animation ended at once; done.
    bool skip() override;
    // The timer (a negative duration counts as run out), then, with wait, the sprite's cycles.
    bool taskUpdate(int32_t dt) override;

    // The Lua class "PlayAnimationTask" (base "Task"), in PlayAnimationTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    Animation record;
    bool wait = false;
    QV::utf8string loopSound;
};
