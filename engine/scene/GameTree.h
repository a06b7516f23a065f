#pragma once
#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;

// The root of everything that is ticked and drawn. Created once by the application (component
// "GameTree"), held by it through SmartPtr and handed to the per-frame tasks as their root.
// Scripts reach it as the global "gameTree". Main thread only.
class GameTree : public GameNode {
public:
    // With a Lua state: publishes the tree's table as "gameTree", with the diagnostic entries
    // "logVisibleSprites" and "logAll" (both without output). The table lives in the
    // application's state, so the given state should be that one.
    explicit GameTree(LuaState* state = nullptr);
    // Clears "gameTree" when it still names this tree.
    ~GameTree() override;

    // A diagnostic entry kept for scripts; it logs nothing.
    static void logAll() {}
};

}  // namespace QV
