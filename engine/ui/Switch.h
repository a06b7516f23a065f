#pragma once
#include <cstdint>

#include "engine/core/Factory.h"
#include "engine/core/SmartPtr.h"
#include "engine/ui/Button.h"

namespace QV {
class LuaState;
class LuaVar;
class Sprite;

// The check box and radio button: a button that keeps a checked state (state bit kChecked),
// shows it through the second half of its image's frames and toggles on a click. A switch in a
// group (any number but kNoGroup) unchecks every other switch of that group in its tree when it
// becomes checked. Calls the table's "checkedChanged" on every change (except reset) and
// "onClick" on every click it takes. An extra sprite (as a rule its text) counts as part of its
// clickable area. Registered as "Switch" (base "Button"). Owned through the node's reference
// count; holds one reference to the extra sprite, which it neither links nor moves. Main thread
// only.
class Switch : public Button {
public:
    static constexpr uint32_t kChecked = 8;
    static constexpr int32_t kNoGroup = -1;

    class SwitchFactory;

    explicit Switch(float x = 0.0f, float y = 0.0f);
    Switch(float x, float y, const boost::shared_ptr<Image>& image);
    ~Switch() override;

    // ---- Switch
    // On a change: checking a grouped switch that has a parent first unchecks every other switch
    // of the group under the topmost ancestor (hidden and obsolete ones too; their handlers run
    // first), then the bit changes and "checkedChanged" runs. The same state again does nothing.
    virtual void setChecked(bool on);

    // ---- GameNode
    // The button's reset, then no group, and the extra sprite marked obsolete and let go.
    // reactWhenChecked stays. "checkedChanged" is not called.
    void reset() override;
    // The button's keys, then "group" when grouped and "checked" when checked.
    void writeDescription(LuaVar& desc) const override;
    // The extra sprite's hit test, then the button's.
    bool isInside(float px, float py) const override;

    // ---- Button: the checked frame is the shown frame moved by half the frame count (frame 1
    // of two); a grouped switch without reactWhenChecked shows the first checked frame.
    void updateVisual() override;

    // ---- LuaObject: the button's keys, then "group", "checked", "onSound", "offSound".
    void setup(const LuaVar& desc) override;

    // ---- iInputListener: the release toggles (a checked grouped switch stays checked) and
    // plays "on", "off" or "disabled"; no click sound, flash or analytics.
    bool onLeftUp(const MouseMessageData& message) override;

    bool isChecked() const { return (getStateFlags() & kChecked) != 0; }
    // Takes effect on the frame at the next state change; nothing else is unchecked.
    void setGroup(int32_t value) { group = value; }
    int32_t getGroup() const { return group; }
    bool isGrouped() const { return group != kNoGroup; }
    void setReactWhenChecked(bool value) { reactWhenChecked = value; }
    bool getReactWhenChecked() const { return reactWhenChecked; }

    // Replaces the extra sprite. Refuses (logs, keeps the old one) the switch itself or a switch
    // whose extra sprites lead back to this one: its hit test would never end.
    void setExtraSprite(const SmartPtr<Sprite>& sprite);
    // A sprite object; or a node name searched below each level from the switch up to the root,
    // every level that finds one replacing the extra sprite (a node that is no sprite clears
    // it), so the match from the highest level wins. Anything else changes nothing.
    void setExtraLabel(const LuaVar& value);
    Sprite* getExtraLabel() const { return extraSprite.get(); }

    // The Lua class "Switch" (base "Button", registered first when missing), in SwitchLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void uncheckGroupMembers();

    int32_t group = kNoGroup;
    bool reactWhenChecked = false;
    SmartPtr<Sprite> extraSprite;
};

// Makes "Switch" nodes: at (0, 0) without an image, then the description.
class Switch::SwitchFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { Switch::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
