#pragma once
#include "game/level/Area.h"

namespace QV {
class LuaState;
}

// An area under its own class name: the shop's rooms. Adds nothing to Area. Registered as "Room"
// (base "Area"). Owned like Area. Main thread only.
class Room : public Area {
public:
    static constexpr const char* kClassName = "Room";

    Room();
    ~Room() override;

    // The Lua class "Room" (base "Area"), in RoomLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
