// The colour tween.
#include "engine/modifiers/ModifierColor.h"

#include "engine/modifiers/iLayerColors.h"

namespace QV {

// The tween always uses the linear curve pair. It sets kCaptureStart, so start() reads the current
// colour.
ModifierColor::ModifierColor(const Color& endColor, int32_t layer, int32_t duration, bool withAlpha)
    : RenderStateTween<ModifierFraction>(duration, 1, FractionFunctionPair::linear()),
      endColor(endColor),
      withAlpha(withAlpha),
      layer(layer) {
    options = kCaptureStart;
}

ModifierColor::ModifierColor(const Color& endColor, int32_t duration, bool withAlpha)
    : ModifierColor(endColor, -1, duration, withAlpha) {}

ModifierColor::~ModifierColor() = default;

int32_t ModifierColor::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    if (!isComplete()) apply();
    return left;
}

void ModifierColor::start() {
    if (!(options & kCaptureStart)) return;
    if (layer >= 0) {
        // When the target has no layer colours, startColor keeps its value.
        if (iLayerColors* layers = getLayerTarget()) startColor = layers->getTweenLayerColor(layer);
        return;
    }
    // When there is no graphics target, startColor keeps its value.
    if (GraphicsSettings* rs = getGraphicsTarget()) startColor = rs->color;
}

void ModifierColor::finish() {
    ModifierFraction::finish();
    apply();
}

iLayerColors* ModifierColor::getLayerTarget() const { return dynamic_cast<iLayerColors*>(getGraphicsTarget()); }

void ModifierColor::apply() {
    GraphicsSettings* rs = getGraphicsTarget();
    // Without a graphics target, nothing is written, even for a layer tween.
    if (!rs) return;
    const float f = fraction;
    // Each component moves linearly. For example, red from 0 to 1 at a fraction of 0.5 gives 0.5.
    const Color c(startColor.a + (endColor.a - startColor.a) * f, startColor.r + (endColor.r - startColor.r) * f,
                  startColor.g + (endColor.g - startColor.g) * f, startColor.b + (endColor.b - startColor.b) * f);
    if (layer >= 0) {
        // All four components: a layer colour has no separate alpha to keep.
        if (iLayerColors* layers = getLayerTarget()) layers->setTweenLayerColor(c, layer);
        return;
    }
    // withAlpha writes all four components; otherwise the render state's alpha is left as it was.
    if (withAlpha) {
        rs->setColor32(c);
    } else {
        rs->setColorRGB(c);
    }
}

boost::shared_ptr<ModifierColor> ModifierColor::create(GameNode* node, const Color& endColor, int32_t layer,
                                                       int32_t duration, bool withAlpha) {
    boost::shared_ptr<ModifierColor> m(new ModifierColor(endColor, layer, duration, withAlpha));
    // The node becomes the client. Start capture happens later, in start().
    m->setClient(node);
    return m;
}

}  // namespace QV
