#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "game/level/Path.h"
#include "game/level/Target.h"
#include "game/level/Task.h"

namespace QV {
class Graphics;
class LuaState;
}  // namespace QV

class Actor;
class Character;

// A character's walk to a target. The route is an A* search over the level's walk grid, smoothed
// into slants and arcs (a straight line without a grid, when the target is closer than a cell,
// when the search finds nothing, or when the task's Lua "straight" is true); the character covers
// it at its walk speed (slower facing up or down by its verticalWalkMultiplier, halved on slow
// cells), faces the way it goes and plays "walk", and the walk ends when it stands exactly on the
// target's rounded position. Cells are looked at only when the route is built: an obstacle that
// appears later is walked through. A target that moves gets a new route from where the character
// stands. A walk to a queue place links the character to the place and stays its task, waiting,
// until the place is at the front; it follows the character's place as the queue moves up.
// Registered as "WalkToTask" (base "Task"). Owned like every task. Main thread only.
class WalkToTask : public Task {
public:
    static constexpr const char* kClassName = "WalkToTask";
    // directionOnFinish: the facings of Character, and none.
    static constexpr int32_t kNoDirection = 4;
    // Walk flags: the blocking mask of the search. kRespectBlocking keeps off obstacle cells and
    // obstruction locks; each other bit closes the cells that carry it. Outside stories a walk
    // adds its walker's own bit, so that cells marked for a kind of walker are kept from it.
    static constexpr int32_t kRespectBlocking = 0x01;
    static constexpr int32_t kHeroFlag = 0x08;
    static constexpr int32_t kCustomerFlag = 0x10;
    static constexpr int32_t kGuestFlag = 0x20;
    // Cell flags of slow ground: half speed, and the facing only along the other axis.
    static constexpr int32_t kSlowUpDownCell = 0x02;     // faces up or down only
    static constexpr int32_t kSlowLeftRightCell = 0x04;  // faces left or right only
    // The level object whose walks carry kGuestFlag.
    static constexpr const char* kGuestName = "zunie";

    WalkToTask();
    // Towards the target; the actor is set when the task is given to one.
    explicit WalkToTask(const Target& target);
    // The actor's walk towards the target.
    WalkToTask(Actor* actor, const Target& target);
    ~WalkToTask() override;

    // ---- Task
    // False (refused) without a character, for a target that names nothing and when the
    // character already stands on the target. Else the queue link is taken or dropped, the route
    // built, "newAnimationWalkSpeed" applied, the target's cell locked with doWalkToLock, "walk"
    // played and a first step of 0 ms made.
    bool taskStart() override;
    // Walking stops; the character plays its default animation.
    void cancel() override;
    // Walking stops; outside a queue the default animation plays with playDefaultOnFinish and a
    // directionOnFinish below kNoDirection becomes the facing; then onWalkFinished.
    void taskFinish() override;
    // One step along the route; true once on the target (or without a character, or when the
    // target has gone).
    bool taskUpdate(int32_t dt) override;
    bool isWalk() const override { return true; }

    // ---- WalkToTask
    // While walking, each segment of the route as a black line, then a white one shifted by
    // (1, 1), in the graphics' current transform.
    virtual void drawPath(QV::Graphics& graphics);
    // The route from the actor's position to the target's rounded position.
    void buildPath();
    // Whether point is exactly the destination and the walk is over there: at a queue place
    // only when the place is at the front (else waiting is set).
    bool arrive(const QV::Point_t<float>& point, const QV::Point_t<float>& destination);

    const Target& getTarget() const { return target; }
    void setTarget(const Target& value) { target = value; }
    bool isWalking() const { return walking; }

    // The scheduler's walks in front of tasks become WalkToTasks that play the default animation
    // at their end. Called where the game registers its classes.
    static void installWalkMaker();

    // The Lua class "WalkToTask" (base "Task"), in WalkToTaskLua.cpp: "playDefaultOnFinish"
    // (read and write), "ignoreBlocking" (read and write), "directionOnFinish" ("up", "down",
    // "left", "right"; nil for none; any other value sets none) and the write-only "target".
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order.
    QV::Point_t<float> startPoint;  // the actor's position when the route was built
    Target target;
    QV::Point_t<float> destination;  // the target's rounded position when the route was built
    Path path;
    float progress = 0.0f;  // units walked along path since it was built
    bool waiting = false;   // at a queue place that is not at the front
    bool playDefaultOnFinish = false;
    bool walking = false;
    int32_t walkFlags = kRespectBlocking;
    int32_t directionOnFinish = kNoDirection;

private:
    // The actor as a character, or null.
    Character* getCharacter() const;
    // The target is a queue place, or was one that has gone since the walk started.
    bool isQueueWalk() const;
    // The task's own Lua field "straight" as a truth value.
    bool isStraight() const;

    bool startedToQueuePlace = false;
};
