#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/input/InputListener.h"
#include "engine/scene/GameNode.h"

namespace QV {
class ScrollPanel;

// One step of a spring that chases target: brakes when the remaining distance is shorter than
// the braking distance, otherwise accelerates toward the target up to ±maxSpeed, then moves;
// arrives exactly (velocity 0) when the step would cross the target. Speeds in units per
// second, accelerations per second squared, dtMs in milliseconds. Answers the new position.
float stepToward(float position, float target, float& velocity, int32_t dtMs, float maxSpeed,
                 float acceleration, float deceleration);

// The invisible child of a scroll panel that scrolls its content along one axis: by dragging
// (after a 25-pixel threshold, which cancels the presses inside the content), by the wheel, and
// by inertia after release, springing back when the content was pulled beyond an edge. Owned
// by its panel (the last child); the panel is borrowed and the panel's destructor detaches it.
// Main thread only.
class ScrollNode : public GameNode, public iInputListener {
public:
    // The time source of press and release (milliseconds); tests install a fake one.
    using Clock = uint32_t (*)();
    static Clock setClock(Clock clock);  // null restores getTimeMs; answers the previous one

    static constexpr float kDragThreshold = 25.0f;       // pixels
    static constexpr float kMinFlingSpeed = 3000.0f;     // pixels per second
    static constexpr float kFriction = 10000.0f;         // pixels per second squared
    static constexpr float kSpringMaxSpeed = 3000000.0f;
    static constexpr float kSpringAcceleration = 35000.0f;
    static constexpr float kSpringDeceleration = 35000.0f;

    ScrollNode(bool horizontal, ScrollPanel* panel);

    // ---- GameNode
    bool isInputListener() const override { return true; }
    // Inertia and spring-back; nothing while pressed or without a panel.
    void tick(int32_t elapsedMs) override;

    // ---- iInputListener: presses and moves are never taken (buttons in the content still
    // see them); a release is taken when it ends a drag; the wheel always.
    bool onMouseMove(const MouseMessageData& message) override;
    bool onLeftDown(const MouseMessageData& message) override;
    bool onLeftUp(const MouseMessageData& message) override;
    bool onMouseWheel(const ScrollMessageData& message) override;

    // Moves the content along the node's axis (the other delta is ignored), scaling the part
    // that lies beyond an edge by the panel's outOfBoundsMultiplier.
    void scrollBy(float dx, float dy);

    bool isHorizontal() const { return horizontal; }
    bool isDragging() const { return dragging; }
    bool isPressed() const { return pressed; }
    Point_t<float> getVelocity() const { return velocity; }
    void setVelocity(Point_t<float> value) { velocity = value; }
    // The panel going away.
    void detachPanel() { panel = nullptr; }

private:
    float& axisVelocity() { return horizontal ? velocity.x : velocity.y; }

    bool dragging = false;
    bool horizontal;
    ScrollPanel* panel;              // not counted: the panel holds this node
    bool pressed = false;
    Point_t<float> lastPoint;        // screen position of the last drag step
    Point_t<float> pressPoint;       // screen position of the press
    Point_t<float> velocity;         // pixels per second
    uint32_t pressTime = 0;          // milliseconds of the clock
};

}  // namespace QV
