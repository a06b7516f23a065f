// The skew tween.
#include "engine/modifiers/ModifierSkew.h"

namespace QV {

// Always captures its start (kCaptureStart) and runs a single cycle.
ModifierSkew::ModifierSkew(float endX, float endY, int32_t duration, bool relative, const FractionFunctionPair& curves)
    : RenderStateTween<ModifierFraction>(duration, 1, curves), endX(endX), endY(endY) {
    options = kCaptureStart | (relative ? kRelative : 0u);
}

ModifierSkew::~ModifierSkew() = default;

int32_t ModifierSkew::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    // Writes only before completion; finish() writes the end state.
    if (!isComplete()) apply();
    return left;
}

void ModifierSkew::start() {
    if (!(options & kCaptureStart)) return;
    if (GraphicsSettings* rs = getGraphicsTarget()) {
        startX = rs->skewX;
        startY = rs->skewY;
    }
}

void ModifierSkew::finish() {
    ModifierFraction::finish();
    // The base finish runs first, so apply writes with the final fraction.
    apply();
}

void ModifierSkew::apply() {
    GraphicsSettings* rs = getGraphicsTarget();
    if (!rs) return;
    const bool relative = (options & kRelative) != 0;
    // Relative ends are added, not multiplied: start 0.2 and end 0.1 give toX 0.3.
    const float toX = relative ? endX + startX : endX;
    const float toY = relative ? endY + startY : endY;
    if (applyX) rs->setSkewX(startX + (toX - startX) * fraction);
    if (applyY) rs->setSkewY(startY + (toY - startY) * fraction);
}

boost::shared_ptr<ModifierSkew> ModifierSkew::create(GraphicsSettings* renderState, float endX, float endY,
                                                     int32_t duration, bool relative,
                                                     const FractionFunctionPair& curves) {
    boost::shared_ptr<ModifierSkew> m(new ModifierSkew(endX, endY, duration, relative, curves));
    m->setGraphicsTarget(renderState);
    return m;
}

}  // namespace QV
