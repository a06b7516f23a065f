// Task's Lua face: the class "Task" with its read-out "workTarget". A self that is not a Task
// does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Task.h"

namespace {

// Through the virtual table, so that derived tasks answer.
Target luaGetWorkTarget(Task* self) { return self->getWorkTarget(); }

}  // namespace

void Task::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Modifier")) QV::Modifier::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Modifier");
    if (!cls.isTable()) {
        QV::log("Task: the engine scripts did not create the Lua class \"Task\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["workTarget"] = QV::boundFunction(state, &luaGetWorkTarget);
}
