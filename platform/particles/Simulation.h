#pragma once
// The running state of emitters and how it moves: internal to the library.
#include <memory>
#include <vector>

#include "platform/particles/Device.h"
#include "platform/particles/ParticleData.h"
#include "platform/particles/Sampling.h"

namespace platform::particles {

class EffectFile;
class Random;

namespace detail {

// Bound on the particles one top-level instance keeps (its nested emitters' included), on the
// births one step tries and on the particles of one birth (the reader refuses more), so that a
// file asking for absurd rates, bursts or counts costs memory and time in proportion to this, not
// to it.
inline constexpr int kMaxParticles = 100000;
// A dead particle stays while a nested emitter attached to it is younger than this (seconds);
// an emitter attached at a death emits during this time.
inline constexpr float kNestedGrace = 0.1f;

struct EmitterRun;

struct NestedRun {
    std::unique_ptr<EmitterRun> run;
    float clock = 0;  // seconds since it was attached
    uint32_t mode = kSpawnAtBirth;
};

struct Particle {
    float x = 0, y = 0, z = 0;
    float dirX = 1, dirY = 0, dirZ = 0;  // unit direction of the birth velocity
    float fall = 0;                       // speed gained from weight
    float originX = 0, originY = 0, originZ = 0;  // emitter position at birth (orbit, pull)
    float age = 0;                        // seconds
    float life = 0;                       // fiftieths of a second
    float size = 0, spin = 0, velocity = 0, visibility = 0, wander = 0, weight = 0, drift = 0;
    float orbit = 0, pull = 0, birthValue = 0, meshSpin = 0;
    float sizeFactor = 1, colourMix = 0;
    float angle = 0;                      // quad rotation, radians
    float phase[3] = {0, 0, 0};           // wander phases
    bool alive = true;
    bool colourPicked = false;
    Colour colour;                        // the picked colour of a random gradient
    int mesh = -1;                        // index into the layer's mesh list
    float meshAxis[3] = {0, 0, 1};
    float meshAngle = 0;
    std::vector<NestedRun> nested;
};

struct LayerRun {
    const LayerTemplate* layer = nullptr;
    double rateCarry = 0;  // fraction of a birth left from earlier steps
    bool burstDone = false;
    std::vector<Particle> particles;  // oldest first
};

struct EmitterRun {
    const EmitterTemplate* emitter = nullptr;
    bool threeDimensional = false;  // the root emitter's flag, for the whole nesting
    bool placed = false;            // a position was given
    float x = 0, y = 0, z = 0;
    bool enabled = true;
    std::vector<LayerRun> layers;
};

// What a step needs besides the run itself.
struct Step {
    const EffectFile& file;
    Random& random;
    int budget;             // births that may still be tried in this step, refused ones included
    uint64_t attempts = 0;  // births tried in this step
};

std::unique_ptr<EmitterRun> makeRun(const EmitterTemplate& emitter, bool threeDimensional);
void emitRun(EmitterRun& run, Step& step, float time, float dt, float x, float y, float z, bool enabled);
void moveRun(EmitterRun& run, Step& step, float dt);
bool runHasParticles(const EmitterRun& run);
int runParticleCount(const EmitterRun& run);
void killRun(EmitterRun& run);

// Seconds the particles of one birth can outlast it: the longest life the layers' curves allow,
// with what the emitters nested in those particles add; infinite when a layer is immortal.
float longestLife(const EmitterTemplate& emitter);

// The particle's life fraction (0 for immortal particles) and its current colour.
float lifeFraction(const LayerTemplate& layer, const Particle& p);

// Draws a run through the device in batches of at most kBatchQuads quads.
void drawRun(const EmitterRun& run, const EffectFile& file);

}  // namespace detail
}  // namespace platform::particles
