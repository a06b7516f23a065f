#pragma once
#include "engine/core/Factory.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/ui/Button.h"

namespace QV {
class GameNode;
class LuaState;
class LuaVar;

// A button that opens a web address in the user's browser when clicked, then runs the button's
// own "onClick". Only absolute http:// and https:// addresses are opened (shellOpen refuses the
// rest): the address comes from data and scripts. An empty or refused address is logged and
// the click still completes. Registered as "ButtonURL" (base "Button"). Owned through the
// node's reference count. Main thread only.
class ButtonURL : public Button {
public:
    class ButtonURLFactory;

    explicit ButtonURL(float x = 0.0f, float y = 0.0f);
    ~ButtonURL() override;

    // ---- Button: opens the address, then the button's own end of a click, whatever the
    // browser did.
    void callOnClick() override;

    // ---- GameNode
    // The button's reset, then no address.
    void reset() override;
    // The button's keys, then "URL" when there is an address.
    void writeDescription(LuaVar& desc) const override;

    // ---- LuaObject: the button's keys, then "url|URL" (the first present); only a string
    // replaces the address.
    void setup(const LuaVar& desc) override;

    void setUrl(const utf8string& value) { url = value; }
    const utf8string& getUrl() const { return url; }

    // The Lua class "ButtonURL" (base "Button", registered first when missing), in
    // ButtonURLLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    utf8string url;
};

// Makes "ButtonURL" nodes: at (0, 0) without an image, then the description.
class ButtonURL::ButtonURLFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { ButtonURL::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
