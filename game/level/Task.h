#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Object.h"
#include "game/level/Target.h"

namespace QV {
class GameNode;
class LuaState;
}  // namespace QV

class Actor;

// One unit of work of one actor, run by the level's task scheduler (TaskSystem) and, being a
// modifier, also inside modifier trees. What it has so far: its actor, whether it may be queued,
// where its actor must stand, and the two questions the level asks its running tasks about the
// pointer. Registered as "Task" (base "Modifier"). Owned through shared pointers (the task
// system's lists); an actor's task list holds it weakly. Main thread only.
class Task : public QV::Modifier {
public:
    static constexpr const char* kClassName = "Task";

    Task();
    ~Task() override;

    // ---- Task, in the order derived tasks override them
    // Whether the task may be queued for its actor; true here.
    virtual bool canBeAdded();
    // A click at (x, y) in the level's space; true takes it. Not taken here.
    virtual bool click(float x, float y);
    // Where the actor must stand before the task starts: none here.
    virtual Target getWorkTarget();
    // The object the pointer should highlight while the task runs; none here.
    virtual QV::SmartPtr<Object> getMouseOverObject();

    // ---- Actor
    // Stores the actor and links to the node that carries it (an actor that is no node is never
    // reported by getActor).
    void setActor(Actor* value);
    // The actor while the node that carries it lives; else null. Borrowed.
    Actor* getActor() const;

    // The Lua class "Task" (base "Modifier"), in TaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    Actor* actor = nullptr;              // not owned; counts only while actorNode lives
    QV::WeakPtr<QV::GameNode> actorNode;
};
