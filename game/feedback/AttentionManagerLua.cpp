// AttentionManager's Lua face: the class "AttentionManager" with its points as read-only
// properties. A self that is not an attention manager does nothing and returns nil.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/feedback/AttentionManager.h"

namespace {

int32_t luaPoints(AttentionManager* self) { return self->points; }
int32_t luaMaxPoints(AttentionManager* self) { return self->maxPoints; }

}  // namespace

void AttentionManager::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "AttentionManager", "LuaObject");
    if (!cls.isTable()) {
        QV::log("AttentionManager: the engine scripts did not create the Lua class \"AttentionManager\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["points"] = QV::boundFunction(state, &luaPoints);
    getters["maxPoints"] = QV::boundFunction(state, &luaMaxPoints);
}
