#pragma once
#include "platform/particles/ParticleData.h"

namespace platform::particles {

// A colour of four channels 0..1.
struct Colour {
    float red = 1, green = 1, blue = 1, alpha = 1;
    bool operator==(const Colour&) const = default;
};

// The curve's value at t: one key gives its value everywhere; before the first key the first
// value, after the last the last; between keys linear, or eased by u*u*(3-2u) when smooth.
// A curve without keys cannot be sampled and gives absent: 1 where the curve scales another value,
// 0 where it is a value of its own.
float sampleCurve(const Curve& curve, float t, float absent);

// The gradient's colour at life fraction f. With repeat > 1 the keys run repeat times over one
// life. An empty gradient is opaque white; a repeating gradient whose first and last keys share
// one time (no span to repeat over) gives the first key's colour.
Colour sampleGradient(const Gradient& gradient, float f);

// The frame of shape shown at age seconds (loops, reverse and ping-pong applied). The shape must
// have at least one frame. A rate or age that is not a usable number shows frame 0.
int shapeFrame(const Shape& shape, float age);

// An emitter curve at time t (fiftieths of a second). Without keys: 1 for the curves that scale a
// layer value or the particle size, 0 for direction, spread, birth-shape angle and size, colour mix.
float emitterValue(const EmitterTemplate& emitter, EmitterCurve curve, float t);
// A layer curve at t. Without keys: 1 for the over-life curves (they multiply), 0 for birth
// values and variations.
float layerValue(const LayerTemplate& layer, LayerCurve curve, float t);
bool scalesWhenAbsent(EmitterCurve curve);
bool scalesWhenAbsent(LayerCurve curve);

}  // namespace platform::particles
