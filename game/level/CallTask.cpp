#include "game/level/CallTask.h"

#include "engine/lua/LuaVar.h"

CallTask::CallTask() { setLuaClass(kClassName); }

CallTask::~CallTask() = default;

bool CallTask::taskStart() {
    const QV::LuaVar& own = getLuaTable();
    const QV::LuaVar start = own.isTable() ? own.getField("start") : QV::LuaVar();
    if (!start.toBool()) return true;
    // The script may end the task or its actor.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    // Several results arrive as one table, which reads as true.
    const QV::LuaVar answer = start.call(own);
    return !(answer.isBoolean() && !answer.toBool());
}
