#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Factory.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/input/InputListener.h"
#include "engine/lua/LuaVar.h"
#include "engine/resources/HitMask.h"
#include "engine/scene/Sprite.h"
#include "engine/window/Cursors.h"

namespace QV {
class Graphics;
class Image;
class ImageFrame;
class KeyboardMessageData;
class Label;
class Lockable;
class LuaState;
class MouseMessageData;

// One hold of a counted lock (the input handler's input lock), released at the latest when the
// handle dies. Engaging an engaged handle releases the earlier hold first. The handle shares
// ownership of the counter, so a counter outliving its handler is still unlocked safely. Main
// thread only.
class EngagedHandle {
public:
    EngagedHandle() = default;
    ~EngagedHandle() { release(); }
    EngagedHandle(const EngagedHandle&) = delete;
    EngagedHandle& operator=(const EngagedHandle&) = delete;

    // Locks the counter with the mode; engaged when the lock succeeds or there is no counter.
    // Answers whether it is engaged.
    bool engage(const boost::shared_ptr<Lockable>& counter, int32_t mode = 1);
    // Unlocks the counter when engaged, then lets go of it.
    void release();

    bool isEngaged() const { return engaged; }
    Lockable* getCounter() const { return counter; }

private:
    Lockable* counter = nullptr;
    boost::shared_ptr<Lockable> owner;
    int32_t mode = 1;
    bool engaged = false;
};

// The clickable sprite. Shows one frame of its image per state (normal, highlight, pressed,
// disabled), may draw a caption label centred on itself, brightens with an additive pass while
// hovered, shrinks slightly while pressed, plays its "over", "click" and "disabled" sounds,
// shows the hand pointer while hovered, tests points against a hit mask, can be fired from the
// keyboard, and on a click optionally flashes before it fires the Lua event "onClick". Every
// click is reported to usage analytics as "ButtonClick". Registered as "Button" (base
// "Sprite"). Owned through the node's reference count; holds its caption label (not a child:
// the button draws it), its input lock and cursor request. Main thread only.
class Button : public Sprite, public iInputListener, public iHitMask {
public:
    // State flags; any combination can occur.
    static constexpr uint32_t kHover = 1;
    static constexpr uint32_t kPressed = 2;
    static constexpr uint32_t kDisabled = 4;
    // The flash of "flash" = true, in milliseconds.
    static constexpr int32_t kDefaultFlash = 372;
    // The cursor ids of a hovered button: the hand, or the arrow with "handCursor" = false.
    static constexpr int32_t kHandCursor = 2;
    static constexpr int32_t kArrowCursor = 0;

    // A keyboard key that presses and clicks the button: a code point and its case-folded text.
    struct FireKey {
        int32_t codePoint = 0;
        utf8string text;
        int32_t keyCode = 0;
    };

    class ButtonFactory;

    // At (x, y) with an empty quad; or showing the image's first frame, sized to it.
    explicit Button(float x = 0.0f, float y = 0.0f);
    Button(float x, float y, const boost::shared_ptr<Image>& image);
    // Releases the caption, the input lock (a flash still running lets go of input), the fire
    // keys, the sounds and the cursor request.
    ~Button() override;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // ---- Button, in the order derived classes override them
    // Frame, current highlight alpha, cursor request and caption style from the state flags.
    virtual void updateVisual();
    // Keeps the slot after it in place; answers true.
    virtual bool reservedPredicate(const LuaVar& /*value*/) const { return true; }
    virtual void setEnabled(bool enabled);
    virtual void setFireOnDown(bool value) { fireOnDown = value; }
    // Sets or clears one flag; the visual follows when it changed.
    virtual void setStateFlag(uint32_t flag, bool on);
    // The sound named by sounds[id] (with ":" and sounds["section"] appended when that is a
    // non-empty text), at full volume; nothing when any of them is missing.
    virtual void playSound(const utf8string& id);
    // The click sound, the flash (or callOnClick at once), the analytics event; answers true.
    virtual bool click(float x, float y);
    // The end of a click: input lock released, highlight off, the Lua event "onClick".
    virtual void callOnClick();

    // ---- GameNode (and the mix-ins' reset and description writing, which share the names)
    void reset() override;
    void writeDescription(LuaVar& desc) const override;
    void draw(Graphics& graphics) override;
    // The caption's rectangle, then the quad through the hit mask (answers 1 and 2 count).
    bool isInside(float px, float py) const override;
    bool isInputListener() const override { return true; }
    // Hover and pressed off, the cursor request and the input lock released.
    void cancelInteraction() override;
    // The field "onClick" of the button's table.
    LuaTableRef getClickHandler() const override;
    // The sprite's steps, then "enabled" (boolean) as a step that calls setEnabled.
    boost::shared_ptr<Modifier> createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) override;

    // ---- Sprite: a different image is shown through updateVisual.
    void setImage(const boost::shared_ptr<Image>& value) override;

    // ---- LuaObject: the sprite's keys, the hit mask's, the input part's, then the button's.
    void setup(const LuaVar& desc) override;

    // ---- iInputListener and iHitMask
    // Both mix-ins' description reading goes through setup.
    void readDescription(const LuaVar& desc) override { setup(desc); }
    bool onKeyDown(const KeyboardMessageData& message) override;
    bool onKeyUp(const KeyboardMessageData& message) override;
    bool onCharacter(const KeyboardMessageData& message) override;
    bool onMouseMove(const MouseMessageData& message) override;
    bool onLeftDown(const MouseMessageData& message) override;
    bool onLeftUp(const MouseMessageData& message) override;
    void resetInputState() override { cancelInteraction(); }
    // The first frame of the image; empty without one.
    boost::shared_ptr<ImageFrame> getHitMaskImage() override;

    // ---- Caption
    // The label's setText; nothing without a label.
    void setCaption(const utf8string& text);
    // The label's text; empty without a label.
    utf8string getText() const;
    const SmartPtr<Label>& getLabel() const { return label; }
    // A label object, or a description table made into one (class "Label" unless it names
    // another, centred, then its "normal" table applied). A description that makes no label
    // leaves the caption as it is. The old label is marked obsolete.
    void setLabel(const LuaVar& value);
    void setLabel(const SmartPtr<Label>& value);

    // ---- Click handler given as code
    // Stores the text as the table's "__onClickString" and, compiled as the body of a function
    // of self (chunk named after the parent and the button), as its "onClick". Text that does
    // not compile is logged and leaves "onClick" as it was. Only for descriptions of the mounted
    // data packages: never for tables read from profiles, settings, the clipboard or the
    // network. In ButtonLua.cpp.
    void setOnClickCode(const utf8string& code);

    // ---- Sounds: a non-empty name stores sounds[id] (making the table), an empty one clears it.
    void setSoundId(const utf8string& id, const utf8string& name);
    const LuaVar& getSounds() const { return sounds; }

    // ---- Fire keys
    // "#" and hexadecimal digits give that code point, any other text its first character; an
    // empty text adds nothing.
    void addFireKey(const utf8string& key);
    const QVVector<FireKey>& getFireKeys() const { return fireKeys; }
    void clearFireKeys() { fireKeys.clear(); }

    // ---- State and settings
    uint32_t getStateFlags() const { return stateFlags; }
    bool isEnabled() const { return (stateFlags & kDisabled) == 0; }
    bool isHovered() const { return (stateFlags & kHover) != 0; }
    bool isPressed() const { return (stateFlags & kPressed) != 0; }
    bool isFireOnDown() const { return fireOnDown; }
    // Milliseconds; 0 or less: no flash.
    void setFlash(int32_t ms) { flash = ms; }
    int32_t getFlash() const { return flash; }
    void setBlockInputDuringFlash(bool value) { blockInputDuringFlash = value; }
    bool isBlockInputDuringFlash() const { return blockInputDuringFlash; }
    void setCurrentFeedbackAlpha(float value) { currentFeedbackAlpha = value; }
    float getCurrentFeedbackAlpha() const { return currentFeedbackAlpha; }
    void setHighlightAlpha(float value) { highlightAlpha = value; }
    float getHighlightAlpha() const { return highlightAlpha; }
    void setDownScale(float value) { downScale = value; }
    float getDownScale() const { return downScale; }
    void setHasHighlightFrame(bool value) { hasHighlightFrame = value; }
    void setHasPressedDownFrame(bool value) { hasPressedDownFrame = value; }
    void setHasDisabledFrame(bool value) { hasDisabledFrame = value; }
    bool getHasHighlightFrame() const { return hasHighlightFrame; }
    bool getHasPressedDownFrame() const { return hasPressedDownFrame; }
    bool getHasDisabledFrame() const { return hasDisabledFrame; }
    const CursorHandle& getCursorHandle() const { return cursor; }
    const EngagedHandle& getInputLock() const { return inputLock; }

    // The Lua class "Button" (base "Sprite"), in ButtonLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void init();
    // The key-down and key-up rows; the character message runs the key-up row.
    bool matchesFireKey(const KeyboardMessageData& message) const;
    bool fireKeyUp(const KeyboardMessageData& message);
    // The caption's offset in the box, and whether the caption is drawn at all.
    bool captionDrawable() const;
    void drawCaption(Graphics& graphics, float offsetX, float offsetY);

    CursorHandle cursor{kHandCursor};
    uint32_t stateFlags = 0;
    LuaVar sounds;                      // nil, or a table: "click", "over", "disabled", "section"
    QVVector<FireKey> fireKeys;
    bool hasHighlightFrame = true;
    bool hasPressedDownFrame = true;
    bool hasDisabledFrame = true;
    bool fireOnDown = false;
    EngagedHandle inputLock;            // held while a flash blocks input
    int32_t flash = -1;
    bool blockInputDuringFlash = true;
    float currentFeedbackAlpha = 0.0f;  // the additive pass's alpha
    SmartPtr<Label> label;              // the caption; drawn by the button, not a child
    float highlightAlpha = 0.0f;
    float downScale = 1.0f;
};

// Makes "Button" nodes: at (0, 0) without an image, then the description.
class Button::ButtonFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { Button::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

// How clicks reach usage analytics (category, action, label): installed by the application when
// it has a tracker and set empty before the tracker goes. Empty means no tracker: no event.
// Returns the tracker it replaces. Main thread only.
using ButtonEventTracker =
    std::function<void(const utf8string& category, const utf8string& action, const utf8string& label)>;
ButtonEventTracker setButtonEventTracker(ButtonEventTracker tracker);

}  // namespace QV
