// Switch's Lua face: the class "Switch". Every binding forwards to the switch; a self that is not
// a switch does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Switch.h"

namespace QV {
namespace {

// A sprite object or a node name; anything else changes nothing.
void luaSetExtraLabel(Switch* self, const LuaVar& value) { self->setExtraLabel(value); }

}  // namespace

void Switch::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Button")) Button::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Switch", "Button");
    if (!cls.isTable()) {
        log("Switch: the engine scripts did not create the Lua class \"Switch\"\n");
        return;
    }
    bindSetupKeys(cls, {"group", "checked", "onSound", "offSound"});

    bindSetter(cls, "setChecked", "checked", boundMethod(state, &Switch::setChecked));
    bindGetter(cls, "isChecked", "checked", boundMethod(state, &Switch::isChecked));
    bindSetter(cls, "setGroup", "group", boundMethod(state, &Switch::setGroup));
    bindGetter(cls, "getGroup", "group", boundMethod(state, &Switch::getGroup));
    bindGetter(cls, "isGrouped", "grouped", boundMethod(state, &Switch::isGrouped));
    bindSetter(cls, "setExtraLabel", "extraSprite", boundFunction(state, &luaSetExtraLabel));
    bindGetter(cls, "getExtraLabel", "extraSprite", boundMethod(state, &Switch::getExtraLabel));

    LuaVar setters = cls.getSettersTable();
    LuaVar getters = cls.getGettersTable();
    setters["reactWhenChecked"] = boundMethod(state, &Switch::setReactWhenChecked);
    getters["reactWhenChecked"] = boundMethod(state, &Switch::getReactWhenChecked);
}

}  // namespace QV
