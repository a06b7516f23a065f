// Slider's Lua face: the class "Slider". Every binding forwards to the slider; a self that is not
// a slider does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace QV {
namespace {

// A button object; a description table made into a button; an image resource name made into a
// new button showing it (centred for the thumb); anything else is none.
SmartPtr<Button> buttonFromLua(const LuaVar& value, bool centred) {
    // A button object passed in is kept as it is and wrapped in a counted pointer; no new button
    // is made for it.
    Button* object = nullptr;
    if (value.toObject(object)) return SmartPtr<Button>(object);  // the global "null" is none
    if (value.isTable()) {
        ObjectFactory* registry = getNodeFactory();
        // Without a node factory, a description table gives no button at all.
        if (!registry) return nullptr;
        SmartPtr<GameNode> node = registry->createFromDescription(value);
        // A description that builds a node other than a Button turns into a null pointer here, and
        // the node that was built is dropped along with `node`.
        return SmartPtr<Button>(dynamic_cast<Button*>(node.get()));
    }
    if (value.isString()) {
        ResourceManager* manager = getApplicationResourceManager();
        // The button is made even without a resource manager; it then has no image.
        SmartPtr<Button> button(new Button(0.0f, 0.0f));
        if (manager) button->setImage(manager->getImage(value.toString()));
        // Only the thumb (centred true) gets anchor kind 4; the step buttons keep the button's
        // default anchor.
        if (centred) button->setAnchorKind(4);
        return button;
    }
    return nullptr;
}

// The thumb is the one centred button. A value that becomes none reaches setThumb as a null
// pointer.
void luaSetButton(Slider* self, const LuaVar& value) { self->setThumb(buttonFromLua(value, true)); }
// Both step buttons are built uncentred and go through the slider's attach methods rather than a
// plain setter.
void luaSetIncreaseButton(Slider* self, const LuaVar& value) {
    self->attachIncreaseButton(buttonFromLua(value, false));
}
void luaSetDecreaseButton(Slider* self, const LuaVar& value) {
    self->attachDecreaseButton(buttonFromLua(value, false));
}
// The Lua setter takes two numbers, x then y, and passes them on as floats.
void luaSetMinPos(Slider* self, float x, float y) { self->setMinPos(x, y); }
void luaSetMaxPos(Slider* self, float x, float y) { self->setMaxPos(x, y); }

}  // namespace

// The base class "Sprite" must exist before createCppClass names it as the parent, so it is
// registered first when it is missing.
void Slider::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Slider", "Sprite");
    // If the class table was not created, nothing is bound and registration stops after the log
    // line.
    if (!cls.isTable()) {
        log("Slider: the engine scripts did not create the Lua class \"Slider\"\n");
        return;
    }
    // Adds the input-listener names to the class, so a slider answers them the way other listeners
    // do.
    iInputListener::registerLua(state, cls);
    // Lists the description keys that setup on a slider accepts.
    bindSetupKeys(cls, {"vertical", "minX", "minY", "maxX", "maxY", "minValue", "maxValue", "value"});

    // Each setter is bound under a method name and a property name. The set names "incButton" and
    // "decButton" are not the same as the get names "increaseButton" and "decreaseButton" below.
    bindSetter(cls, "setButton", "button", boundFunction(state, &luaSetButton));
    bindSetter(cls, "setIncreaseButton", "incButton", boundFunction(state, &luaSetIncreaseButton));
    bindSetter(cls, "setDecreaseButton", "decButton", boundFunction(state, &luaSetDecreaseButton));
    bindSetter(cls, "setEnabled", "enabled", boundMethod(state, &Slider::setEnabled));
    bindSetter(cls, "setValue", "value", boundMethod(state, &Slider::setValue));
    bindSetter(cls, "setMinValue", "minValue", boundMethod(state, &Slider::setMinValue));
    bindSetter(cls, "setMaxValue", "maxValue", boundMethod(state, &Slider::setMaxValue));
    bindSetter(cls, "setVertical", "vertical", boundMethod(state, &Slider::setVertical));
    bindSetter(cls, "setMinPos", "minPos", boundFunction(state, &luaSetMinPos));
    bindSetter(cls, "setMaxPos", "maxPos", boundFunction(state, &luaSetMaxPos));

    bindGetter(cls, "getButton", "button", boundMethod(state, &Slider::getButton));
    bindGetter(cls, "getIncreaseButton", "increaseButton", boundMethod(state, &Slider::getIncreaseButton));
    bindGetter(cls, "getDecreaseButton", "decreaseButton", boundMethod(state, &Slider::getDecreaseButton));
    bindGetter(cls, "isEnabled", "enabled", boundMethod(state, &Slider::isEnabled));
    bindGetter(cls, "getValue", "value", boundMethod(state, &Slider::getValue));
    bindGetter(cls, "getMinValue", "minValue", boundMethod(state, &Slider::getMinValue));
    bindGetter(cls, "getMaxValue", "maxValue", boundMethod(state, &Slider::getMaxValue));
    bindGetter(cls, "isVertical", "vertical", boundMethod(state, &Slider::isVertical));
    bindGetter(cls, "getMinPos", "minPos", boundMethod(state, &Slider::getMinPos));
    bindGetter(cls, "getMaxPos", "maxPos", boundMethod(state, &Slider::getMaxPos));
    // totalWidth and totalHeight are read-only: they have a getter but no setter.
    bindGetter(cls, "getTotalWidth", "totalWidth", boundMethod(state, &Slider::getTotalWidth));
    bindGetter(cls, "getTotalHeight", "totalHeight", boundMethod(state, &Slider::getTotalHeight));
    // These actions are plain methods on the class table, with no property name attached.
    cls["increase"] = boundMethod(state, &Slider::increase);
    cls["decrease"] = boundMethod(state, &Slider::decrease);
    cls["fitThumbRange"] = boundMethod(state, &Slider::fitThumbRange);
    cls["layoutStepButtons"] = boundMethod(state, &Slider::layoutStepButtons);
}

}  // namespace QV
