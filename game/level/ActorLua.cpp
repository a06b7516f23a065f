// Actor's Lua members, bound into the classes of its owners.
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Actor.h"

namespace {

// Lua truth, as every boolean setter.
void luaSetAcceptingTasks(Actor* self, bool on) { self->setAcceptingTasks(on); }

}  // namespace

void Actor::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    if (!cls.isTable()) return;
    QV::LuaVar setters = cls.getSettersTable();
    setters["acceptingTasks"] = QV::boundFunction(state, &luaSetAcceptingTasks);
}
