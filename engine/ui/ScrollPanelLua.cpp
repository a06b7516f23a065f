// ScrollPanel's Lua face: the class "ScrollPanel". Every binding forwards to the panel; a self
// that is not a panel does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/ui/Slider.h"

namespace QV {
namespace {

// A slider object, or a description table made into a node that is kept when it is a slider;
// anything else (a failed description included) is none, which removes the slider.
SmartPtr<Slider> sliderFromLua(const LuaVar& value) {
    if (!value.isTable()) return nullptr;
    if (Slider* slider = castLuaObject<Slider>(value.getCppPointer())) return SmartPtr<Slider>(slider);
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return nullptr;
    SmartPtr<GameNode> node = registry->createFromDescription(value);
    return SmartPtr<Slider>(dynamic_cast<Slider*>(node.get()));
}

void luaSetHorizontalScroll(ScrollPanel* self, const LuaVar& value) { self->setHorizontalSlider(sliderFromLua(value)); }
void luaSetVerticalScroll(ScrollPanel* self, const LuaVar& value) { self->setVerticalSlider(sliderFromLua(value)); }

void luaOnScrollX(ScrollPanel* self, const LuaVar& slider) {
    self->onScrollX(castLuaObject<Slider>(slider.getCppPointer()));
}
void luaOnScrollY(ScrollPanel* self, const LuaVar& slider) {
    self->onScrollY(castLuaObject<Slider>(slider.getCppPointer()));
}

}  // namespace

void ScrollPanel::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ScrollPanel", "Sprite");
    if (!cls.isTable()) {
        log("ScrollPanel: the engine scripts did not create the Lua class \"ScrollPanel\"\n");
        return;
    }
    iInputListener::registerLua(state, cls);
    bindSetupKeys(cls, {"width", "height", "components"});

    LuaVar setters = cls.getSettersTable();
    LuaVar getters = cls.getGettersTable();
    setters["horizontalScroll"] = boundFunction(state, &luaSetHorizontalScroll);
    getters["horizontalScroll"] = boundMethod(state, &ScrollPanel::getHorizontalSlider);
    setters["verticalScroll"] = boundFunction(state, &luaSetVerticalScroll);
    getters["verticalScroll"] = boundMethod(state, &ScrollPanel::getVerticalSlider);
    setters["scrollLockX"] = boundMethod(state, &ScrollPanel::setScrollLockX);
    getters["scrollLockX"] = boundMethod(state, &ScrollPanel::isScrollLockX);
    setters["scrollLockY"] = boundMethod(state, &ScrollPanel::setScrollLockY);
    getters["scrollLockY"] = boundMethod(state, &ScrollPanel::isScrollLockY);
    setters["doContentClippingLeftRight"] = boundMethod(state, &ScrollPanel::setContentClippingLeftRight);
    setters["doContentClippingTopBottom"] = boundMethod(state, &ScrollPanel::setContentClippingTopBottom);
    setters["contentClipping"] = boundMethod(state, &ScrollPanel::setContentClipping);
    setters["scrollTickDistance"] = boundMethod(state, &ScrollPanel::setScrollTickDistance);
    setters["outOfBoundsMultiplier"] = boundMethod(state, &ScrollPanel::setOutOfBoundsMultiplier);
    getters["scrollArea"] = boundMethod(state, &ScrollPanel::getScrollArea);
    cls["onScrollX"] = boundFunction(state, &luaOnScrollX);
    cls["onScrollY"] = boundFunction(state, &luaOnScrollY);
}

}  // namespace QV
