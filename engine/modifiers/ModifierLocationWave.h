#pragma once
#include <cstdint>

#include "engine/modifiers/ModifierLocation.h"

namespace QV {

// Moves a node on a circle around a centre (the start point) whose radius and angle change
// linearly in time, each over its own duration and then held; the cycle lasts the longer of the
// two and repeats `loops` times (negative: endless). Angles in radians. Shared-pointer owned like
// every modifier. Main thread only.
class ModifierLocationWave : public ModifierLocation {
public:
    ModifierLocationWave(Point_t<float> centre, Point_t<float> amplitude, Point_t<float> angle,
                         int32_t amplitudeDuration, int32_t angleDuration, int32_t loops);
    ~ModifierLocationWave() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Writes the point at the end of the cycle (both ranges at their end values).
    void finish() override;

    // ModifierLocation: a wave has no path length (with a speed its duration becomes 0).
    float getPathLength() override { return 0.0f; }

private:
    void applyAtElapsed();

    float amplitudeStart;
    float amplitudeEnd;
    int32_t amplitudeDuration;
    float angleStart;
    float angleEnd;
    int32_t angleDuration;
};

// A wave of the client's x only: x = centre.x + cos(angle) × amplitude, the amplitude running from
// amplitude.x to amplitude.y over amplitudeMs and the angle from angle.x to angle.y over angleMs.
boost::shared_ptr<ModifierLocationWave> makeWaveStep(GameNode* client, Point_t<float> centre, Point_t<float> amplitude,
                                                     Point_t<float> angle, int32_t amplitudeMs, int32_t angleMs,
                                                     int32_t loops);
// The same wave appended to chain; returns it.
ModifierPtr makeWaveStep(ModifierSequence& chain, GameNode* client, Point_t<float> centre, Point_t<float> amplitude,
                         Point_t<float> angle, int32_t amplitudeMs, int32_t angleMs, int32_t loops);

}  // namespace QV
