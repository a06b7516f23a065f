// Button's Lua face: the class "Button" with its methods and properties, and the compilation of
// click handlers given as code. A self that is not a button makes a binding do nothing and
// return nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace QV {
namespace {

Label* luaGetLabel(Button* self) { return self->getLabel().get(); }

// A label object (checked to be a live label) or a description table; anything else is nil.
void luaSetLabel(Button* self, const LuaVar& value) { self->setLabel(value); }

void luaSetSoundId(Button* self, const utf8string& id, const LuaVar& name) {
    self->setSoundId(id, name.isString() ? name.toString() : utf8string());
}

float luaGetHitMaskThreshold(Button* self) { return self->getHitMaskThreshold(); }
void luaSetHitMaskThreshold(Button* self, float value) { self->setHitMaskThreshold(value); }

}  // namespace

void Button::setOnClickCode(const utf8string& code) {
    if (!table.isTable()) return;
    LuaState* state = table.getState();
    table.setNamedField("__onClickString", LuaVar::fromString(state, code));
    // Compiled as text, never run here: the engine's loadstring refuses precompiled chunks, and
    // the prefix makes the text the body of a function of self. The chunk name says where a
    // failing handler came from.
    const utf8string parentName = getParent() ? getParent()->getName() : utf8string();
    const utf8string chunkName = "=onClick of " + parentName + ":" + getName();
    const LuaVar loader = state->getGlobals().getField("loadstring");
    if (!loader.isFunction()) {
        log("Button \"" + getName() + "\": no loadstring; \"onClick\" text not compiled\n");
        return;
    }
    const LuaVar compiled = loader.call(utf8string("local self = ...\n") + code, chunkName);
    if (compiled.isFunction()) {
        table.setNamedField("onClick", compiled);
        return;
    }
    utf8string why = "unknown error";
    if (compiled.isTable() && compiled.getIndex(2).isString()) why = compiled.getIndex(2).toString();
    log("Button \"" + getName() + "\": \"onClick\" text does not compile: " + why + "\n");
}

void Button::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Button", "Sprite");
    if (!cls.isTable()) {
        log("Button: the engine scripts did not create the Lua class \"Button\"\n");
        return;
    }
    // What the native setup reads, each only with the right type: the generic description copy
    // must neither apply them again through the property setters nor keep them as data.
    bindSetupKeys(cls, {"inputActive", "selfInputActive", "childrenInputActive", "modal", "hitmask", "hitMask",
                        "hitMaskFrame", "enabled", "hasHighlightFrame", "hasPressedDownFrame", "hasDisabledFrame",
                        "currentFeedbackAlpha", "fireOnDown", "blockInputDuringFlash", "sounds", "flash",
                        "clickSound", "overSound", "disabledSound", "soundSection", "fireKey", "onClick"});
    iInputListener::registerLua(state, cls);

    bindSetter(cls, "setEnabled", "enabled", boundMethod(state, &Button::setEnabled));
    bindGetter(cls, "isEnabled", "enabled", boundMethod(state, &Button::isEnabled));
    bindSetter(cls, "setCaption", "text", boundMethod(state, &Button::setCaption));
    bindGetter(cls, "getText", "text", boundMethod(state, &Button::getText));
    bindGetter(cls, "getLabel", "label", boundFunction(state, &luaGetLabel));
    bindSetter(cls, "label", "label", boundFunction(state, &luaSetLabel));
    cls["setSoundId"] = boundFunction(state, &luaSetSoundId);

    LuaVar setters = cls.getSettersTable();
    LuaVar getters = cls.getGettersTable();
    setters["highlightAlpha"] = boundMethod(state, &Button::setHighlightAlpha);
    setters["downScale"] = boundMethod(state, &Button::setDownScale);
    getters["downScale"] = boundMethod(state, &Button::getDownScale);
    setters["hitMaskThreshold"] = boundFunction(state, &luaSetHitMaskThreshold);
    getters["hitMaskThreshold"] = boundFunction(state, &luaGetHitMaskThreshold);
}

}  // namespace QV
