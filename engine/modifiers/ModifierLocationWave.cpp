// The wave: a point on a circle whose radius and angle run through their ranges in time.
#include "engine/modifiers/ModifierLocationWave.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

namespace QV {
namespace {

// from → to over length ms, held at `to` from then on (also for a length of 0 or less).
float ramp(float from, float to, int32_t t, int32_t length) {
    // When length is 0 or less, t < length is false, so the value jumps to `to` and there is no
    // division by zero. For example, from 0 to 10 with t 250 and length 1000 gives 2.5.
    if (t < length) return from + (to - from) * float(t) / float(length);
    return to;
}

}  // namespace

// The cycle lasts the longer of the two durations, so the range that ends first holds its end
// value for the rest of the cycle. The curves are always linear, and the centre becomes the start
// point.
ModifierLocationWave::ModifierLocationWave(Point_t<float> centre, Point_t<float> amplitude, Point_t<float> angle,
                                           int32_t amplitudeDuration, int32_t angleDuration, int32_t loops)
    : ModifierLocation(centre.x, centre.y, std::max(amplitudeDuration, angleDuration), loops,
                       FractionFunctionPair::linear()),
      amplitudeStart(amplitude.x), amplitudeEnd(amplitude.y), amplitudeDuration(amplitudeDuration),
      angleStart(angle.x), angleEnd(angle.y), angleDuration(angleDuration) {}

ModifierLocationWave::~ModifierLocationWave() = default;

// Works from elapsed milliseconds, not from the fraction, so both ranges are linear in time. With
// an angle of 0 and an amplitude of 5, x is centre.x + 5 and y is centre.y.
void ModifierLocationWave::applyAtElapsed() {
    const float amplitude = ramp(amplitudeStart, amplitudeEnd, elapsed, amplitudeDuration);
    const float angle = ramp(angleStart, angleEnd, elapsed, angleDuration);
    applyLocation(startX + std::cos(angle) * amplitude, startY + std::sin(angle) * amplitude);
}

int32_t ModifierLocationWave::update(int32_t dt) {
    const int32_t result = ModifierFraction::update(dt);
    // Only an incomplete update writes a position; finish writes the closing one.
    if (!isComplete()) applyAtElapsed();
    return result;
}

void ModifierLocationWave::finish() {
    ModifierFraction::finish();
    // Writes the position for whatever elapsed value the base finish leaves.
    applyAtElapsed();
}

boost::shared_ptr<ModifierLocationWave> makeWaveStep(GameNode* client, Point_t<float> centre, Point_t<float> amplitude,
                                                     Point_t<float> angle, int32_t amplitudeMs, int32_t angleMs,
                                                     int32_t loops) {
    auto wave = boost::make_shared<ModifierLocationWave>(centre, amplitude, angle, amplitudeMs, angleMs, loops);
    // A null client is allowed and is left unset. moveY is turned off so that only x follows the
    // wave.
    if (client) wave->setClient(client);
    wave->setMoveY(false);
    return wave;
}

ModifierPtr makeWaveStep(ModifierSequence& chain, GameNode* client, Point_t<float> centre, Point_t<float> amplitude,
                         Point_t<float> angle, int32_t amplitudeMs, int32_t angleMs, int32_t loops) {
    // Appends the wave to chain and returns whatever append gives back.
    return chain.append(makeWaveStep(client, centre, amplitude, angle, amplitudeMs, angleMs, loops));
}

}  // namespace QV
