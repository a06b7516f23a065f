/*
 * Makes a sprite blink: update adds the elapsed milliseconds and flips `on` once for each whole
 * period passed, then write shows or hides the client sprite through its alpha.
 */
#include "game/shift/ClockBlink.h"

#include <algorithm>

#include "engine/scene/Sprite.h"

ClockBlink::ClockBlink(int32_t periodMs) : period(std::max(periodMs, 1)) {}

ClockBlink::~ClockBlink() = default;

void ClockBlink::setPeriod(int32_t periodMs) { period = std::max(periodMs, 1); }

int32_t ClockBlink::update(int32_t dt) {
    elapsed += std::max(dt, 0);
    // A long frame can flip more than once: with period 500 and dt 1200 the state flips twice and
    // 200 ms carry over.
    while (elapsed >= period) {
        elapsed -= period;
        on = !on;
    }
    write();
    return -1;
}

void ClockBlink::write() {
    if (QV::SmartPtr<QV::GameNode> node = getClient()) {
        if (auto* sprite = dynamic_cast<QV::Sprite*>(node.get())) sprite->setAlpha(on ? 1.0f : 0.0f);
    }
}
