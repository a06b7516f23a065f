// The trailing dots of a label.
#include "engine/ui/ModifierTextDots.h"

#include "engine/ui/Label.h"

namespace QV {

// The cycles repeat without end. maxDots is clamped to 0 or more, so the modulo in onCycleEnd
// always divides by at least 1.
ModifierTextDots::ModifierTextDots(const utf8string& text, int32_t interval, int32_t maxDots)
    : ModifierFraction(interval, -1, FractionFunctionPair::linear()), text(text), maxDots(maxDots < 0 ? 0 : maxDots) {}

ModifierTextDots::~ModifierTextDots() = default;

boost::shared_ptr<ModifierTextDots> ModifierTextDots::create(Label* label, const utf8string& text, int32_t interval,
                                                             int32_t maxDots) {
    boost::shared_ptr<ModifierTextDots> m(new ModifierTextDots(text, interval, maxDots));
    m->setClient(label);
    return m;
}

void ModifierTextDots::onCycleEnd(bool last) {
    if (last) return;
    // Cycles through 0 to maxDots. With maxDots 3 the counts run 1, 2, 3, 0, 1 and so on.
    dots = (dots + 1) % (maxDots + 1);
    utf8string shown = text;
    for (int32_t i = 0; i < dots; ++i) shown += dot;
    show(shown);
}

void ModifierTextDots::finish() {
    ModifierFraction::finish();
    // Finishing always puts the bare text back, whatever dot count was showing.
    show(text);
}

void ModifierTextDots::setClient(GameNode* node) {
    ModifierFraction::setClient(node);
    if (Label* given = dynamic_cast<Label*>(node)) setLabel(given);
}

void ModifierTextDots::clearClient() {
    ModifierFraction::clearClient();
    // Without a label, later cycles write nothing.
    label.reset();
}

void ModifierTextDots::setLabel(Label* value) { label = value; }

void ModifierTextDots::show(const utf8string& value) {
    // The label is held weakly, so a label that has already been destroyed is skipped rather than
    // written.
    if (SmartPtr<Label> alive = label.lock()) alive->setText(value);
}

}  // namespace QV
