// EventObject's Lua face: the class "EventObject" over "Object": the input part's names, then the
// scripts' two switches and two counters. A self that is not an EventObject does nothing and
// returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/input/InputListener.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/EventObject.h"

namespace {

// Each getter reads the field as it stands. Of the four, draw and updatePointer use doRender and
// useCustomCursor; numSteps and stepsDone are only stored.
bool luaGetDoRender(EventObject* self) { return self->doRender; }
bool luaGetUseCustomCursor(EventObject* self) { return self->useCustomCursor; }
int32_t luaGetNumSteps(EventObject* self) { return self->numSteps; }
int32_t luaGetStepsDone(EventObject* self) { return self->stepsDone; }
// Setters store the value unchecked, so a negative count, or stepsDone above numSteps, is kept as
// given.
void luaSetDoRender(EventObject* self, bool on) { self->doRender = on; }
void luaSetUseCustomCursor(EventObject* self, bool on) { self->useCustomCursor = on; }
void luaSetNumSteps(EventObject* self, int32_t count) { self->numSteps = count; }
void luaSetStepsDone(EventObject* self, int32_t count) { self->stepsDone = count; }

}  // namespace

void EventObject::registerLuaClass(QV::LuaState* state) {
    // The base class is registered first when it is missing, so that createCppClass can derive
    // from it.
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    // Without the class table nothing is bound, and the log line is the only trace.
    if (!cls.isTable()) {
        QV::log("EventObject: the engine scripts did not create the Lua class \"EventObject\"\n");
        return;
    }
    QV::iInputListener::registerLua(state, cls);

    // Reads and writes of the four names go through the getters and setters tables, so both tables
    // carry every name.
    QV::LuaVar getters = cls.getGettersTable();
    getters["doRender"] = QV::boundFunction(state, &luaGetDoRender);
    getters["useCustomCursor"] = QV::boundFunction(state, &luaGetUseCustomCursor);
    getters["numSteps"] = QV::boundFunction(state, &luaGetNumSteps);
    getters["stepsDone"] = QV::boundFunction(state, &luaGetStepsDone);

    QV::LuaVar setters = cls.getSettersTable();
    setters["doRender"] = QV::boundFunction(state, &luaSetDoRender);
    setters["useCustomCursor"] = QV::boundFunction(state, &luaSetUseCustomCursor);
    setters["numSteps"] = QV::boundFunction(state, &luaSetNumSteps);
    setters["stepsDone"] = QV::boundFunction(state, &luaSetStepsDone);
}
