#pragma once
#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// A sewing template: one of the player's own designs placed in the shop, named "template1",
// "template2", ... What it has so far: its product (the design, shown by a child icon with the
// image "product" + name + ":cloth_design") and its design index, both given by the level at the
// shift's start. Registered as "SewingTemplate" (base "Object"). Owned like Object; owns its
// icon (a child node). Main thread only.
class SewingTemplate : public Object {
public:
    static constexpr const char* kClassName = "SewingTemplate";
    // Where the design's icon sits on the template.
    static constexpr float kIconX = 21.0f;
    static constexpr float kIconY = 21.0f;

    SewingTemplate();
    ~SewingTemplate() override;

    // Stores the design; the first call makes the icon (a child) and makes the template
    // clickable, later ones change the icon's image. A missing image leaves the icon empty.
    void setProduct(const QV::utf8string& name);
    const QV::utf8string& getProduct() const { return product; }
    // The 0-based index of the design it shows.
    void setCustomIndex(int32_t index) { customIndex = index; }
    int32_t getCustomIndex() const { return customIndex; }
    Object* getIcon() const { return icon.get(); }

    // The Lua class "SewingTemplate" (base "Object"), in SewingTemplateLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::SmartPtr<Object> icon;
    int32_t customIndex = 0;
    QV::utf8string product;
};
