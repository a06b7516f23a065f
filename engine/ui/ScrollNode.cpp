/*
 * Turns pointer and wheel input into content positions along one axis of a ScrollPanel. onLeftDown
 * records a press on the content. onMouseMove starts a drag once the pointer passes kDragThreshold
 * and moves the content through scrollBy. onLeftUp turns the drag's distance and duration into a
 * fling velocity. After release, tick applies that velocity under friction, or steps a spring back
 * to the edge with stepToward when the content lies beyond it. Every move ends in the panel's
 * scrollToX or scrollToY, which may run script handlers.
 */
#include "engine/ui/ScrollNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Platform.h"
#include "engine/input/InputHandler.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// A function-local static holds the clock, so setClock and the input handlers share one slot. It
// starts at getTimeMs.
ScrollNode::Clock& clockSlot() {
    static ScrollNode::Clock clock = &getTimeMs;
    return clock;
}

// Moves v toward 0 by at most step, never past it.
float decayToward0(float v, float step) { return v > 0.0f ? std::max(0.0f, v - step) : std::min(0.0f, v + step); }

float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

float stepToward(float position, float target, float& velocity, int32_t dtMs, float maxSpeed,
                 float acceleration, float deceleration) {
    const float dt = static_cast<float>(dtMs);
    const float s = target - position;
    // v²/(2·deceleration) is the distance needed to stop at the current speed. Example: v 1000 and
    // deceleration 35000 give about 14.3. With only 10 left the spring brakes, and a 16 ms step
    // takes 560 off the speed.
    if (velocity * velocity / (2.0f * deceleration) > std::fabs(s)) {
        velocity = decayToward0(velocity, dt * deceleration / 1000.0f);
    } else {
        // Otherwise the spring speeds up toward the target, by 560 units per second over a 16 ms
        // step, kept within ±maxSpeed.
        velocity = std::clamp(velocity + sign(s) * dt * acceleration / 1000.0f, -maxSpeed, maxSpeed);
    }
    float next = position + velocity * dt / 1000.0f;
    // Crossing (or reaching) the target in this step ends the spring exactly there.
    if ((target > position) != (target > next)) {
        next = target;
        velocity = 0.0f;
    }
    return next;
}

ScrollNode::Clock ScrollNode::setClock(Clock clock) {
    Clock previous = clockSlot();
    clockSlot() = clock ? clock : &getTimeMs;
    return previous;
}

ScrollNode::ScrollNode(bool horizontal, ScrollPanel* panel) : horizontal(horizontal), panel(panel) {}

void ScrollNode::scrollBy(float dx, float dy) {
    if (!panel) return;
    const float d = horizontal ? dx : dy;
    Sprite* content = panel->getScrollArea();
    const float p = horizontal ? content->getX() : content->getY();
    const float range = horizontal ? panel->getRangeX() : panel->getRangeY();
    const float k = panel->getOutOfBoundsMultiplier();
    float next;
    if ((d < 0.0f && p < -range) || (d > 0.0f && p > 0.0f)) {
        next = p + d * k;  // already beyond the edge and moving further out
    } else {
        next = p + d;
        // Only the part that ends up beyond the edge is scaled.
        if (d < 0.0f && next < -range) next = (next + range) * k - range;
        // Past the top edge the overshoot is next itself, so only that part is scaled.
        if (d > 0.0f && next > 0.0f) next = next * k;
    }
    if (horizontal) {
        panel->scrollToX(next);
    } else {
        panel->scrollToY(next);
    }
}

void ScrollNode::tick(int32_t elapsedMs) {
    // While pressed, the drag moves the content, so inertia waits for the release.
    if (pressed || !panel) return;
    // Held across every scroll: the panel's "valueChanged" may release the panel, and this node
    // with it.
    SmartPtr<GameNode> keep(this);
    float& v = axisVelocity();
    // Friction removes kFriction per second of speed each tick, never going past 0. Example: 16 ms
    // takes 160 off.
    v = decayToward0(v, static_cast<float>(elapsedMs) * kFriction / 1000.0f);
    Sprite* content = panel->getScrollArea();
    const float p = horizontal ? content->getX() : content->getY();
    // Positions run from 0 at the start down to -range at the far end. Beyond either end the
    // spring pulls the content back.
    const float lower = -(horizontal ? panel->getRangeX() : panel->getRangeY());
    float next;
    if (p < lower) {
        next = stepToward(p, lower, v, elapsedMs, kSpringMaxSpeed, kSpringAcceleration, kSpringDeceleration);
    } else if (p > 0.0f) {
        const float target = lower >= p ? lower : 0.0f;
        next = stepToward(p, target, v, elapsedMs, kSpringMaxSpeed, kSpringAcceleration, kSpringDeceleration);
    } else {
        // Inside the range the content coasts at the slowed velocity.
        next = p + static_cast<float>(elapsedMs) * v / 1000.0f;
    }
    // The step goes through scrollBy just as a drag does, so any part that lands beyond an edge is
    // scaled by the multiplier.
    if (horizontal) {
        scrollBy(next - p, 0.0f);
    } else {
        scrollBy(0.0f, next - p);
    }
}

bool ScrollNode::onLeftDown(const MouseMessageData& message) {
    if (!panel) return false;
    const Point_t<float> point = message.position;
    if (panel->getScrollArea()->isInside(point.x, point.y)) {
        pressed = true;
        lastPoint = pressPoint = point;
        dragging = false;
        // The press time starts the fling measurement read in onLeftUp.
        pressTime = clockSlot()();
    }
    return false;
}

bool ScrollNode::onMouseMove(const MouseMessageData& message) {
    if (!pressed || !panel) {
        dragging = false;
        return false;
    }
    SmartPtr<GameNode> keep(this);
    const Point_t<float> point = message.position;
    // Before the drag starts, the early return skips the update of lastPoint, so d is the total
    // distance from the press. Once dragging, d is each move's own step.
    const float d = horizontal ? point.x - lastPoint.x : point.y - lastPoint.y;
    if (!dragging) {
        if (std::fabs(d) <= kDragThreshold) return false;
        dragging = true;
        // Presses inside the content (a button under the pointer) must not end in a click.
        InputHandler::resetSubtreeInput(panel->getScrollArea());
    }
    // The move that crosses the threshold scrolls by its whole distance from the press.
    scrollBy(horizontal ? d : 0.0f, horizontal ? 0.0f : d);
    lastPoint = point;
    return false;
}

bool ScrollNode::onLeftUp(const MouseMessageData& message) {
    if (dragging) {
        const Point_t<float> point = message.position;
        const auto t = static_cast<int32_t>(clockSlot()() - pressTime);
        const auto fling = [t](float delta) {
            // A release in the millisecond of its press has no measurable speed: no fling.
            if (t <= 0) return 0.0f;
            // Speed grows with distance to the power 0.7 and falls with the drag's duration.
            // Example: 100 pixels over 200 ms gives 25.1·8000/200 ≈ 1005, which is below
            // kMinFlingSpeed, so 0. The same 100 pixels over 50 ms gives ≈ 4019.
            const float v = sign(delta) * std::pow(std::fabs(delta), 0.7f) * 8000.0f / static_cast<float>(t);
            return std::fabs(v) < kMinFlingSpeed ? 0.0f : v;
        };
        // Both axes are stored, but tick reads only this node's axis.
        velocity = {fling(point.x - pressPoint.x), fling(point.y - pressPoint.y)};
    }
    const bool wasPressed = pressed;
    pressed = false;
    // dragging survives a release that follows a press, so the return value reports that a drag
    // ended. The next press, or a move without a press, clears it.
    if (!wasPressed) dragging = false;
    return dragging;
}

bool ScrollNode::onMouseWheel(const ScrollMessageData& message) {
    if (!panel) return true;
    SmartPtr<GameNode> keep(this);
    // With message.flag set, the vertical delta is scaled by the panel's tick distance. Otherwise
    // the deltas are used as given.
    const float step = message.flag ? panel->getScrollTickDistance() : 1.0f;
    const float b = message.delta.y * step;
    float a = message.delta.x;
    // A horizontal node turns that scaled wheel step into a horizontal scroll. scrollBy then
    // ignores the vertical part.
    if (horizontal && message.flag) a = b;
    scrollBy(a, b);
    return true;
}

}  // namespace QV
