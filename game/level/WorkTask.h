#pragma once
#include "engine/core/WeakPtr.h"
#include "game/level/Task.h"

namespace QV {
class LuaState;
}

class Object;

// The work of an actor at a level object (the hero at a machine, a customer in a fitting room).
// What it has so far: its work object, held weakly so that the task never keeps the object
// alive. Registered as "WorkTask" (base "Task"). Owned like every task. Main thread only.
class WorkTask : public Task {
public:
    static constexpr const char* kClassName = "WorkTask";

    WorkTask();
    // Work at the object (none for null).
    explicit WorkTask(Object* object);
    ~WorkTask() override;

    // ---- WorkTask
    // The object the work happens at while it lives; else null. Borrowed.
    virtual Object* getWorkObject() const;
    void setWorkObject(Object* object);

    // The Lua class "WorkTask" (base "Task"), in TaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::WeakPtr<Object> workObject;
};
