// The scale tween.
#include "engine/modifiers/ModifierScale.h"

namespace QV {

// Uniform form: the same start and end on both axes.
ModifierScale::ModifierScale(float start, float end, int32_t duration, const FractionFunctionPair& curves,
                             int32_t repeat)
    : ModifierScale(start, start, end, end, duration, curves, repeat) {}

// Since this form sets kCaptureStart, start() replaces the (1, 1) start with the node's scale.
ModifierScale::ModifierScale(float endX, float endY, int32_t duration, bool relative,
                             const FractionFunctionPair& curves, int32_t repeat)
    : ModifierScale(1.0f, 1.0f, endX, endY, duration, curves, repeat) {
    options = kCaptureStart | (relative ? kRelative : 0u);
}

ModifierScale::ModifierScale(float startX, float startY, float endX, float endY, int32_t duration,
                             const FractionFunctionPair& curves, int32_t repeat)
    : RenderStateTween<ModifierFraction>(duration, repeat, curves),
      startX(startX),
      startY(startY),
      endX(endX),
      endY(endY) {}

ModifierScale::~ModifierScale() = default;

int32_t ModifierScale::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    // A completed tween is not written here; finish() makes the final write.
    if (!isComplete()) apply();
    return left;
}

void ModifierScale::start() {
    if (!(options & kCaptureStart)) return;
    if (GraphicsSettings* rs = getGraphicsTarget()) {
        startX = rs->scaleX;
        startY = rs->scaleY;
    }
}

void ModifierScale::finish() {
    ModifierFraction::finish();
    apply();
}

void ModifierScale::apply() {
    GraphicsSettings* rs = getGraphicsTarget();
    if (!rs) return;
    const bool relative = (options & kRelative) != 0;
    // Relative ends are factors on the start: start 2 and endX 1.5 give toX 3, and fraction 0.5
    // writes 2.5.
    const float toX = relative ? endX * startX : endX;
    const float toY = relative ? endY * startY : endY;
    if (applyX) rs->setScaleX(startX + (toX - startX) * fraction);
    if (applyY) rs->setScaleY(startY + (toY - startY) * fraction);
}

boost::shared_ptr<ModifierScale> ModifierScale::create(GraphicsSettings* renderState, float scale, int32_t duration,
                                                       const FractionFunctionPair& curves) {
    // relative is false, so the end is absolute, but the start is still captured from the node.
    boost::shared_ptr<ModifierScale> m(new ModifierScale(scale, scale, duration, false, curves, 1));
    m->setGraphicsTarget(renderState);
    return m;
}

boost::shared_ptr<ModifierScale> ModifierScale::createBetween(GraphicsSettings* renderState, float startX,
                                                              float startY, float endX, float endY, int32_t duration,
                                                              const FractionFunctionPair& curves) {
    boost::shared_ptr<ModifierScale> m(new ModifierScale(startX, startY, endX, endY, duration, curves, 1));
    // An axis whose start equals its end is not written: (1, 1) to (2, 1) writes only X.
    m->setApplyX(startX != endX);
    m->setApplyY(startY != endY);
    m->setGraphicsTarget(renderState);
    return m;
}

}  // namespace QV
