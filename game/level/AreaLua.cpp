// Area's Lua face: the class "Area" over "Sprite" with its points as new tables on every read
// (changing one changes nothing of the area). A self that is not an Area does nothing and
// returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Area.h"

namespace {

QV::LuaVar pointsArray(Area* self, const QV::QVVector<QV::Point_t<float>>& points) {
    QV::LuaVar array = self->getLuaTable().newTable();
    for (const QV::Point_t<float>& point : points) {
        QV::LuaVar entry = array.appendTable();
        QV::pointToLua(point, entry);
    }
    return array;
}

QV::Point_t<float> luaEntrance(Area* self) { return self->firstEntrance(); }
QV::Point_t<float> luaExit(Area* self) { return self->firstExit(); }
QV::LuaVar luaEntrances(Area* self) { return pointsArray(self, self->entrances); }
QV::LuaVar luaExits(Area* self) { return pointsArray(self, self->exits); }

}  // namespace

void Area::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) {
        QV::log("Area: the engine scripts did not create the Lua class \"Area\"\n");
        return;
    }
    // Set-up appends these itself.
    QV::bindSetupKeys(cls, {"entranceList", "exitList"});
    QV::LuaVar getters = cls.getGettersTable();
    getters["entrance"] = QV::boundFunction(state, &luaEntrance);
    getters["exit"] = QV::boundFunction(state, &luaExit);
    getters["entrances"] = QV::boundFunction(state, &luaEntrances);
    getters["exits"] = QV::boundFunction(state, &luaExits);
}
