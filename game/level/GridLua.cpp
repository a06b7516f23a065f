// Grid's Lua face: the class "Grid".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Grid.h"

void Grid::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) QV::log("Grid: the engine scripts did not create the Lua class \"Grid\"\n");
}
