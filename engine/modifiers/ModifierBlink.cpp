// The blink modifier: four alpha phases, counted half cycles and the extra sprites.
#include "engine/modifiers/ModifierBlink.h"

#include <algorithm>
#include <limits>

#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace QV {
namespace {

// Half cycles (entries into either hold) after which the blink ends; -1 endless.
int32_t limitFor(int32_t loops, bool endOnStart) {
    // A loops count of 0 or below gives -1, and update checks only for limit >= 1, so such a blink
    // never ends by itself.
    if (loops <= 0) return -1;
    // There are two hold entries per blink, plus one more when ending on the end alpha. For
    // example, loops 3 with endOnStart gives 6 and ends on the third return to hold at start;
    // without it the limit is 7 and the blink ends on entering hold at end. The sum is taken in 64
    // bits and clamped, so a huge loops value cannot wrap.
    const int64_t halves = 2 * int64_t(loops) + (endOnStart ? 0 : 1);
    return int32_t(std::min<int64_t>(halves, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Negative phase times become 0. phaseDuration starts at 0 and phase starts at hold at start, so
// the first update passes that hold at once.
ModifierBlink::ModifierBlink(float startAlpha, float endAlpha, int32_t fadeIn, int32_t fadeOut, int32_t holdAtEnd,
                             int32_t holdAtStart, int32_t loops, bool endOnStart, const FractionFunctionPair& ease)
    : startAlpha(startAlpha), endAlpha(endAlpha), currentAlpha(startAlpha), ease(ease), endOnStart(endOnStart),
      fadeIn(std::max(fadeIn, 0)), fadeOut(std::max(fadeOut, 0)), holdAtEnd(std::max(holdAtEnd, 0)),
      holdAtStart(std::max(holdAtStart, 0)),
      limit(limitFor(loops, endOnStart)) {}

ModifierBlink::~ModifierBlink() = default;

// Maps a phase index to its clamped time. Any index other than 0, 1 or 2 gives the fade-out time.
int32_t ModifierBlink::phaseLength(int32_t which) const {
    switch (which) {
        case kHoldAtStart: return holdAtStart;
        case kFadeIn: return fadeIn;
        case kHoldAtEnd: return holdAtEnd;
        default: return fadeOut;
    }
}

int32_t ModifierBlink::update(int32_t dt) {
    // Without any phase time the phases would turn forever within one update.
    if (int64_t(holdAtStart) + fadeIn + holdAtEnd + fadeOut == 0) {
        // Nothing ever changes currentAlpha here, so an endless blink keeps writing the start
        // alpha. A limited blink finishes on its first update and hands on the whole dt.
        if (limit >= 1) {
            finish();
            return dt;
        }
        write();
        return -1;
    }
    // Kept in 64 bits, so elapsed plus a large dt cannot overflow. One call may cross several
    // phases, and zero-length phases are passed straight through.
    int64_t pending = int64_t(elapsed) + dt;
    while (pending >= phaseDuration) {
        const int32_t next = (phase + 1) % 4;
        // Only entries into the two holds count. The count stops at the int32 maximum, so an
        // endless blink cannot overflow it.
        if ((next == kHoldAtStart || next == kHoldAtEnd) && halfCycles < std::numeric_limits<int32_t>::max()) {
            ++halfCycles;
        }
        pending -= phaseDuration;
        phase = next;
        phaseDuration = phaseLength(next);
        // The time already spent in the phase just entered is what a finished blink hands on.
        if (limit >= 1 && halfCycles >= limit) {
            elapsed = int32_t(pending);
            finish();
            return elapsed;
        }
    }
    elapsed = int32_t(pending);
    // This is the share of the current phase already spent. For example, 150 ms into a 600 ms fade
    // gives 0.25, which is then passed through the ease.
    const float g = float(elapsed) / float(phaseDuration);
    switch (phase) {
        case kHoldAtStart: currentAlpha = startAlpha; break;
        case kFadeIn: currentAlpha = startAlpha + (endAlpha - startAlpha) * ease.apply(g); break;
        case kHoldAtEnd: currentAlpha = endAlpha; break;
        // The fade out goes from the end alpha back to the start alpha with the same ease. So at g
        // 0.25 the alpha is a quarter of the way back.
        default: currentAlpha = endAlpha + (startAlpha - endAlpha) * ease.apply(g); break;
    }
    write();
    return -1;
}

void ModifierBlink::finish() {
    Modifier::finish();
    // The final alpha depends only on endOnStart, whatever phase the blink was in.
    currentAlpha = endOnStart ? startAlpha : endAlpha;
    write();
}

// The client is written first, then each extra sprite. Nodes that are not sprites and entries that
// have expired are skipped.
void ModifierBlink::write() {
    if (SmartPtr<GameNode> node = getClient()) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(node.get())) sprite->setAlpha(currentAlpha);
    }
    for (const WeakPtr<GameNode>& entry : extraSprites) {
        SmartPtr<GameNode> node = entry.lock();
        if (Sprite* sprite = dynamic_cast<Sprite*>(node.get())) sprite->setAlpha(currentAlpha);
    }
}

void ModifierBlink::onNodeRemoved(GameNode* node) {
    if (node) {
        const WeakPtr<GameNode> gone(node);
        bool dropped = false;
        // Walks backwards, so erasing an entry leaves the indices still to be visited valid. Every
        // matching entry is dropped.
        for (int i = extraSprites.size() - 1; i >= 0; --i) {
            if (extraSprites[i] == gone) {
                extraSprites.erase(extraSprites.begin() + i);
                dropped = true;
            }
        }
        // Removes the blink only when this call dropped an extra sprite. Losing the client alone
        // is left to the base class.
        if (dropped && extraSprites.empty() && !getClient()) setRemoved(true);
    }
    Modifier::onNodeRemoved(node);
}

void ModifierBlink::addSprite(Sprite* sprite) {
    if (!sprite) return;
    // Stored as a node entry so that it compares equal in onNodeRemoved, where only the node is
    // known.
    const WeakPtr<GameNode> entry(static_cast<GameNode*>(sprite));
    for (const WeakPtr<GameNode>& listed : extraSprites) {
        if (listed == entry) return;
    }
    extraSprites.push_back(entry);
}

}  // namespace QV
