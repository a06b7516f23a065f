#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/RenderStateTween.h"

namespace QV {

// Tweens the skew of a node's render state from the skew it has when the tween starts; with
// option 0x8 the end values are added to that start. Each axis can be left alone. Owned by
// boost::shared_ptr. Main thread only.
class ModifierSkew : public RenderStateTween<ModifierFraction> {
public:
    ModifierSkew(float endX, float endY, int32_t duration, bool relative, const FractionFunctionPair& curves);
    ~ModifierSkew() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Captures the start skew (0x4) and nothing else: no inherited client, no duration scale.
    void start() override;
    void finish() override;

    void setApplyX(bool on) { applyX = on; }
    void setApplyY(bool on) { applyY = on; }

    static boost::shared_ptr<ModifierSkew> create(GraphicsSettings* renderState, float endX, float endY,
                                                  int32_t duration, bool relative, const FractionFunctionPair& curves);

private:
    void apply();

    float startX = 1.0f;  // placeholders until captured
    float startY = 1.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    bool applyX = true;
    bool applyY = true;
};

}  // namespace QV
