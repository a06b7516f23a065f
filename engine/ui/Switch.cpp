#include "engine/ui/Switch.h"

#include <vector>

#include "engine/core/Platform.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Image.h"
#include "engine/scene/Sprite.h"
#include "engine/window/InputMessages.h"

namespace QV {

Switch::Switch(float x, float y) : Button(x, y) { setLuaClass("Switch"); }

Switch::Switch(float x, float y, const boost::shared_ptr<Image>& image) : Button(x, y, image) {
    setLuaClass("Switch");
}

Switch::~Switch() { extraSprite = nullptr; }

// ---- Checked state

void Switch::setChecked(bool on) {
    if (isChecked() == on) return;
    // A handler may drop the last other reference. A switch nobody owns yet (set up before its
    // first owner takes it) is not held: letting go of that hold would delete it.
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);
    if (on && isGrouped() && getParent()) {
        uncheckGroupMembers();
        // A handler of the walk may have checked this switch already; its change is reported.
        if (isChecked() == on) return;
    }
    setStateFlag(kChecked, on);
    fireEvent("checkedChanged");
}

void Switch::uncheckGroupMembers() {
    GameNode* top = getParent();
    while (top->getParent()) top = top->getParent();
    // Collected first and held, then unchecked: the handlers run while nothing walks the tree,
    // so one that removes or relinks nodes can neither break the walk nor free a member.
    std::vector<SmartPtr<Switch>> members;
    findFirst(top, [&](GameNode* node) {
        auto* other = dynamic_cast<Switch*>(node);
        if (other && other != this && other->group == group) members.emplace_back(other);
        return 0;
    });
    for (const SmartPtr<Switch>& other : members) other->setChecked(false);
}

// ---- Visual

void Switch::updateVisual() {
    Button::updateVisual();
    if (!isChecked()) return;
    const int32_t count = getImage() ? getFrameCount() : 1;
    if (getImage() && count == 2) {
        setFrame(1);
        return;
    }
    const int32_t base = (!isGrouped() || reactWhenChecked) ? getFrame() : 0;
    int32_t index = base + count / 2;
    // An odd frame count has no checked twin for its last frame: stay inside the image.
    if (getImage() && index >= count) index = count - 1;
    setFrame(index);
}

// ---- Clicks

bool Switch::onLeftUp(const MouseMessageData& message) {
    if (!isInside(message.position.x, message.position.y)) {
        setStateFlag(kHover, false);
        setStateFlag(kPressed, false);
        return false;
    }
    SmartPtr<GameNode> keep(this);
    if (!isEnabled()) {
        playSound("disabled");
        setStateFlag(kHover, true);
        setStateFlag(kPressed, false);
        return false;
    }
    if (!isPressed()) {
        setStateFlag(kHover, true);
        return false;
    }
    // A checked radio button is not unchecked by a click.
    if (!(isGrouped() && isChecked())) {
        setChecked(!isChecked());
        if (isChecked()) {
            playSound("on");
        } else if (!isGrouped()) {
            playSound("off");
        }
    }
    fireEvent("onClick");
    setStateFlag(kHover, false);
    setStateFlag(kPressed, false);
    return true;
}

// ---- Hit testing and the extra sprite

bool Switch::isInside(float px, float py) const {
    if (extraSprite && extraSprite->isInside(px, py)) return true;
    return Button::isInside(px, py);
}

void Switch::setExtraSprite(const SmartPtr<Sprite>& sprite) {
    for (Sprite* link = sprite.get(); link;) {
        if (link == this) {
            log("Switch \"" + getName() + "\": an extra sprite that leads back to the switch is refused\n");
            return;
        }
        auto* next = dynamic_cast<Switch*>(link);
        link = next ? next->extraSprite.get() : nullptr;
    }
    extraSprite = sprite;
}

void Switch::setExtraLabel(const LuaVar& value) {
    Sprite* given = nullptr;
    if (value.toObject(given)) {
        if (given) setExtraSprite(SmartPtr<Sprite>(given));
        return;  // the "null" object is no sprite: nothing changes
    }
    if (!value.isString()) return;
    const utf8string name = value.toString();
    // Level by level up to the root, so the match found from the highest level is kept.
    for (const GameNode* level = this; level; level = level->getParent()) {
        GameNode* found = level->findChild(name, true);
        if (!found) continue;
        setExtraSprite(SmartPtr<Sprite>(dynamic_cast<Sprite*>(found)));
    }
}

// ---- Node operations

void Switch::reset() {
    Button::reset();
    group = kNoGroup;
    if (extraSprite) {
        extraSprite->setObsolete(true);
        extraSprite = nullptr;
    }
}

// ---- Descriptions

void Switch::setup(const LuaVar& desc) {
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);  // as in setChecked
    Button::setup(desc);
    if (!desc.isTable()) return;
    const LuaVar groupValue = desc.getField("group");
    if (groupValue.isNumber()) setGroup(luaNumberToInteger<int32_t>(groupValue.toNumber()));
    const LuaVar checked = desc.getField("checked");
    if (checked.isBoolean()) setChecked(checked.toBool());
    utf8string name;
    if (desc.tryGetStringField("onSound", name)) setSoundId("on", name);
    if (desc.tryGetStringField("offSound", name)) setSoundId("off", name);
}

void Switch::writeDescription(LuaVar& desc) const {
    Button::writeDescription(desc);
    if (!desc.isTable()) return;
    LuaState* lua = desc.getState();
    if (isGrouped()) desc.setNamedField("group", LuaVar::fromNumber(lua, group));
    if (isChecked()) desc.setNamedField("checked", LuaVar::fromBool(lua, true));
}

// ---- Factory

SmartPtr<GameNode> Switch::SwitchFactory::create(const LuaVar& desc) {
    SmartPtr<Switch> node(new Switch(0.0f, 0.0f));
    LuaObject& scriptable = *node;
    scriptable.setup(desc);
    scriptable.layout();
    return node;
}

}  // namespace QV
