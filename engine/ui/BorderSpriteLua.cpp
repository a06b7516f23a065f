// BorderSprite's Lua face: the class "BorderSprite", whose six names are each a method and a
// property setter (there are no getters). A self that is not a border sprite makes a binding do
// nothing and return nil; a value of the wrong kind is ignored. None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/ui/BorderSprite.h"

namespace QV {
namespace {

// Numbers only: anything else leaves the border as it is.
void setNumber(float& field, const LuaVar& value) {
    if (value.isNumber()) field = luaNumberToFloat(value.toNumber());
}

void luaSetBorderLeft(BorderSprite* self, const LuaVar& value) { setNumber(self->borderLeft, value); }
void luaSetBorderRight(BorderSprite* self, const LuaVar& value) { setNumber(self->borderRight, value); }
void luaSetBorderTop(BorderSprite* self, const LuaVar& value) { setNumber(self->borderTop, value); }
void luaSetBorderBottom(BorderSprite* self, const LuaVar& value) { setNumber(self->borderBottom, value); }

// Only the exact text "outside" selects the outside mode; any other text the normal one.
void luaSetStretch(BorderSprite* self, const LuaVar& value) {
    if (!value.isString()) return;
    self->setOutside(value.toString() == "outside");
}

// "x" or else [1], "y" or else [2]; a component the table does not give keeps its value.
void luaSetCenterOffset(BorderSprite* self, const LuaVar& value) {
    if (!value.isTable()) return;
    LuaVar x = value.getField("x");
    if (!x.isNumber()) x = value.getIndex(1);
    if (x.isNumber()) self->centerOffset.x = luaNumberToFloat(x.toNumber());
    LuaVar y = value.getField("y");
    if (!y.isNumber()) y = value.getIndex(2);
    if (y.isNumber()) self->centerOffset.y = luaNumberToFloat(y.toNumber());
}

}  // namespace

void BorderSprite::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "BorderSprite", "Sprite");
    if (!cls.isTable()) {
        log("BorderSprite: the engine scripts did not create the Lua class \"BorderSprite\"\n");
        return;
    }
    // "roundPos" and "aspectRatioCorrected" come with the base class's setters.
    bindSetter(cls, "borderLeft", "borderLeft", boundFunction(state, &luaSetBorderLeft));
    bindSetter(cls, "borderRight", "borderRight", boundFunction(state, &luaSetBorderRight));
    bindSetter(cls, "borderTop", "borderTop", boundFunction(state, &luaSetBorderTop));
    bindSetter(cls, "borderBottom", "borderBottom", boundFunction(state, &luaSetBorderBottom));
    bindSetter(cls, "stretch", "stretch", boundFunction(state, &luaSetStretch));
    bindSetter(cls, "centerOffset", "centerOffset", boundFunction(state, &luaSetCenterOffset));
}

}  // namespace QV
