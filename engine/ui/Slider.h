#pragma once
#include <cstdint>

#include "engine/core/Factory.h"
#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/input/InputListener.h"
#include "engine/scene/Sprite.h"

namespace QV {
class Button;
class GameNode;
class LuaState;
class LuaVar;
class MouseMessageData;

// A value slider: the sprite's image is the track, a thumb button rides on a holder node along
// the segment minPos..maxPos (local space), and two optional step buttons sit outside the track's
// ends. Every change of the value calls the table's "valueChanged" (fireEvent), and so does every
// step of a drag. The thumb takes no input itself: the slider's mouse handlers drag it and drive
// its hover and pressed bits; a drag lasts from a press on the thumb or the track until a left
// release reaches the slider. Registered as "Slider" (base "Sprite"). Owned through the node's
// reference count; holds the thumb holder, the thumb and both step buttons. Main thread only.
class Slider : public Sprite, public iInputListener {
public:
    class SliderFactory;

    // A sprite at (0, 0) without image; value 0 in [0, 1]; a new thumb holder (not yet linked).
    Slider();
    // Releases the decrease button, the increase button, the thumb and the holder, in that order.
    ~Slider() override;
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    // ---- GameNode
    // The sprite's reset and the input state; every field back to its default; the three
    // buttons marked obsolete and released. The holder stays where it is; no handler runs.
    void reset() override;
    // The sprite's and the input part's keys, then "enabled", "vertical", "minX", "minY",
    // "maxX", "maxY", "minValue", "maxValue", "value" where they differ from the defaults.
    void writeDescription(LuaVar& desc) const override;
    bool isInputListener() const override { return true; }

    // ---- iInputListener (positions are screen positions)
    // A press on the thumb or the track of an enabled slider with a thumb starts a drag: the
    // thumb jumps to the nearest point of its travel (a press on the thumb keeps the grabbed
    // point under the pointer) and is shown pressed. Taken when it starts a drag.
    bool onLeftDown(const MouseMessageData& message) override;
    // While the thumb is pressed, drags it (whatever the buttons held in the message); else its
    // hover bit follows the pointer. Nothing when disabled or without a thumb; never taken.
    bool onMouseMove(const MouseMessageData& message) override;
    // Ends the drag (pressed bit off, hover bit = on the thumb); taken when a drag of an enabled
    // slider ends on the thumb or the track. Calls no handler.
    bool onLeftUp(const MouseMessageData& message) override;

    // ---- LuaObject: links the holder first, then "vertical", "minX", "minY", "maxX", "maxY",
    // "minValue", "maxValue", "value" (each only with the right type), the sprite's keys, the
    // input part's keys, the step-button layout and the holder's placement.
    void setup(const LuaVar& desc) override;

    // ---- Value
    // Stores v unclamped, moves the holder, and calls "valueChanged" when v differs (NaN counts
    // as a change).
    void setValue(float v);
    float getValue() const { return value; }
    // Store the bound and move the holder; no handler.
    void setMinValue(float v);
    void setMaxValue(float v);
    float getMinValue() const { return minValue; }
    float getMaxValue() const { return maxValue; }
    // One tenth of the range towards the bound, never past it.
    void increase();
    void decrease();
    // Passed on to the three buttons; the same flag again does nothing.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }

    // ---- Geometry (local space of the slider)
    void setVertical(bool on) { vertical = on; }
    bool isVertical() const { return vertical; }
    // Store the end point only; the holder moves at the next placement.
    void setMinPos(float x, float y) { minPos = {x, y}; }
    void setMaxPos(float x, float y) { maxPos = {x, y}; }
    Point_t<float> getMinPos() const { return minPos; }
    Point_t<float> getMaxPos() const { return maxPos; }
    // Whether the travel's end along the slider's axis is set (non-zero): a scroll panel fits
    // the thumb to the track otherwise.
    bool isThumbRangeSet() const { return (vertical ? maxPos.y : maxPos.x) != 0.0f; }
    // Thumb travel from half a thumb inside one end of the track to half a thumb inside the
    // other, centred across it; then the holder is placed.
    void fitThumbRange();
    // Decrease button just before the track's start, increase button just after its end, both
    // centred across it at whole pixels.
    void layoutStepButtons();
    // The track's size plus both step buttons along the slider's axis.
    float getTotalWidth() const;
    float getTotalHeight() const;
    // Where the holder sits for value v: minPos + (maxPos − minPos) · |(v − min) / (max − min)|;
    // minPos when the range is empty or the value is NaN.
    Point_t<float> positionFor(float v) const;
    // Moves the holder to the point of the travel nearest to the screen point minus the drag
    // offset, sets the value from that point (minValue when the travel has no length) and calls
    // "valueChanged" even when the value repeats.
    void dragTo(const Point_t<float>& screenPoint);

    // ---- Buttons (none allowed; the previous one of the role is marked obsolete)
    // The thumb goes under the holder with its own input off.
    void setThumb(const SmartPtr<Button>& button);
    // A step button becomes the slider's child; its "onClick" steps the slider.
    void attachIncreaseButton(const SmartPtr<Button>& button);
    void attachDecreaseButton(const SmartPtr<Button>& button);
    Button* getButton() const { return thumb.get(); }
    Button* getIncreaseButton() const { return increaseButton.get(); }
    Button* getDecreaseButton() const { return decreaseButton.get(); }
    GameNode* getThumbHolder() const { return thumbHolder.get(); }

    // The Lua class "Slider" (base "Sprite", registered first when missing), in SliderLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void placeThumbHolder();
    // Gives a step button an "onClick" that calls increase or decrease while this slider lives.
    void bindStepClick(Button* button, bool up);

    bool enabled = true;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool vertical = false;          // axis of the step-button layout, fitting and total sizes
    Point_t<float> minPos{0.0f, 0.0f};
    Point_t<float> maxPos{0.0f, 0.0f};
    Point_t<float> dragOffset{0.0f, 0.0f};  // screen offset taken at the press
    SmartPtr<GameNode> thumbHolder; // the thumb's parent, moved along the segment
    SmartPtr<Button> thumb;
    SmartPtr<Button> increaseButton;
    SmartPtr<Button> decreaseButton;
};

// Makes "Slider" nodes: constructed, set up, laid out.
class Slider::SliderFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { Slider::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

}  // namespace QV
