#pragma once
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
}

// The tutorial's spotlight over the shop level: a full-screen frame whose clear window follows a
// chosen node. What it has so far: it starts hidden and draws nothing; the level makes one with
// its head-up bars and hands it to scripts (Lua "getFocusLayer"). Registered as "Focus9Slice"
// (base "Sprite"). Owned through its reference count by its parent. Main thread only.
class Focus9Slice : public QV::Sprite {
public:
    static constexpr const char* kClassName = "Focus9Slice";

    // At (0, 0), without an image, hidden.
    Focus9Slice();
    ~Focus9Slice() override;

    // The Lua class "Focus9Slice" (base "Sprite"), in Focus9SliceLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
