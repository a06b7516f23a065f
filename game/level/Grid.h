#pragma once
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
}

// The level's walk grid, drawn in the grid layer. What it has so far: its place in the level
// (the level keeps it and appends it to its grid layer); the cells and paths come later.
// Registered as "Grid" (base "Sprite"). Owned through its reference count. Main thread only.
class Grid : public QV::Sprite {
public:
    static constexpr const char* kClassName = "Grid";

    Grid();
    ~Grid() override;

    // The Lua class "Grid" (base "Sprite"), in GridLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
