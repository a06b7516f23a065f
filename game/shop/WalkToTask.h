#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "game/level/Target.h"
#include "game/level/Task.h"

namespace QV {
class LuaState;
}

class Actor;
class Character;

// A character's walk to a target. What it has so far is the least walk: a straight line from
// where the character stands to the target's world position rounded to whole units (the grid's
// routes come later), covered at the character's "walkSpeed" (600 units a second by default, at
// least 1) and ending when the character stands exactly on that point; a target that moves sets
// the line up again from where the character is. A walk that starts on its target refuses to
// start. At its end the character may play its default animation and face a given way.
// Registered as "WalkToTask" (base "Task"). Owned like every task. Main thread only.
class WalkToTask : public Task {
public:
    static constexpr const char* kClassName = "WalkToTask";
    // directionOnFinish: the facings of Character, and none.
    static constexpr int32_t kNoDirection = 4;

    WalkToTask();
    // Towards the target; the actor is set when the task is given to one.
    explicit WalkToTask(const Target& target);
    // The actor's walk towards the target.
    WalkToTask(Actor* actor, const Target& target);
    ~WalkToTask() override;

    // ---- Task
    // False (refused) without a character or when it already stands on the target; else the
    // line is set up, "walk" plays and a first step of 0 ms is made.
    bool taskStart() override;
    // Walking stops; the character plays its default animation.
    void cancel() override;
    // Walking stops; with playDefaultOnFinish the default animation plays, and a directionOnFinish
    // below kNoDirection becomes the character's facing.
    void taskFinish() override;
    // One step along the line; true once on the target (or without a character).
    bool taskUpdate(int32_t dt) override;
    bool isWalk() const override { return true; }

    // ---- WalkToTask
    // The line from the actor's position to the rounded target.
    void buildPath();
    // Whether point is exactly the destination; arriving ends the walking.
    bool arrive(const QV::Point_t<float>& point, const QV::Point_t<float>& destination);

    const Target& getTarget() const { return target; }
    void setTarget(const Target& value) { target = value; }
    bool isWalking() const { return walking; }

    // The Lua class "WalkToTask" (base "Task"), in WalkToTaskLua.cpp: "playDefaultOnFinish"
    // (read and write), "directionOnFinish" ("up", "down", "left", "right"; nil for none; any
    // other value sets none) and the write-only "target".
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order.
    QV::Point_t<float> startPoint;
    Target target;
    QV::Point_t<float> destination;
    QV::QVVector<QV::Point_t<float>> path;
    float progress = 0.0f;  // units walked along path since it was set up
    bool waiting = false;
    bool playDefaultOnFinish = false;
    bool walking = false;
    int32_t walkFlags = 0x01;
    int32_t directionOnFinish = kNoDirection;

private:
    // The actor as a character, or null.
    Character* getCharacter() const;
};
