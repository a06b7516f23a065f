// Timer's Lua face: the class "Timer" with its eleven read-outs, the setters "duration" and
// "active", and "update", "reset" and "setInfinite". A self that is not a Timer does nothing
// and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Timer.h"

namespace {

// Each getter forwards one read-out, so scripts see exactly the C++ values, including an unclamped
// time.
int32_t luaGetDuration(Timer* self) { return self->getDuration(); }
bool luaGetExpired(Timer* self) { return self->isExpired(); }
float luaGetFraction(Timer* self) { return self->getFraction(); }
float luaGetClampedFraction(Timer* self) { return self->getClampedFraction(); }
int32_t luaGetTime(Timer* self) { return self->getTime(); }
int32_t luaGetClampedTime(Timer* self) { return self->getClampedTime(); }
int32_t luaGetTimeLeft(Timer* self) { return self->getTimeLeft(); }
int32_t luaGetClampedTimeLeft(Timer* self) { return self->getClampedTimeLeft(); }
bool luaGetRunning(Timer* self) { return self->isRunning(); }
bool luaGetInfinite(Timer* self) { return self->isInfinite(); }
bool luaGetActive(Timer* self) { return self->isActive(); }

// A negative value set from Lua makes the timer infinite, just as setInfinite does.
void luaSetDuration(Timer* self, int32_t value) { self->setDuration(value); }
void luaSetActive(Timer* self, bool value) { self->setActive(value); }

// Returns true only on the update that reaches the duration, so a script can react once.
bool luaUpdate(Timer* self, int32_t dt) { return self->update(dt); }
void luaReset(Timer* self) { self->reset(); }
void luaSetInfinite(Timer* self) { self->setInfinite(); }

}  // namespace

// The base class is registered first when missing, because createCppClass names "LuaObject" as the
// base of "Timer".
void Timer::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    // On failure, only the log line is left, and the class gets no getters, setters or methods.
    if (!cls.isTable()) {
        QV::log("Timer: the engine scripts did not create the Lua class \"Timer\"\n");
        return;
    }

    // "duration" and "active" appear in both tables, so they read and write as properties, while
    // the other nine are read-only.
    QV::LuaVar getters = cls.getGettersTable();
    getters["duration"] = QV::boundFunction(state, &luaGetDuration);
    getters["expired"] = QV::boundFunction(state, &luaGetExpired);
    getters["fraction"] = QV::boundFunction(state, &luaGetFraction);
    getters["clampedFraction"] = QV::boundFunction(state, &luaGetClampedFraction);
    getters["time"] = QV::boundFunction(state, &luaGetTime);
    getters["clampedTime"] = QV::boundFunction(state, &luaGetClampedTime);
    getters["timeLeft"] = QV::boundFunction(state, &luaGetTimeLeft);
    getters["clampedTimeLeft"] = QV::boundFunction(state, &luaGetClampedTimeLeft);
    getters["running"] = QV::boundFunction(state, &luaGetRunning);
    getters["infinite"] = QV::boundFunction(state, &luaGetInfinite);
    getters["active"] = QV::boundFunction(state, &luaGetActive);

    QV::LuaVar setters = cls.getSettersTable();
    setters["duration"] = QV::boundFunction(state, &luaSetDuration);
    setters["active"] = QV::boundFunction(state, &luaSetActive);

    // These are stored on the class table itself, so scripts call them as methods with the timer
    // as the first argument.
    cls["update"] = QV::boundFunction(state, &luaUpdate);
    cls["reset"] = QV::boundFunction(state, &luaReset);
    cls["setInfinite"] = QV::boundFunction(state, &luaSetInfinite);
}
