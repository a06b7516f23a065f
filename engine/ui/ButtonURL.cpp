// The URL button: its address, read from and written to descriptions, and the click that opens it.
#include "engine/ui/ButtonURL.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Renderer.h"

namespace QV {

ButtonURL::ButtonURL(float x, float y) : Button(x, y) { setLuaClass("ButtonURL"); }

ButtonURL::~ButtonURL() = default;

void ButtonURL::callOnClick() {
    SmartPtr<GameNode> keep(this);  // the handler may drop the last other reference
    if (url.empty()) {
        log("ButtonURL \"" + getName() + "\": no address to open\n");
    } else {
        Renderer* renderer = getApplicationRenderer();
        // shellOpen logs why it refused an address; this line says which button asked.
        if (!shellOpen(renderer ? renderer->getWindow() : nullptr, url)) {
            log("ButtonURL \"" + getName() + "\": the address was not opened\n");
        }
    }
    Button::callOnClick();
}

void ButtonURL::reset() {
    Button::reset();
    url = utf8string();
}

void ButtonURL::writeDescription(LuaVar& desc) const {
    Button::writeDescription(desc);
    if (!desc.isTable() || url.empty()) return;
    desc.setNamedField("URL", LuaVar::fromString(desc.getState(), url));
}

void ButtonURL::setup(const LuaVar& desc) {
    Button::setup(desc);
    if (!desc.isTable()) return;
    const LuaVar value = desc.getField("url|URL");
    if (value.isString()) url = value.toString();
}

SmartPtr<GameNode> ButtonURL::ButtonURLFactory::create(const LuaVar& desc) {
    SmartPtr<ButtonURL> button(new ButtonURL(0.0f, 0.0f));
    LuaObject& scriptable = *button;
    scriptable.setup(desc);
    scriptable.layout();
    return button;
}

}  // namespace QV
