#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class Sprite;

// Blinks the alpha of its client sprite (and of further sprites) in four phases: hold at the
// start alpha, fade to the end alpha, hold there, fade back. With loops above 0 it ends after
// that many blinks, on the start alpha or the end alpha; otherwise it blinks until removed.
// Phase times are milliseconds; a negative one counts as 0. Sprites are held weakly.
// Shared-pointer owned like every modifier. Main thread only.
class ModifierBlink : public Modifier {
public:
    enum Phase : int32_t { kHoldAtStart = 0, kFadeIn = 1, kHoldAtEnd = 2, kFadeOut = 3 };

    ModifierBlink(float startAlpha, float endAlpha, int32_t fadeIn, int32_t fadeOut, int32_t holdAtEnd,
                  int32_t holdAtStart, int32_t loops, bool endOnStart, const FractionFunctionPair& ease);
    ~ModifierBlink() override;

    // Modifier
    // Moves through the phases and writes the alpha. A cycle of length 0 has no phases to move
    // through: it holds its alpha, and ends at once when it has a limit.
    int32_t update(int32_t dt) override;
    // Writes the alpha it ends on.
    void finish() override;
    // Forgets an extra sprite that goes; a blink left with neither sprites nor client is removed.
    void onNodeRemoved(GameNode* node) override;

    // One more sprite that gets the same alpha; nothing when it is already listed.
    void addSprite(Sprite* sprite);

    int32_t getPhase() const { return phase; }
    int32_t getHalfCycles() const { return halfCycles; }
    int32_t getLimit() const { return limit; }
    float getCurrentAlpha() const { return currentAlpha; }
    int32_t getExtraSpriteCount() const { return extraSprites.size(); }

private:
    int32_t phaseLength(int32_t which) const;
    void write();

    int32_t elapsed = 0;
    int32_t phaseDuration = 0;
    int32_t phase = kHoldAtStart;
    float startAlpha;
    float endAlpha;
    float currentAlpha;
    FractionFunctionPair ease;
    bool endOnStart;
    int32_t fadeIn;
    int32_t fadeOut;
    int32_t holdAtEnd;
    int32_t holdAtStart;
    int32_t halfCycles = 0;
    int32_t limit;
    // Nodes rather than sprites: a sprite being destroyed is by then only a node, and must
    // still compare equal to its entry.
    QVVector<WeakPtr<GameNode>> extraSprites;
};

}  // namespace QV
