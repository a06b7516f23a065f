// Dialog's Lua face: the class "Dialog" with its methods and properties. No behaviour lives
// here; every binding forwards to one dialog operation. A self that is not a dialog makes a
// binding do nothing and return nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Dialog.h"

namespace QV {
namespace {

void luaAddComponent(Dialog* self, GameNode* node) {
    if (node) self->addComponent(SmartPtr<GameNode>(node), true);
}

Layer* luaGetComponents(Dialog* self) { return self->getComponents().get(); }

// The native command handler, which C++ subclasses override; scripts that replace
// "handleCommand" reach the built-in one through this.
void luaHandleCommand(Dialog* self, const utf8string& command, GameNode* sender) {
    self->handleCommand(command, sender);
}

}  // namespace

void Dialog::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Dialog", "Sprite");
    if (!cls.isTable()) {
        log("Dialog: the engine scripts did not create the Lua class \"Dialog\"\n");
        return;
    }
    // What the native setup reads, each only with the right type: the generic description copy
    // must not apply them again (a string "no" through a bool setter would read as true) or
    // store them as data.
    bindSetupKeys(cls, {"inputActive", "selfInputActive", "childrenInputActive", "modal", "components", "autoCenter",
                        "autoEnlarge", "coverColor", "background", "painter", "roundAllPositions", "minWidth",
                        "minHeight", "onShow", "onClose", "onHide"});
    iInputListener::registerLua(state, cls);

    bindSetter(cls, "setAutoEnlarge", "autoEnlarge", boundMethod(state, &Dialog::setAutoEnlarge));
    bindSetter(cls, "setAutoCenter", "autoCenter", boundMethod(state, &Dialog::setAutoCenter));
    bindGetter(cls, "getMinWidth", "minWidth", boundMethod(state, &Dialog::getMinWidth));
    bindGetter(cls, "getMinHeight", "minHeight", boundMethod(state, &Dialog::getMinHeight));
    bindGetter(cls, "isAutoEnlarge", "autoEnlarge", boundMethod(state, &Dialog::isAutoEnlarge));
    bindGetter(cls, "isAutoCenter", "autoCenter", boundMethod(state, &Dialog::isAutoCenter));
    cls["addComponent"] = boundFunction(state, &luaAddComponent);
    cls["getComponents"] = boundFunction(state, &luaGetComponents);
    cls["close"] = boundMethod(state, &Dialog::close);
    cls["show"] = boundMethod(state, &Dialog::show);
    cls["cpp_handleCommand"] = boundFunction(state, &luaHandleCommand);

    LuaVar setters = cls.getSettersTable();
    setters["minWidth"] = boundMethod(state, &Dialog::setWidth);
    setters["minHeight"] = boundMethod(state, &Dialog::setHeight);
    setters["dialogCenterOffsetX"] = boundMethod(state, &Dialog::setCenterOffsetX);
    setters["dialogCenterOffsetY"] = boundMethod(state, &Dialog::setCenterOffsetY);
}

}  // namespace QV
