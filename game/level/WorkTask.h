#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/WeakPtr.h"
#include "game/level/Task.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

class GridNodeLock;
class Object;

// The work of an actor at a level object (the hero at a machine, a customer in a fitting room):
// the actor walks to the object's work target, then the object's Lua work hooks (and the level's
// and the actor's, where scripts define them) decide how the work starts, how long it lasts and
// what a finish, a cancel or a click does. The work object is held weakly: once it is gone every
// hook is skipped, the task refuses to start and ends at its next update. It may reserve the
// grid cell of the work (a position lock, shared, released with the task). Registered as
// "WorkTask" (base "Task"). Owned like every task. Main thread only.
class WorkTask : public Task {
public:
    static constexpr const char* kClassName = "WorkTask";

    WorkTask();
    // Work at the object (none for null); a target that names a place also reserves its cell.
    explicit WorkTask(Object* object, const Target& target = Target());
    ~WorkTask() override;

    // ---- LuaObject
    // The task's set-up, then "target" (an object there becomes the work object) and
    // "positionLock" (the cell it names is reserved). Values that name no object or no cell
    // change nothing.
    void setup(const QV::LuaVar& desc) override;

    // ---- Task
    // The work object's "onAddWorkTaskOn"(task) refuses with an explicit false only.
    bool canBeAdded() override;
    // The level's "onWorkStart"(task) answers; only an explicit false hands the answer to the
    // object's "onWorkStart"(task), after which the actor's "onActorWorkStart"(task, answer)
    // runs. Nil starts; any other answer by its truth.
    bool taskStart() override;
    // The level's, the object's and the actor's finish hooks, in that order.
    void taskFinish() override;
    // The object's "onWorkCancel"(task).
    void cancel() override;
    // The truth of the object's "onWorkClick"(task, x, y).
    bool click(float x, float y) override;
    // The work object's own target.
    Target getWorkTarget() override;
    // The work object while its table has a true "blockInputDuringWork".
    QV::SmartPtr<Object> getMouseOverObject() override;
    // Done when the timer has run its (non-negative) duration or the object's work step says so;
    // both are asked every time.
    bool taskUpdate(int32_t dt) override;

    // ---- WorkTask
    // The object the work happens at while it lives; else null. Borrowed.
    virtual Object* getWorkObject() const;
    void setWorkObject(Object* object);
    // Reserves the cell the target resolves to in the current level's grid, releasing the cell
    // reserved before; a target on no cell changes nothing.
    void setPositionLock(const Target& target);
    // The reserved cell's lock; null without one.
    const GridNodeLock* getPositionLock() const { return positionLock.get(); }

    // The Lua class "WorkTask" (base "Task"), in WorkTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::WeakPtr<Object> workObject;
    boost::shared_ptr<GridNodeLock> positionLock;
};
