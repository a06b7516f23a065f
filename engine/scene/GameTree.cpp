// The game tree and its Lua global.
#include "engine/scene/GameTree.h"

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {
namespace {

void doNothing() {}

LuaVar boundFunction(LuaState* state, void (*function)()) {
    pushLuaFunction(state, function);
    LuaVar bound(state);
    bound.popFromStack();
    return bound;
}

}  // namespace

GameTree::GameTree(LuaState* state) {
    if (!state || !state->isOpen() || !table.isTable()) return;
    state->globalRef("gameTree") = table;
    table.setNamedField("logVisibleSprites", boundFunction(state, &doNothing));
    table.setNamedField("logAll", boundFunction(state, &GameTree::logAll));
}

GameTree::~GameTree() {
    // A closed state has nothing left to clear.
    if (!table.getRawState() || !table.isTable()) return;
    LuaState* state = table.getState();
    LuaTableRef global = state->globalRef("gameTree");
    if (global.get() == table) global = LuaVar(state);
}

}  // namespace QV
