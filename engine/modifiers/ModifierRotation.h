#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/RenderStateTween.h"

namespace QV {

// Turns a node's render state. Keeps its own time rather than a fraction modifier's, so that it
// can also turn without end (repeat -1): one full turn per duration until it is finished or
// removed, when it returns to its start angle. Angles in radians. Owned by boost::shared_ptr.
// Main thread only.
class ModifierRotation : public RenderStateTween<Modifier> {
public:
    static constexpr uint32_t kCaptureStart = ModifierFraction::kCaptureStart;
    static constexpr uint32_t kRelative = ModifierFraction::kRelative;
    static constexpr float kFullTurn = 6.2831855f;

    // Turns without end from startAngle, one turn per duration. A duration of 0 or less holds
    // the start angle.
    ModifierRotation(int32_t duration, bool clockwise, float startAngle, const FractionFunctionPair& curves);
    // To angle (a change when relative) from the node's rotation when the tween starts.
    ModifierRotation(float angle, int32_t duration, bool relative, const FractionFunctionPair& curves);
    ModifierRotation(float startAngle, float endAngle, int32_t duration, const FractionFunctionPair& curves);
    ~ModifierRotation() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Captures the start angle (0x4) and nothing else: no inherited client.
    void start() override;
    // The end angle, or the start angle for an endless rotation.
    void finish() override;

    float getStartAngle() const { return startAngle; }
    float getEndAngle() const { return endAngle; }
    int32_t getRepeat() const { return repeat; }
    int32_t getElapsed() const { return elapsed; }

    // The capturing form with its target.
    static boost::shared_ptr<ModifierRotation> create(GraphicsSettings* renderState, float angle, int32_t duration,
                                                      bool relative, const FractionFunctionPair& curves);

private:
    float effectiveEnd() const;
    void write(float angle);

    float startAngle = 0.0f;
    float endAngle = 0.0f;
    int32_t elapsed = 0;
    int32_t duration = 0;
    FractionFunctionPair ease;
    int32_t repeat = 1;
};

}  // namespace QV
