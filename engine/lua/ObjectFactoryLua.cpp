// The registry's Lua face: QV.getCppClassNames.
#include <boost/function.hpp>
#include <memory>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"

namespace QV {

// Without an open state holding an engine table, nothing is bound.
void ObjectFactory::registerLuaFunctions() {
    if (!state || !state->isOpen()) return;
    LuaVar engineTable = state->getEngineTable();
    if (!engineTable.isTable()) return;
    LuaTableRef field = engineTable["getCppClassNames"];
    // The closure copies the shared slot rather than this and reads it on each call, so it sees
    // the null the destructor leaves.
    std::shared_ptr<ObjectFactory*> registry = liveSelf;
    LuaWrapperRet<LuaVar>::push(state, [registry]() {
        const ObjectFactory* live = *registry;
        return live ? live->getCppClassNames() : LuaVar();
    });
    field.assignFromStack();
}

}  // namespace QV
