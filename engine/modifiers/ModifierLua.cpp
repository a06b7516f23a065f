// Modifier's Lua face: the class "Modifier" with its properties and methods. No behaviour lives
// here; every binding forwards to one modifier operation.
#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/modifiers/Modifier.h"
#include "engine/scene/GameNode.h"

namespace QV {

void Modifier::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Modifier", "LuaObject");
    if (!cls.isTable()) {
        log("Modifier: the engine scripts did not create the Lua class \"Modifier\"\n");
        return;
    }
    cls["__tostring"] = boundFunction(state, &LuaObject::luaToString);

    bindGetter(cls, "getName", "name", boundMethod(state, &Modifier::getName));
    bindSetter(cls, "setName", "name", boundMethod(state, &Modifier::setName));
    // The node is kept alive by its tree; the reference taken here only lasts the call.
    bindGetter(cls, "getClient", "client",
               boundFunction(state, +[](Modifier* self) -> GameNode* { return self->getClient().get(); }));
    bindSetter(cls, "setClient", "client", boundMethod(state, &Modifier::setClient));
    // The finished bit itself, not isDone (which counts removal too).
    bindGetter(cls, "getIsDone", "isDone",
               boundFunction(state, +[](Modifier* self) { return (self->getState() & kFinished) != 0; }));
    bindGetter(cls, "getHasChildren", "hasChildren",
               boundFunction(state, +[](Modifier* self) { return !self->getChildren().empty(); }));
    bindGetter(cls, "getHasContents", "hasContents", boundMethod(state, &Modifier::hasContents));
    bindSetter(cls, "setOnTick", "onTick", boundMethod(state, &Modifier::setOnTick));

    cls["setStatus"] = boundMethod(state, &Modifier::setStatus);
    cls["clearStatus"] = boundMethod(state, &Modifier::clearStatus);
    cls["finish"] = boundMethod(state, &Modifier::finish);
    cls["remove"] = boundFunction(state, +[](Modifier* self) { self->setRemoved(true); });
    cls["getChild"] =
        boundFunction(state, +[](Modifier* self, int index) -> Modifier* { return self->getChild(index).get(); });
}

}  // namespace QV
