#pragma once
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/modifiers/Modifier.h"

namespace QV {

// Makes sprites blink between two colours (red, green and blue only; each sprite keeps its
// alpha) in a cycle of four phases: hold colorA, fade to colorB, hold colorB, fade back. After
// its blinks it finishes on colorA (endOnA) or colorB; with no blink count it blinks until it
// is finished or removed. Targets are held weakly and added through setClient; the tween
// removes itself once its last target is destroyed. Keeps the Lua class "Modifier". Owned by
// boost::shared_ptr. Main thread only.
class ModifierBlinkColor : public Modifier {
public:
    // blinks < 1: endless.
    ModifierBlinkColor(const Color& colorA, const Color& colorB, uint32_t fadeInTime, uint32_t fadeOutTime,
                       uint32_t fadedInTime, uint32_t fadedOutTime, int32_t blinks, bool endOnA);
    ~ModifierBlinkColor() override;

    // Modifier
    // Passes as many phases as dt covers. A cycle whose four times are all 0 has nothing to
    // show: it finishes at once on its end colour and passes dt on.
    int32_t update(int32_t dt) override;
    // Adds a sprite to the targets (once); other nodes change nothing. The base client is left
    // alone, so an inherited client at start also becomes a target.
    void setClient(GameNode* node) override;
    // Applies the end colour.
    void finish() override;
    void onNodeRemoved(GameNode* node) override;

    int32_t getPhase() const { return phase; }
    int32_t getHalfBlinks() const { return halfBlinks; }
    int32_t getHalfBlinkLimit() const { return halfBlinkLimit; }
    int getTargetCount() const { return targets.size(); }

private:
    uint32_t lengthOf(int32_t p) const;
    void apply(const Color& c);

    uint32_t phaseElapsed = 0;
    uint32_t phaseLength = 0;
    int32_t phase = 0;
    Color colorA;
    Color colorB;
    bool endOnA = true;
    uint32_t fadeInTime = 0;    // phase 1
    uint32_t fadeOutTime = 0;   // phase 3
    uint32_t fadedInTime = 0;   // phase 2
    uint32_t fadedOutTime = 0;  // phase 0
    int32_t halfBlinks = 0;     // entries into phases 0 and 2
    int32_t halfBlinkLimit = -1;
    // The sprites' node parts: compared by weak block, so a sprite being destroyed still matches.
    QVVector<WeakPtr<GameNode>> targets;
};

}  // namespace QV
