#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
}

// The level's scripted goal. Its behaviour lives in the Lua functions of its table (copied from
// the level description's "eventDesc"); the level ticks it and offers it the pointer's presses,
// clicks, releases and moves, calling those functions by name. Registered as "Event" (base
// "LuaObject"); made through the shared-object factory and owned by the level through a shared
// pointer. Main thread only.
class Event : public QV::BaseObject, public QV::LuaObject {
public:
    static constexpr const char* kClassName = "Event";

    Event();
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The table's "onTick"(self, dt) when it holds a true value there; dt in milliseconds.
    void tick(int32_t dt);
    // The table's "onMouseMoved"(self, x, y, leftButtonDown) when it holds a true value there;
    // the truth of its result, false without one.
    bool onMouseMoved(float x, float y, bool leftButtonDown);

    // The Lua class "Event" (base "LuaObject"), in EventLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
