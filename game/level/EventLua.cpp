// Event's Lua face: the class "Event" over "LuaObject" with the built-in answers of its hooks
// (the milestones do nothing, "onClick" does not take the click), "passStep" and "failStep".
// A description or a script class replaces any of them by a function of the same name. A self
// that is not an Event does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Event.h"

namespace {

void luaIgnore(Event* /*self*/) {}
bool luaOnClick(Event* /*self*/, const QV::LuaVar& /*object*/) { return false; }
void luaPassStep(Event* self) { self->passStep(); }
void luaFailStep(Event* self) { self->failStep(); }
// Bound as a property read, as the class has always had it: reading "eventEnded" ends the
// event as failed (the flag reads as false) and returns nothing.
void luaEventEnded(Event* self, bool allPassed) { self->eventEnded(allPassed); }

}  // namespace

void Event::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) {
        QV::log("Event: the engine scripts did not create the Lua class \"Event\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["eventEnded"] = QV::boundFunction(state, &luaEventEnded);

    for (const char* milestone :
         {"onShiftStart", "onShiftClose", "onShiftFinish", "onShiftPendingFinish", "onStep", "onShiftFinishStart"}) {
        cls[milestone] = QV::boundFunction(state, &luaIgnore);
    }
    cls["onClick"] = QV::boundFunction(state, &luaOnClick);
    cls["passStep"] = QV::boundFunction(state, &luaPassStep);
    cls["failStep"] = QV::boundFunction(state, &luaFailStep);
}
