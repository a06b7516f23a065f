// Grid's Lua face: the classes "Grid" and "GridNode" (a grid node is pushed to Lua as a table of
// its own class that holds it under "__cpp"). The grid's sizes are read-only to scripts: the
// cells are made by set-up alone. A self that is not a Grid does nothing and returns nil; none
// raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Grid.h"

namespace {

int32_t luaCount(Grid* self) { return self->getGridWidth() * self->getGridHeight(); }
int32_t luaGridWidth(Grid* self) { return self->getGridWidth(); }
int32_t luaGridHeight(Grid* self) { return self->getGridHeight(); }
int32_t luaCellWidth(Grid* self) { return self->getCellWidth(); }
int32_t luaCellHeight(Grid* self) { return self->getCellHeight(); }
// Bound as the sizes' setters so that an assignment neither resizes the grid nor leaves a field
// in its table that would hide the size.
void luaIgnoreSize(Grid* /*self*/, const QV::LuaVar& /*value*/) {}

bool luaIsValid(Grid* self, int32_t column, int32_t row) { return self->isValid(column, row); }

// The clamped cell as a light userdata (its LuaObject address, so that the bridge's live-object
// check finds it while the grid keeps it); nil without cells.
QV::LuaVar luaGetNode(Grid* self, int32_t column, int32_t row) {
    GridNode* node = self->getNode(column, row);
    return QV::LuaVar::fromPointer(self->getLuaTable().getState(), node ? static_cast<QV::LuaObject*>(node) : nullptr);
}

}  // namespace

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
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["count"] = QV::boundFunction(state, &luaCount);
    getters["gridWidth"] = QV::boundFunction(state, &luaGridWidth);
    getters["gridHeight"] = QV::boundFunction(state, &luaGridHeight);
    getters["cellWidth"] = QV::boundFunction(state, &luaCellWidth);
    getters["cellHeight"] = QV::boundFunction(state, &luaCellHeight);
    for (const char* size : {"gridWidth", "gridHeight", "cellWidth", "cellHeight"}) {
        setters[size] = QV::boundFunction(state, &luaIgnoreSize);
    }
    cls["isValid"] = QV::boundFunction(state, &luaIsValid);
    cls["getNode"] = QV::boundFunction(state, &luaGetNode);

    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar nodeClass = QV::createCppClass(state, GridNode::kClassName, "LuaObject");
    if (!nodeClass.isTable()) QV::log("Grid: the engine scripts did not create the Lua class \"GridNode\"\n");
}
