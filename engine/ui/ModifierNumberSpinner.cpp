// The number spinner.
#include "engine/ui/ModifierNumberSpinner.h"

#include <cstdio>

#include "engine/lua/LuaWrapper.h"
#include "engine/ui/Label.h"

namespace QV {

// Runs one cycle of duration ms with a linear fraction. current starts at from, so no text is
// written until the value moves. The interval is clamped to at least 1 so that the division in
// update can never divide by zero.
ModifierNumberSpinner::ModifierNumberSpinner(Label* label, int32_t from, int32_t to, int32_t duration,
                                             int32_t interval)
    : ModifierFraction(duration, 1, FractionFunctionPair::linear()),
      label(label),
      from(from),
      to(to),
      current(from),
      interval(interval < 1 ? 1 : interval) {}

ModifierNumberSpinner::~ModifierNumberSpinner() = default;

boost::shared_ptr<ModifierNumberSpinner> ModifierNumberSpinner::create(Label* label, int32_t from, int32_t to) {
    boost::shared_ptr<ModifierNumberSpinner> m(new ModifierNumberSpinner(label, from, to, kDuration, kInterval));
    // setClient also takes the label as the one counted on, so the client and the label stay the
    // same node.
    m->setClient(label);
    return m;
}

int32_t ModifierNumberSpinner::update(int32_t dt) {
    int32_t left = ModifierFraction::update(dt);
    if (current != to) {
        accumulated += dt;
        // Example: interval 50 and 120 ms accumulated give 2 steps and keep 20 ms for later.
        // However many steps are due, the text is written at most once.
        const int32_t steps = accumulated / interval;
        if (steps > 0) {
            accumulated -= steps * interval;
            // Interpolates with the fraction set by the base update. Example: from 0 to 200 at
            // fraction 0.25 gives 50.
            const float value = (static_cast<float>(to) - static_cast<float>(from)) * fraction + static_cast<float>(from);
            const int32_t shown = luaNumberToInteger<int32_t>(static_cast<double>(value));
            // The text is rewritten only when the integer value changes, so a small range counted
            // over a long time avoids repeated setText calls.
            if (shown != current) {
                current = shown;
                showCurrent();
            }
        }
    }
    // Reaching the end value early ends the tween at once, and 0 is returned for the time left.
    if (current == to && !isFinished()) {
        // Nothing left to count before the time is up.
        ModifierFraction::finish();
        left = 0;
    }
    return left;
}

void ModifierNumberSpinner::finish() {
    ModifierFraction::finish();
    // No write is needed when the end value is already shown.
    if (current == to) return;
    current = to;
    showCurrent();
}

void ModifierNumberSpinner::setClient(GameNode* node) {
    ModifierFraction::setClient(node);
    // A client that is not a Label leaves the earlier label in place.
    if (Label* given = dynamic_cast<Label*>(node)) label = given;
}

void ModifierNumberSpinner::onNodeRemoved(GameNode* node) {
    // Releasing the label here could destroy it inside a call on it (removeAllModifiers): the
    // removed mark is enough to stop the writes, and the reference goes with the modifier.
    if (label && node == static_cast<GameNode*>(label.get())) setRemoved(true);
    ModifierFraction::onNodeRemoved(node);
}

void ModifierNumberSpinner::showCurrent() {
    // After onNodeRemoved has marked the modifier removed, the label is no longer written.
    if (!label || isRemoved()) return;
    char digits[16];
    // Sixteen bytes hold any int32 with its sign ("-2147483648" is 11 characters plus the
    // terminator).
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(current));
    label->setText(utf8string(digits));
}

}  // namespace QV
