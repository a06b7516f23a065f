#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/RenderStateTween.h"

namespace QV {

// Tweens the scale of a node's render state; each axis can be left alone (applyX, applyY). With
// option 0x4 the start is the node's scale when the tween starts; with 0x8 the end values are
// factors on that start. Owned by boost::shared_ptr. Main thread only.
class ModifierScale : public RenderStateTween<ModifierFraction> {
public:
    // From start to end on both axes.
    ModifierScale(float start, float end, int32_t duration, const FractionFunctionPair& curves, int32_t repeat);
    // From the node's scale to (endX, endY), or by those factors when relative.
    ModifierScale(float endX, float endY, int32_t duration, bool relative, const FractionFunctionPair& curves,
                  int32_t repeat);
    ModifierScale(float startX, float startY, float endX, float endY, int32_t duration,
                  const FractionFunctionPair& curves, int32_t repeat);
    ~ModifierScale() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Captures the start scale (0x4) and nothing else: no inherited client, no duration scale.
    void start() override;
    void finish() override;

    void setApplyX(bool on) { applyX = on; }
    void setApplyY(bool on) { applyY = on; }

    // To (scale, scale), captured start, one cycle.
    static boost::shared_ptr<ModifierScale> create(GraphicsSettings* renderState, float scale, int32_t duration,
                                                   const FractionFunctionPair& curves);
    // From (startX, startY) to (endX, endY), one cycle. An axis whose two values are equal is
    // not written: it keeps whatever scale it has meanwhile.
    static boost::shared_ptr<ModifierScale> createBetween(GraphicsSettings* renderState, float startX, float startY,
                                                          float endX, float endY, int32_t duration,
                                                          const FractionFunctionPair& curves);

private:
    void apply();

    float startX = 1.0f;
    float startY = 1.0f;
    float endX = 1.0f;
    float endY = 1.0f;
    bool applyX = true;
    bool applyY = true;
};

}  // namespace QV
