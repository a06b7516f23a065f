#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class GameNode;
class Label;

// Counts a number shown by a label from one value to another: the label's text becomes the
// current value ("%d") at most once per interval, following the eased fraction, and exactly the
// end value when the time is up or the tween is finished from outside. Holds its label (which
// is also its client) until the modifier goes. Shared-pointer owned like every modifier. Main
// thread only.
class ModifierNumberSpinner : public ModifierFraction {
public:
    static constexpr int32_t kDuration = 1000;  // ms
    static constexpr int32_t kInterval = 50;    // ms between text updates

    // One cycle, linear; an interval below 1 ms counts as 1.
    ModifierNumberSpinner(Label* label, int32_t from, int32_t to, int32_t duration, int32_t interval);
    ~ModifierNumberSpinner() override;

    // Modifier
    // The fraction's update, then a new value once per full interval; finishes as soon as the
    // value shown is the end value.
    int32_t update(int32_t dt) override;
    // Shows the end value.
    void finish() override;
    // A label given as the client becomes the label counted on.
    void setClient(GameNode* node) override;
    // The label is not written any more once it is removed; it is released with the modifier.
    void onNodeRemoved(GameNode* node) override;

    int32_t getCurrent() const { return current; }
    Label* getLabel() const { return label.get(); }

    // From `from` to `to` in kDuration ms, a new value at most every kInterval ms.
    static boost::shared_ptr<ModifierNumberSpinner> create(Label* label, int32_t from, int32_t to);

private:
    void showCurrent();

    SmartPtr<Label> label;
    int32_t from;
    int32_t to;
    int32_t current;
    int32_t interval;
    int32_t accumulated = 0;  // ms not yet turned into a text update
};

}  // namespace QV
