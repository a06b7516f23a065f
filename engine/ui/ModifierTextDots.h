#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class GameNode;
class Label;

// Animates trailing dots after a label's text ("Loading", "Loading.", ... up to maxDots, then
// none again): one dot more at the end of every cycle, without end until it is finished or
// removed, which puts the bare text back. Refers to its label weakly. Shared-pointer owned like
// every modifier. Main thread only.
class ModifierTextDots : public ModifierFraction {
public:
    // Endless cycles of interval ms, linear; a negative maxDots counts as 0.
    ModifierTextDots(const utf8string& text, int32_t interval, int32_t maxDots);
    ~ModifierTextDots() override;

    // Modifier
    void finish() override;
    // A label given as the client becomes the label written.
    void setClient(GameNode* node) override;
    void clearClient() override;

    // ModifierFraction
    void onCycleEnd(bool last) override;

    // ModifierTextDots
    virtual void setLabel(Label* value);

    int32_t getDots() const { return dots; }

    // With the label as its client.
    static boost::shared_ptr<ModifierTextDots> create(Label* label, const utf8string& text, int32_t interval,
                                                      int32_t maxDots);

private:
    void show(const utf8string& value);

    WeakPtr<Label> label;
    utf8string text;
    utf8string dot{"."};
    int32_t maxDots;
    int32_t dots = 0;
};

}  // namespace QV
