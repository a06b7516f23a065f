// Modifier's Lua face: the class "Modifier" with its properties and methods. No behaviour lives
// here; every binding forwards to one modifier operation.
#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// Results are handed back as the modifier's table rather than as the object: a modifier that
// ends up in no list (also without a parent) is gone before the result is pushed, and its
// table then reads as a deleted object instead of a dangling one.
LuaVar tableOf(const ModifierPtr& m) { return m ? m->getLuaTable() : LuaVar(); }

// A group name that is not a string counts as the empty name.
utf8string groupNameFrom(const LuaVar& value) { return value.isString() ? value.toString() : utf8string(); }

}  // namespace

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
    // nil outside 0 .. count - 1.
    cls["getChild"] =
        boundFunction(state, +[](Modifier* self, int index) -> Modifier* { return self->getChild(index).get(); });

    cls["add"] = boundFunction(
        state, +[](Modifier* self, LuaVar value) { return tableOf(self->add(modifierFromLua(value))); });
    cls["atEnd"] = boundFunction(
        state, +[](Modifier* self, LuaVar value) { return tableOf(self->atEnd(modifierFromLua(value))); });
    // "then" is a Lua keyword, so scripts reach it as m["then"](m, step); the same function.
    cls["then"] = cls["atEnd"].get();
    cls["also"] = boundFunction(
        state, +[](Modifier* self, LuaVar value) { return tableOf(self->also(modifierFromLua(value))); });
    cls["addGroup"] = boundFunction(
        state, +[](Modifier* self, LuaVar groupName) { return tableOf(self->addGroup(groupNameFrom(groupName))); });
    cls["atEndGroup"] = boundFunction(state, +[](Modifier* self, LuaVar groupName) {
        return tableOf(self->atEndGroup(groupNameFrom(groupName)));
    });
    cls["alsoGroup"] = boundFunction(state, +[](Modifier* self, LuaVar groupName) {
        return tableOf(self->alsoGroup(groupNameFrom(groupName)));
    });
}

}  // namespace QV
