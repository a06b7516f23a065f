/*
 * Plays an animation record on the task's actor when the actor is a SpriteExt, optionally looping
 * a sound through the actor's Lua table. It ends the task by its timer and, with wait, by the
 * sprite's remaining cycles. setup fills the record from the same description the base task reads,
 * taskStart hands the record over, and taskFinish stops the loop sound.
 */
#include "game/level/PlayAnimationTask.h"

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "game/level/Actor.h"
#include "game/level/SpriteExt.h"

namespace {

// For an actor that is not a SpriteExt the cast yields null, which every method treats as nothing
// to play.
SpriteExt* spriteOf(const Task& task) { return dynamic_cast<SpriteExt*>(task.getActor()); }

}  // namespace

PlayAnimationTask::PlayAnimationTask() { setLuaClass(kClassName); }

PlayAnimationTask::~PlayAnimationTask() = default;

void PlayAnimationTask::setup(const QV::LuaVar& desc) {
    // The shared reference keeps the task alive if a script drops its last owner during set-up.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();  // the setters run scripts
    Task::setup(desc);
    record.setup(desc);
}

bool PlayAnimationTask::taskStart() {
    SpriteExt* sprite = spriteOf(*this);
    if (!sprite) return true;
    // The actor's script may drop the sprite.
    const QV::SmartPtr<QV::GameNode> keepSprite(sprite->isUnreferenced() ? nullptr : sprite);
    sprite->playAnimationRecord(record);
    const int32_t duration = timer.getDuration();
    // A duration of 2000 with 4 cycles fits the frame time into 2000 ms; a duration of 0 or less,
    // or cycles of 0 or less, leave the frame time as given.
    if (duration > 0 && record.frameTime == Animation::kFrameTimeCalculate && record.cycles > 0) {
        sprite->matchFrameTimeTo(duration);
    }
    if (!loopSound.empty()) {
        // Through the actor's table, so that a script's "loopSample" takes it.
        const QV::LuaVar& actorTable = sprite->getLuaTable();
        const QV::LuaVar& own = getLuaTable();
        if (actorTable.isTable()) {
            QV::LuaCallArgs call(actorTable.getField("loopSample"));
            call.add(actorTable);
            call.add(loopSound);
            for (const char* key : {"volume", "pan", "pitch"}) {
                // A missing field, or a task without a table, passes nil so the three argument
                // positions stay fixed.
                call.add(own.isTable() ? own.getField(key) : QV::LuaVar());
            }
            call.run();
        }
    }
    return true;
}

void PlayAnimationTask::taskFinish() {
    SpriteExt* sprite = spriteOf(*this);
    if (sprite && !loopSound.empty()) sprite->stopLoopSample();
}

bool PlayAnimationTask::skip() {
    if (SpriteExt* sprite = spriteOf(*this)) sprite->finishCycleAnimation();
    return true;
}

bool PlayAnimationTask::taskUpdate(int32_t dt) {
    // A negative duration is no limit at all here, where a plain task never ends by time.
    if (timer.getDuration() >= 0) {
        timer.update(dt);
        if (!timer.isExpired()) return false;
    }
    if (wait) {
        const SpriteExt* sprite = spriteOf(*this);
        // With wait, the task keeps running while the sprite's current record still has cycles.
        if (sprite && sprite->currentRecord.cycles > 0) return false;
    }
    return true;
}
