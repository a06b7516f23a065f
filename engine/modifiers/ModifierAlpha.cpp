// The alpha tween.
#include "engine/modifiers/ModifierAlpha.h"

#include <cmath>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {

ModifierAlpha::ModifierAlpha() { setLuaClass("ModifierAlpha"); }

ModifierAlpha::ModifierAlpha(float endAlpha, int32_t duration, bool relative, const FractionFunctionPair& curves)
    : RenderStateTween<ModifierFraction>(duration, 1, curves), endAlpha(endAlpha) {
    // Overwrites any option bits: the start is always captured when the tween starts, and
    // kRelative is added only when relative is true.
    options = kCaptureStart | (relative ? kRelative : 0u);
    setLuaClass("ModifierAlpha");
}

ModifierAlpha::ModifierAlpha(float startAlpha, float endAlpha, int32_t duration)
    : RenderStateTween<ModifierFraction>(duration, 1, FractionFunctionPair::linear()),
      startAlpha(startAlpha),
      endAlpha(endAlpha) {
    setLuaClass("ModifierAlpha");
}

ModifierAlpha::~ModifierAlpha() = default;

// The base step advances the fraction. Apply runs only while the tween is incomplete, because
// finish applies the end state itself once the base has finished.
int32_t ModifierAlpha::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    if (!isComplete()) apply();
    return left;
}

void ModifierAlpha::finish() {
    ModifierFraction::finish();
    apply();
}

void ModifierAlpha::captureStart() {
    if (GraphicsSettings* rs = getGraphicsTarget()) startAlpha = rs->color.a;
}

void ModifierAlpha::resumeFromCurrent() {
    GraphicsSettings* rs = getGraphicsTarget();
    if (!rs) return;
    // Equal start and end leave nothing to divide by, so the tween counts as already at its end.
    if (endAlpha == startAlpha) {
        elapsed = duration;
        return;
    }
    // The elapsed time matches the share already covered. For example, with start 0, end 1,
    // current alpha 0.25 and duration 400, the share is 0.25 and elapsed becomes 100.
    const float share = (rs->color.a - startAlpha) / (endAlpha - startAlpha);
    elapsed = luaNumberToInteger<int32_t>(static_cast<double>(static_cast<float>(duration) * share));
}

float ModifierAlpha::getDurationScale() {
    GraphicsSettings* rs = getGraphicsTarget();
    // With end 1 and a current alpha of 0.4, the scale is 0.6.
    return rs ? std::fabs(endAlpha - rs->color.a) : 0.0f;
}

void ModifierAlpha::setup(const LuaVar& desc) {
    ModifierFraction::setup(desc);
    if (!desc.isTable()) return;
    LuaVar value = desc.getField("endAlpha|alpha");
    // Without a numeric end, neither startAlpha nor the capture bit changes.
    if (!value.isNumber()) return;
    endAlpha = luaNumberToFloat(value.toNumber());
    value = desc.getField("startAlpha");
    if (value.isNumber()) {
        startAlpha = luaNumberToFloat(value.toNumber());
    } else {
        options |= kCaptureStart;
    }
}

void ModifierAlpha::apply() {
    GraphicsSettings* rs = getGraphicsTarget();
    if (!rs) return;
    // When relative, endAlpha is added to the start. With start 0.5 and endAlpha 0.3 the end is
    // 0.8, so a fraction of 0.5 sets the alpha to 0.65.
    const float end = (options & kRelative) ? endAlpha + startAlpha : endAlpha;
    rs->setAlpha(startAlpha + (end - startAlpha) * fraction);
}

boost::shared_ptr<ModifierAlpha> ModifierAlpha::create(GraphicsSettings* renderState, float alpha, int32_t duration,
                                                       bool relative, const FractionFunctionPair& curves) {
    boost::shared_ptr<ModifierAlpha> m(new ModifierAlpha(alpha, duration, relative, curves));
    m->setGraphicsTarget(renderState);
    return m;
}

}  // namespace QV
