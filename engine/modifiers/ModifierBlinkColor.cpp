// The blinking colour modifier.
#include "engine/modifiers/ModifierBlinkColor.h"

#include <algorithm>
#include <limits>

#include "engine/scene/Sprite.h"

namespace QV {

// halfBlinkLimit keeps its default of -1 when blinks is below 1. Otherwise it is computed as in
// ModifierBlink: for example, blinks 2 with endOnA gives 4, and without endOnA gives 5.
ModifierBlinkColor::ModifierBlinkColor(const Color& colorA, const Color& colorB, uint32_t fadeInTime,
                                       uint32_t fadeOutTime, uint32_t fadedInTime, uint32_t fadedOutTime,
                                       int32_t blinks, bool endOnA)
    : colorA(colorA),
      colorB(colorB),
      endOnA(endOnA),
      fadeInTime(fadeInTime),
      fadeOutTime(fadeOutTime),
      fadedInTime(fadedInTime),
      fadedOutTime(fadedOutTime) {
    if (blinks >= 1) {
        const int64_t limit = 2 * static_cast<int64_t>(blinks) + (endOnA ? 0 : 1);
        halfBlinkLimit = static_cast<int32_t>(std::min<int64_t>(limit, std::numeric_limits<int32_t>::max()));
    }
}

ModifierBlinkColor::~ModifierBlinkColor() { targets.clear(); }

// Phase 0 holds colorA, 1 fades towards colorB, 2 holds colorB and 3 fades back. Any index above 2
// gives the fade-out time.
uint32_t ModifierBlinkColor::lengthOf(int32_t p) const {
    switch (p) {
        case 0: return fadedOutTime;
        case 1: return fadeInTime;
        case 2: return fadedInTime;
        default: return fadeOutTime;
    }
}

int32_t ModifierBlinkColor::update(int32_t dt) {
    // All times 0 finishes at once, whether or not a blink count was given.
    if (fadeInTime == 0 && fadeOutTime == 0 && fadedInTime == 0 && fadedOutTime == 0) {
        finish();
        return dt;
    }
    // A negative dt counts as 0, so the unsigned elapsed time never goes down.
    phaseElapsed += static_cast<uint32_t>(std::max<int32_t>(dt, 0));
    const bool limited = halfBlinkLimit > 0;
    // phaseLength starts at 0, so the first update leaves phase 0 at once and enters the fade in.
    while (phaseElapsed >= phaseLength) {
        const int32_t next = (phase + 1) % 4;
        phaseElapsed -= phaseLength;
        if (next == 0 || next == 2) ++halfBlinks;
        phase = next;
        phaseLength = lengthOf(next);
        // The blinking ends on entering its last phase: what is left of dt goes on.
        if (limited && halfBlinks >= halfBlinkLimit) break;
    }
    if (limited && halfBlinks >= halfBlinkLimit) {
        const uint32_t left = phaseElapsed;
        finish();
        // phaseElapsed is unsigned, so it is clamped to the int32 maximum before being returned.
        return static_cast<int32_t>(std::min<uint32_t>(left, std::numeric_limits<int32_t>::max()));
    }
    // t is linear: 0 while holding colorA, rising during the fade in, 1 while holding colorB,
    // falling during the fade out. For example, 100 ms into a 400 ms fade out gives 0.75.
    float t = 0.0f;
    switch (phase) {
        case 1: t = static_cast<float>(phaseElapsed) / static_cast<float>(phaseLength); break;
        case 2: t = 1.0f; break;
        case 3: t = 1.0f - static_cast<float>(phaseElapsed) / static_cast<float>(phaseLength); break;
        default: break;
    }
    // All four components are blended, but the sprites receive the colour through setColorRGB.
    apply(Color(colorA.a + (colorB.a - colorA.a) * t, colorA.r + (colorB.r - colorA.r) * t,
                colorA.g + (colorB.g - colorA.g) * t, colorA.b + (colorB.b - colorA.b) * t));
    return -1;
}

void ModifierBlinkColor::setClient(GameNode* node) {
    if (!dynamic_cast<Sprite*>(node)) return;
    const WeakPtr<GameNode> entry(node);
    for (const WeakPtr<GameNode>& t : targets) {
        // An expired entry that still compares equal does not stop the node from being added
        // again.
        if (t == entry && !t.expired()) return;
    }
    targets.push_back(entry);
}

void ModifierBlinkColor::finish() {
    Modifier::finish();
    apply(endOnA ? colorA : colorB);
}

void ModifierBlinkColor::onNodeRemoved(GameNode* node) {
    bool erased = false;
    if (node) {
        const WeakPtr<GameNode> gone(node);
        const int before = targets.size();
        // Erases every entry equal to the removed node. erased is true only if the size changed.
        targets.erase(std::remove(targets.begin(), targets.end(), gone), targets.end());
        erased = targets.size() != before;
    }
    // The tween removes itself only when this call emptied the targets and no live client is left.
    if (erased && targets.empty() && client.expired()) setRemoved(true);
    Modifier::onNodeRemoved(node);
}

void ModifierBlinkColor::apply(const Color& c) {
    // A sprite is only touched while alive; dead entries wait for their node's removal call.
    if (SmartPtr<GameNode> node = client.lock()) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(node.get())) sprite->setColorRGB(c);
    }
    // Iterates a copy, so a change to targets during a setColorRGB call cannot disturb the loop.
    QVVector<WeakPtr<GameNode>> list(targets);
    for (const WeakPtr<GameNode>& t : list) {
        SmartPtr<GameNode> node = t.lock();
        if (Sprite* sprite = dynamic_cast<Sprite*>(node.get())) sprite->setColorRGB(c);
    }
}

}  // namespace QV
