// Grid's Lua face: the classes "Grid" and "GridNode" (a grid node is pushed to Lua as a table of
// its own class that holds it under "__cpp").
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Grid.h"

void GridNode::pushToLua(QV::LuaState* state) { toLuaValue(state).push(); }

QV::LuaVar GridNode::toLuaValue(QV::LuaState* state) {
    // One table per node, made on demand: most cells are never named to a script.
    if (!table.isTable()) setLuaClass(kClassName);
    return table.isTable() ? table : QV::LuaVar(state);
}

void Grid::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) {
        QV::log("Grid: the engine scripts did not create the Lua class \"Grid\"\n");
        return;
    }
    // Set-up reads these itself, each only with its type.
    QV::bindSetupKeys(cls, {"gridWidth", "gridHeight", "cellWidth", "cellHeight", "offset"});

    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar nodeClass = QV::createCppClass(state, GridNode::kClassName, "LuaObject");
    if (!nodeClass.isTable()) QV::log("Grid: the engine scripts did not create the Lua class \"GridNode\"\n");
}
