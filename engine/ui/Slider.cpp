/*
 * Implements a slider whose value maps to a point on the segment minPos..maxPos, where a holder
 * node carrying the thumb is placed. The value can be set directly, stepped by a tenth of the
 * range through the step buttons' click handlers, or dragged with the mouse. Every placement goes
 * through positionFor, so the thumb always follows value, minValue and maxValue. setup must run
 * before the holder is linked under the slider. The factory constructs a slider, sets it up, then
 * lays it out.
 */
#include "engine/ui/Slider.h"

#include <boost/function.hpp>

#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/ui/Button.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// A null button is allowed; in every case the reference is released after the mark.
void dropButton(SmartPtr<Button>& button) {
    if (button) button->setObsolete(true);
    button = nullptr;
}

}  // namespace

// The holder is only created here; setup links it as a child.
Slider::Slider() : thumbHolder(new GameNode()) { setLuaClass("Slider"); }

// Releases the references in a fixed order: step buttons first, then the thumb, then the holder
// that parents it.
Slider::~Slider() {
    decreaseButton = nullptr;
    increaseButton = nullptr;
    thumb = nullptr;
    thumbHolder = nullptr;
}

// The holder is not moved here, so it keeps its last placement until setup or a value change
// places it again.
void Slider::reset() {
    Sprite::reset();
    resetInputState();
    enabled = true;
    value = 0.0f;
    minValue = 0.0f;
    maxValue = 1.0f;
    vertical = false;
    minPos = {0.0f, 0.0f};
    maxPos = {0.0f, 0.0f};
    dragOffset = {0.0f, 0.0f};
    dropButton(thumb);
    dropButton(increaseButton);
    dropButton(decreaseButton);
}

// The base parts write first; when desc is not a table, only their output remains. Fields equal to
// their defaults are left out, so a read back through setup restores them by omission.
void Slider::writeDescription(LuaVar& desc) const {
    Sprite::writeDescription(desc);
    iInputListener::writeDescription(desc);
    if (!desc.isTable()) return;
    LuaState* state = desc.getState();
    if (!enabled) desc["enabled"] = LuaVar::fromBool(state, false);
    if (vertical) desc["vertical"] = LuaVar::fromBool(state, true);
    if (minPos.x != 0.0f) desc["minX"] = LuaVar::fromNumber(state, minPos.x);
    if (minPos.y != 0.0f) desc["minY"] = LuaVar::fromNumber(state, minPos.y);
    if (maxPos.x != 0.0f) desc["maxX"] = LuaVar::fromNumber(state, maxPos.x);
    if (maxPos.y != 0.0f) desc["maxY"] = LuaVar::fromNumber(state, maxPos.y);
    if (minValue != 0.0f) desc["minValue"] = LuaVar::fromNumber(state, minValue);
    if (maxValue != 1.0f) desc["maxValue"] = LuaVar::fromNumber(state, maxValue);
    if (value != 0.0f) desc["value"] = LuaVar::fromNumber(state, value);
}

void Slider::setup(const LuaVar& desc) {
    // "valueChanged" may drop the last other reference before the rest is read. A slider
    // nobody owns yet is not held: letting go of that hold would delete it.
    SmartPtr<GameNode> keep(isUnreferenced() ? nullptr : this);
    // The check lets setup run more than once without adding the holder twice.
    if (!thumbHolder->getParent()) addChildShared(thumbHolder);
    if (desc.isTable()) {
        LuaVar v = desc.getField("vertical");
        if (v.isBoolean()) vertical = v.toBool();
        const auto number = [&desc](const char* key, float& out) {
            LuaVar field = desc.getField(key);
            if (field.isNumber()) out = static_cast<float>(field.toNumber());
        };
        number("minX", minPos.x);
        number("minY", minPos.y);
        number("maxX", maxPos.x);
        number("maxY", maxPos.y);
        // The bounds are read before the value, so the value is placed against the new range. A
        // differing value fires "valueChanged" while setup is still running.
        if (LuaVar f = desc.getField("minValue"); f.isNumber()) setMinValue(static_cast<float>(f.toNumber()));
        if (LuaVar f = desc.getField("maxValue"); f.isNumber()) setMaxValue(static_cast<float>(f.toNumber()));
        if (LuaVar f = desc.getField("value"); f.isNumber()) setValue(static_cast<float>(f.toNumber()));
    }
    Sprite::setup(desc);
    iInputListener::readDescription(desc);
    layoutStepButtons();
    placeThumbHolder();
}

// ---- Value

Point_t<float> Slider::positionFor(float v) const {
    // Example: min 0, max 10, v 2.5 gives t 0.25; with minPos (0,0) and maxPos (100,0) the holder
    // goes to (25,0). Because of fabs, v −2.5 lands on the same point.
    const float range = maxValue - minValue;
    // An empty range has no position for any value: keep the thumb at the start rather than
    // sending it to infinity.
    if (range == 0.0f || !std::isfinite(range)) return minPos;
    auto t = static_cast<float>(std::fabs(static_cast<double>((v - minValue) / range)));
    // A NaN value has no place either; a NaN position would spoil every transform below.
    if (std::isnan(t)) t = 0.0f;
    return {minPos.x + (maxPos.x - minPos.x) * t, minPos.y + (maxPos.y - minPos.y) * t};
}

void Slider::placeThumbHolder() {
    const Point_t<float> p = positionFor(value);
    thumbHolder->setX(p.x);
    thumbHolder->setY(p.y);
}

void Slider::setValue(float v) {
    // The holder moves before the event fires, so a handler sees the thumb already in place.
    const bool changed = !(v == value);  // a NaN on either side counts as a change
    value = v;
    placeThumbHolder();
    if (changed) fireEvent("valueChanged");
}

void Slider::setMinValue(float v) {
    minValue = v;
    placeThumbHolder();
}

void Slider::setMaxValue(float v) {
    maxValue = v;
    placeThumbHolder();
}

void Slider::increase() {
    // Example: range [0,1] and value 0.95 give 1.05, which is clamped to 1. A second step yields 1
    // again, which is no change, so no event fires.
    float v = value + (maxValue - minValue) / 10.0f;
    if (v > maxValue) v = maxValue;
    setValue(v);
}

void Slider::decrease() {
    float v = value - (maxValue - minValue) / 10.0f;
    if (minValue > v) v = minValue;
    setValue(v);
}

void Slider::setEnabled(bool on) {
    // Setting the same flag again does nothing, including the buttons.
    if (on == enabled) return;
    enabled = on;
    if (thumb) thumb->setEnabled(on);
    if (increaseButton) increaseButton->setEnabled(on);
    if (decreaseButton) decreaseButton->setEnabled(on);
}

// ---- Dragging

void Slider::dragTo(const Point_t<float>& screenPoint) {
    // Subtracting the press offset keeps the grabbed point under the pointer while dragging.
    const Point_t<float> p{screenPoint.x - dragOffset.x, screenPoint.y - dragOffset.y};
    // The offset in the slider's own axes (scale and rotation), without its translation.
    const Point_t<float> at = toLocal(p.x, p.y);
    const Point_t<float> origin = toLocal(0.0f, 0.0f);
    const Point_t<float> d{at.x - origin.x, at.y - origin.y};
    Point_t<float> q;
    // q is clamped to the segment, so the thumb never leaves its travel.
    closestPointOnSegment(d, minPos, maxPos, &q);
    thumbHolder->setPosition(q.x, q.y);
    // Example: travel length 100 and q 40 from minPos, with range [0,1], give value 0.4.
    const float length = distance(minPos.x, minPos.y, maxPos.x, maxPos.y);
    // A travel without length gives every point the start's value instead of 0 / 0.
    value = length > 0.0f ? minValue + (maxValue - minValue) * distance(q.x, q.y, minPos.x, minPos.y) / length
                          : minValue;
    // Unlike setValue, this fires on every drag step, even when the value repeats.
    fireEvent("valueChanged");
}

bool Slider::onLeftDown(const MouseMessageData& message) {
    // Held: "valueChanged" may drop the thumb or the slider's last owner.
    const SmartPtr<Button> button = thumb;
    if (!button) return false;
    SmartPtr<GameNode> keep(this);
    const Point_t<float> at = message.position;
    const bool onThumb = button->isInside(at.x, at.y);
    // Hit-testing happens before the enabled check, but a disabled slider still returns false
    // before any state changes.
    if (!enabled) return false;
    if (!onThumb && !isInside(at.x, at.y)) return false;
    // On a track press, the offset is only the slider's screen origin, so the thumb's holder jumps
    // under the pointer. A thumb press adds the pointer's distance from the holder, so the thumb
    // does not jump.
    dragOffset = getScreenLocation();
    if (onThumb) {
        const Point_t<float> holder = thumbHolder->getScreenLocation();
        dragOffset.x += at.x - holder.x;
        dragOffset.y += at.y - holder.y;
    }
    dragTo(at);
    button->setStateFlag(Button::kPressed, true);
    button->setStateFlag(Button::kHover, true);
    return true;
}

bool Slider::onMouseMove(const MouseMessageData& message) {
    const SmartPtr<Button> button = thumb;
    if (!enabled || !button) return false;
    SmartPtr<GameNode> keep(this);
    // The pressed bit set in onLeftDown is what marks a drag in progress.
    if (button->isPressed()) {
        dragTo(message.position);
    } else {
        button->setStateFlag(Button::kHover, button->isInside(message.position.x, message.position.y));
    }
    return false;
}

bool Slider::onLeftUp(const MouseMessageData& message) {
    const SmartPtr<Button> button = thumb;
    if (!button) return false;
    const Point_t<float> at = message.position;
    const bool onThumb = button->isInside(at.x, at.y);
    // Computed before the pressed bit is cleared, because clearing it would make every release
    // untaken.
    const bool taken = enabled && (onThumb || isInside(at.x, at.y)) && button->isPressed();
    button->setStateFlag(Button::kHover, onThumb);
    button->setStateFlag(Button::kPressed, false);
    return taken;
}

// ---- Geometry

void Slider::fitThumbRange() {
    // Example: a horizontal track of 200×20 with a thumb 20 wide gives minPos (10,10) and maxPos
    // (190,10). Without a thumb, the range stays as it is and only the holder is placed.
    if (thumb) {
        const Point_t<float> size = getSize();
        const Point_t<float> thumbSize = thumb->getSize();
        if (vertical) {
            minPos = {size.x * 0.5f, thumbSize.y * 0.5f};
            maxPos = {size.x * 0.5f, size.y - thumbSize.y * 0.5f};
        } else {
            minPos = {thumbSize.x * 0.5f, size.y * 0.5f};
            maxPos = {size.x - thumbSize.x * 0.5f, size.y * 0.5f};
        }
    }
    placeThumbHolder();
}

void Slider::layoutStepButtons() {
    const Point_t<float> size = getSize();
    const auto place = [](Button* button, int32_t anchor, float x, float y) {
        if (!button) return;
        button->setAnchorKind(anchor);
        button->setX(x);
        button->setY(y);
    };
    if (vertical) {
        // The floor keeps the centring on whole pixels.
        place(decreaseButton.get(), 7, std::floor(size.x * 0.5f), 0.0f);
        place(increaseButton.get(), 1, std::floor(size.x * 0.5f), size.y);
    } else {
        place(decreaseButton.get(), 5, 0.0f, std::floor(size.y * 0.5f));
        place(increaseButton.get(), 3, size.x, std::floor(size.y * 0.5f));
    }
}

float Slider::getTotalWidth() const {
    // Step buttons count only along the slider's axis; across it, only the track's size is
    // returned.
    float w = getWidth();
    if (!vertical) {
        if (decreaseButton) w += decreaseButton->getWidth();
        if (increaseButton) w += increaseButton->getWidth();
    }
    return w;
}

float Slider::getTotalHeight() const {
    float h = getHeight();
    if (vertical) {
        if (decreaseButton) h += decreaseButton->getHeight();
        if (increaseButton) h += increaseButton->getHeight();
    }
    return h;
}

// ---- Buttons

void Slider::setThumb(const SmartPtr<Button>& button) {
    // Passing the current thumb again does not mark it obsolete.
    if (thumb && thumb != button) thumb->setObsolete(true);
    thumb = button;
    if (!thumb) return;
    thumbHolder->addChildShared(thumb);
    // With its own input off, the thumb's state bits are driven only by the slider's mouse
    // handlers.
    thumb->setSelfInputActive(false);
    // Re-applies the current value to place the holder. An equal value fires no event, but a NaN
    // value does.
    setValue(value);
}

void Slider::attachIncreaseButton(const SmartPtr<Button>& button) {
    if (increaseButton && increaseButton != button) increaseButton->setObsolete(true);
    increaseButton = button;
    if (!increaseButton) return;
    addChildShared(increaseButton);
    // The click handler holds the slider only weakly.
    bindStepClick(increaseButton.get(), true);
    layoutStepButtons();
}

void Slider::attachDecreaseButton(const SmartPtr<Button>& button) {
    if (decreaseButton && decreaseButton != button) decreaseButton->setObsolete(true);
    decreaseButton = button;
    if (!decreaseButton) return;
    addChildShared(decreaseButton);
    bindStepClick(decreaseButton.get(), false);
    layoutStepButtons();
}

void Slider::bindStepClick(Button* button, bool up) {
    // The handler replaces whatever "onClick" held. Without a state or table, the button keeps its
    // old handler.
    LuaTableRef field = button->getClickHandler();
    LuaState* state = field.getTable().getState();
    if (!state || !field.getTable().isTable()) return;
    // Weak: a button kept elsewhere must neither keep the slider alive nor reach it once gone.
    WeakPtr<Slider> weakSelf(this);
    boost::function<void()> step = [weakSelf, up]() {
        SmartPtr<Slider> self = weakSelf.lock();
        if (!self) return;
        if (up) {
            self->increase();
        } else {
            self->decrease();
        }
    };
    // The function is pushed onto the Lua stack, then popped into the button's field.
    pushLuaFunction(state, step);
    field = takePushed(state);
}

SmartPtr<GameNode> Slider::SliderFactory::create(const LuaVar& desc) {
    // The slider is already held when setup runs, so setup's keep reference is taken rather than
    // skipped.
    SmartPtr<Slider> slider(new Slider());
    LuaObject& scriptable = *slider;
    scriptable.setup(desc);
    scriptable.layout();
    return slider;
}

}  // namespace QV
