/*
 * Evaluates the keyed data of a particle file at a given time. Scalar curves interpolate linearly,
 * or eased, between the two keys around t. Colour gradients interpolate the same way and can
 * repeat several times over one life. Shape frames come from a frame rate and an age. Key lookups
 * binary-search with lower_bound, so they rely on keys sorted by time. emitterValue and layerValue
 * use scalesWhenAbsent to choose what an empty curve yields: a missing multiplier leaves its
 * product unchanged, and a missing value of its own contributes 0.
 */
#include "platform/particles/Sampling.h"

#include <algorithm>
#include <cmath>

namespace platform::particles {
namespace {

Colour colourOf(const GradientKey& k) { return {k.red, k.green, k.blue, k.alpha}; }

Colour mix(const GradientKey& a, const GradientKey& b, float u) {
    return {a.red + (b.red - a.red) * u, a.green + (b.green - a.green) * u, a.blue + (b.blue - a.blue) * u,
            a.alpha + (b.alpha - a.alpha) * u};
}

// The keys a, b with a.time < f <= b.time, interpolated; f lies strictly inside the keys' span.
Colour between(const std::vector<GradientKey>& keys, float f) {
    // Finds the first key with time >= f; the end checks fall back to the nearest end key when f
    // lands outside the keys.
    auto b = std::lower_bound(keys.begin(), keys.end(), f, [](const GradientKey& k, float t) { return k.time < t; });
    if (b == keys.begin()) return colourOf(keys.front());
    if (b == keys.end()) return colourOf(keys.back());
    const GradientKey& a = *(b - 1);
    const float span = b->time - a.time;
    // Keys sharing one time give the later key's colour instead of dividing by zero.
    return span > 0 ? mix(a, *b, (f - a.time) / span) : colourOf(*b);
}

}  // namespace

float sampleCurve(const Curve& curve, float t, float absent) {
    const auto& keys = curve.keys;
    if (keys.empty()) return absent;
    // !(t > front) also catches a t that is not a number, which then gets the first value.
    if (keys.size() == 1 || !(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key with time >= t: b; a is the one before (a.time < t <= b.time).
    auto b = std::lower_bound(keys.begin(), keys.end(), t, [](const CurveKey& k, float v) { return k.time < v; });
    if (b == keys.begin() || b == keys.end()) return b == keys.end() ? keys.back().value : b->value;
    const CurveKey& a = *(b - 1);
    const float span = b->time - a.time;
    // A zero span (duplicate times) or one that is not a number gives b's value, a step at that
    // time.
    if (!(span > 0)) return b->value;
    float u = (t - a.time) / span;
    // Smoothstep eases in and out of each key: u 0.5 stays 0.5, u 0.25 becomes 0.0625 × 2.5 =
    // 0.15625.
    if (curve.smooth) u = u * u * (3 - 2 * u);
    return a.value + (b->value - a.value) * u;
}

Colour sampleGradient(const Gradient& gradient, float f) {
    const auto& keys = gradient.keys;
    if (keys.empty()) return {};
    if (keys.size() == 1 || !(f > keys.front().time)) return colourOf(keys.front());
    const float first = keys.front().time;
    const float span = keys.back().time - first;
    if (gradient.repeat > 1) {
        // Without a span there is nothing to repeat over (a modulo by zero).
        if (!(span > 0)) return colourOf(keys.front());
        // Example: keys at 0 and 1, repeat 3, f 0.5: 3 × 0.5 = 1.5, fmod by span 1 gives 0.5, so
        // the colour halfway along the gradient's second pass.
        const float g = first + std::fmod(static_cast<float>(gradient.repeat) * f, span);
        // A huge or non-number product makes fmod give a non-finite result, which falls back to
        // the first key.
        if (!std::isfinite(g)) return colourOf(keys.front());
        return between(keys, g);
    }
    if (f >= keys.back().time) return colourOf(keys.back());
    return between(keys, f);
}

int shapeFrame(const Shape& shape, float age) {
    const int64_t n = static_cast<int64_t>(shape.frames.size());
    if (n <= 1) return 0;
    const float position = shape.frameRate * age;
    // Outside this range the frame number is no usable integer (and converting it is undefined).
    if (!(position >= 0) || position > 1e15f) return 0;
    const int64_t k = static_cast<int64_t>(position);
    // Ping-pong runs n-1 frames each way so the end frames are not shown twice: with n 4, k 0..2
    // shows 0,1,2, k 3..5 shows 3,2,1, then 0 again.
    const int64_t period = shape.pingPong ? n - 1 : n;
    int64_t cycle = k / period;
    int64_t index = k % period;
    bool backward = false;
    if (shape.pingPong) {
        backward = cycle % 2 == 1;
        // One forward pass and one backward pass together count as one loop.
        cycle /= 2;
    }
    // Once the loops are used up the shape holds frame 0; loops 0 repeats without end.
    if (shape.loops != 0 && cycle >= shape.loops) return 0;
    if (backward) index = n - index - 1;
    // reverse flips the order after ping-pong has been applied.
    if (shape.reverse) index = n - index - 1;
    return static_cast<int>(index);
}

bool scalesWhenAbsent(EmitterCurve curve) {
    switch (curve) {
    case eDirection:
    case eSpread:
    case eShapeAngle:
    case eShapeSize:
    case eColourMix: return false;
    default: return true;
    }
}

bool scalesWhenAbsent(LayerCurve curve) {
    switch (curve) {
    case lSizeOverLife:
    case lWanderOverLife:
    case lVelocityOverLife:
    case lSpinOverLife:
    case lWeightOverLife:
    case lDriftOverLife:
    case lVisibilityOverLife:
    case lOrbitOverLife:
    case lPullOverLife:
    case lMeshSpinOverLife: return true;
    default: return false;
    }
}

float emitterValue(const EmitterTemplate& emitter, EmitterCurve curve, float t) {
    return sampleCurve(emitter.curves[curve], t, scalesWhenAbsent(curve) ? 1.0f : 0.0f);
}

float layerValue(const LayerTemplate& layer, LayerCurve curve, float t) {
    return sampleCurve(layer.curves[curve], t, scalesWhenAbsent(curve) ? 1.0f : 0.0f);
}

}  // namespace platform::particles
