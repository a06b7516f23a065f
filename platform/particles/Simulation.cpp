/*
 * Runs particle emitters step by step. emitRun places a run, bears new particles from burst counts
 * or rates, and recurses into the emitters nested in each particle. moveRun ages and moves
 * particles, kills those whose life has run out, and drops finished ones. One Step carries the
 * random source and a birth budget that every attempt draws down, nested runs included. Birth
 * values are a layer curve times an emitter curve, spread by a variation; curve times count
 * fiftieths of a second, ages seconds.
 */
#include "platform/particles/Simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Random.h"

namespace platform::particles::detail {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
// Curve key times count fiftieths of a second.
constexpr float kTimeScale = 50;
// Rate arithmetic in steps of 10 ms does not add up exactly in binary; a birth due within this
// much of a whole number is born now rather than one step late.
constexpr double kBirthSlack = 1e-6;

// A birth value spread at random by its variation: value + variation × [-1, 1).
float spread(float value, float variation, Random& random) {
    // A zero variation draws nothing, so only values that vary consume the random sequence.
    return variation != 0 ? value + variation * random.signedUnit() : value;
}

// Negative and not-a-number values count as 0.
float nonNegative(float v) { return v > 0 ? v : 0; }

// Comparisons with a value that is not a number are false, so such a value gives 0.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// One particle of layer `layer` at (x, y, z) flying in direction `direction` (radians); none when
// its life comes out at zero or below. The caller counts the attempt against the step's budget.
void spawn(EmitterRun& run, LayerRun& layerRun, Step& step, float t, float x, float y, float z, float direction) {
    const EmitterTemplate& e = *run.emitter;
    const LayerTemplate& l = *layerRun.layer;
    Random& r = step.random;
    const bool immortal = l.flags & kLayerImmortal;
    // Life in fiftieths: layer life 40 times emitter life 1.5 is 60, i.e. 1.2 s before the
    // variation.
    const float life = spread(layerValue(l, lLife, t) * emitterValue(e, eLife, t), layerValue(l, lLifeVariation, t), r);
    // A particle without life would die before it is ever drawn.
    if (!(life > 0) && !immortal) return;

    Particle p;
    p.life = nonNegative(life);
    p.size = nonNegative(spread(layerValue(l, lSize, t) * emitterValue(e, eSize, t), layerValue(l, lSizeVariation, t), r));
    p.spin = spread(layerValue(l, lSpin, t) * emitterValue(e, eSpin, t), layerValue(l, lSpinVariation, t), r);
    // With random spin, half the particles turn the other way.
    if ((l.flags & kLayerRandomSpin) && r.coin()) p.spin = -p.spin;
    p.velocity = spread(layerValue(l, lVelocity, t) * emitterValue(e, eVelocity, t),
                        layerValue(l, lVelocityVariation, t), r);
    p.visibility = layerValue(l, lVisibility, t) * emitterValue(e, eVisibility, t);
    p.wander = spread(layerValue(l, lWander, t) * emitterValue(e, eWander, t), layerValue(l, lWanderVariation, t), r);
    p.weight = spread(layerValue(l, lWeight, t) * emitterValue(e, eWeight, t), layerValue(l, lWeightVariation, t), r);
    p.drift = spread(layerValue(l, lDrift, t) * emitterValue(e, eDrift, t), layerValue(l, lDriftVariation, t), r);
    p.birthValue = spread(layerValue(l, lBirthValue, t) * emitterValue(e, eBirthValue, t),
                          layerValue(l, lBirthValueVariation, t), r);
    p.orbit = layerValue(l, lOrbit, t) * emitterValue(e, eOrbit, t);
    p.pull = layerValue(l, lPull, t) * emitterValue(e, ePull, t);
    p.meshSpin = spread(layerValue(l, lMeshSpin, t) * emitterValue(e, eMeshSpin, t),
                        layerValue(l, lMeshSpinVariation, t), r);
    p.sizeFactor = emitterValue(e, eSizeFactor, t);
    p.colourMix = clamp01(emitterValue(e, eColourMix, t));

    p.x = x;
    p.y = y;
    p.z = z;
    p.originX = run.x;
    p.originY = run.y;
    p.originZ = run.z;
    if (run.threeDimensional) {
        const float a = layerValue(l, lElevationA, t);
        const float b = layerValue(l, lElevationB, t);
        // Elevation is uniform between the layer's two elevation values and tilts the flat
        // direction out of the xy plane.
        const float elevation = a + (b - a) * r.unit();
        p.dirX = std::cos(elevation) * std::cos(direction);
        p.dirY = std::cos(elevation) * std::sin(direction);
        p.dirZ = std::sin(elevation);
    } else {
        p.dirX = std::cos(direction);
        p.dirY = std::sin(direction);
    }
    // Degrees to radians. Mode 0 aligns the quad with the flight direction plus the angle, mode 1
    // picks a random angle, and any other mode uses the fixed angle.
    const float angle = static_cast<float>(l.rotationAngle) * kPi / 180;
    switch (l.rotationMode) {
    case 0: p.angle = std::atan2(p.dirY, p.dirX) + angle; break;
    case 1: p.angle = r.unit() * kTwoPi; break;
    default: p.angle = angle; break;
    }
    // Random phases make each particle's wander path its own.
    for (float& phase : p.phase) phase = r.unit() * kTwoPi;
    // A random gradient gives each particle one colour from a random place on it, instead of a
    // colour that changes over life.
    if (l.colour.random) p.colour = sampleGradient(l.colour, r.unit());

    if (!l.meshes.empty()) {
        uint64_t total = 0;
        for (const MeshEntry& m : l.meshes) total += m.weight;
        size_t pick = 0;
        if (total == 0) {
            // With all weights 0 the pick is uniform; min keeps a unit value that rounds to the
            // count inside the list.
            pick = std::min(l.meshes.size() - 1, static_cast<size_t>(r.unit() * static_cast<float>(l.meshes.size())));
        } else {
            // Weighted pick: weights 1 and 3 give total 4; ticket 2 passes mesh 0 (2 >= 1, leaving
            // 1) and stops at mesh 1 (1 < 3), which wins 3 times in 4.
            uint64_t ticket = r.next() % total;
            while (ticket >= l.meshes[pick].weight) ticket -= l.meshes[pick++].weight;
        }
        p.mesh = static_cast<int>(pick);
        if (l.meshes[pick].randomOrientation) {
            // A uniformly random axis: z uniform in [-1, 1], the rest on the circle it leaves.
            const float axisZ = r.signedUnit();
            const float around = r.unit() * kTwoPi;
            const float radius = std::sqrt(std::max(0.0f, 1 - axisZ * axisZ));
            p.meshAxis[0] = radius * std::cos(around);
            p.meshAxis[1] = radius * std::sin(around);
            p.meshAxis[2] = axisZ;
            p.meshAngle = r.unit() * kTwoPi;
        }
    }

    // Emitters nested at birth start at the particle's birth point; emitRun later moves them along
    // with the particle.
    for (const auto& nested : l.nested) {
        if (nested->spawnMode != kSpawnAtBirth) continue;
        NestedRun n;
        n.run = makeRun(*nested, run.threeDimensional);
        n.run->placed = true;
        n.run->x = x;
        n.run->y = y;
        n.run->z = z;
        n.mode = kSpawnAtBirth;
        p.nested.push_back(std::move(n));
    }
    // Appended last, which keeps the layer's particles oldest first.
    layerRun.particles.push_back(std::move(p));
}

// `births` births on the emitter's birth shape.
void bear(EmitterRun& run, LayerRun& layerRun, Step& step, float t, uint64_t births) {
    const EmitterTemplate& e = *run.emitter;
    Random& r = step.random;
    const bool line = e.birthShape == kBirthLine;
    // Birth shapes above kBirthLine are circles; any other shape leaves dx and dy 0, a point at
    // the emitter.
    const bool circle = e.birthShape > kBirthLine;
    const bool even = e.evenSpacing && (line || circle);
    const bool twoSided = e.twoSidedA && e.twoSidedB;
    const uint64_t perBirth = even ? std::max<uint32_t>(e.perBirth, 1) : 1;
    // Even spacing places perBirth particles on the shape per birth; two-sided doubles the group
    // with a twin flying the opposite way.
    const uint64_t group = even && twoSided ? perBirth * 2 : perBirth;
    const float shapeAngle = emitterValue(e, eShapeAngle, t);
    const float shapeSize = emitterValue(e, eShapeSize, t);
    const float direction = emitterValue(e, eDirection, t);
    const float spreadWidth = emitterValue(e, eSpread, t);
    for (uint64_t b = 0; b < births; ++b) {
        for (uint64_t k = 0; k < group; ++k) {
            // An exhausted budget ends all remaining births of this call.
            if (step.budget <= 0) return;
            const uint64_t slot = even && twoSided ? k / 2 : k;
            // Even two-sided groups alternate, odd k reversed; otherwise a coin decides each
            // particle's side.
            const bool reversed = twoSided && (even ? k % 2 == 1 : r.coin());
            float dx = 0, dy = 0, base = 0;
            if (line) {
                const float s = !even ? r.signedUnit()
                                : perBirth == 1 ? 0.0f
                                                : -1 + 2 * static_cast<float>(slot) / static_cast<float>(perBirth - 1);
                dx = std::cos(shapeAngle) * s * shapeSize;
                dy = std::sin(shapeAngle) * s * shapeSize;
                base = shapeAngle + kPi / 2;  // from the line's normal
            } else if (circle) {
                // Even circle: perBirth 4 puts particles at a quarter turn apart from shapeAngle.
                const float a = shapeAngle + (even ? kTwoPi * static_cast<float>(slot) / static_cast<float>(perBirth)
                                                   : r.unit() * kTwoPi);
                dx = std::cos(a) * shapeSize;
                dy = std::sin(a) * shapeSize;
                base = a;  // from the outward radius
            }
            // The spread is centred on the direction: width w varies it by up to w/2 either way.
            float dir = base + direction + spreadWidth * (r.unit() - 0.5f);
            if (reversed) dir += kPi;
            // Refused attempts count too, so a birth of many lifeless particles still ends.
            --step.budget;
            ++step.attempts;
            spawn(run, layerRun, step, t, run.x + dx, run.y + dy, run.z, dir);
        }
    }
}

// Births of a rate-driven layer in a step of dt seconds; the fraction left is carried over.
uint64_t dueBirths(LayerRun& layerRun, const EmitterTemplate& e, Step& step, float t, float dt) {
    const LayerTemplate& l = *layerRun.layer;
    const double rate = nonNegative(
        spread(layerValue(l, lRate, t) * emitterValue(e, eRate, t), layerValue(l, lRateVariation, t), step.random));
    // Example: rate 30 per second and dt 0.01 give 0.3 per step, so the carry runs 0.3, 0.6, 0.9,
    // then about 1.2 bears one and carries about 0.2.
    double due = layerRun.rateCarry + rate * static_cast<double>(dt);
    // The negated test also catches an infinite due value and one that is not a number.
    if (!(due < static_cast<double>(kMaxParticles))) {
        // More than could ever live: birth what may, carry nothing.
        layerRun.rateCarry = 0;
        return kMaxParticles;
    }
    const double whole = std::floor(due + kBirthSlack);
    // The slack can make whole exceed due by up to 1e-6, so the carry is kept at 0 or above.
    layerRun.rateCarry = std::max(0.0, due - whole);
    return static_cast<uint64_t>(whole);
}

// Attachment 0 leaves particles where they are in the world, 1 carries them fully with the
// emitter, and values between carry them partly. Origins move too, so orbit and pull follow.
void shiftLayer(LayerRun& layerRun, float dx, float dy, float dz) {
    const float a = layerRun.layer->attachment;
    if (a == 0) return;
    for (Particle& p : layerRun.particles) {
        p.x += dx * a;
        p.y += dy * a;
        p.z += dz * a;
        p.originX += dx * a;
        p.originY += dy * a;
        p.originZ += dz * a;
    }
}

void advance(const EmitterRun& run, const LayerTemplate& l, Particle& p, float dt) {
    const float f = lifeFraction(l, p);
    const float travel = p.velocity * layerValue(l, lVelocityOverLife, f) * dt;
    p.x += p.dirX * travel;
    p.y += p.dirY * travel;
    p.z += p.dirZ * travel;

    // Weight accumulates into a falling speed: in 2D it pulls toward +y, in 3D toward -z.
    p.fall += p.weight * layerValue(l, lWeightOverLife, f) * dt;
    if (run.threeDimensional) {
        p.z -= p.fall * dt;
    } else {
        p.y += p.fall * dt;
    }

    // Drift moves only in x and y, along the emitter's drift vector.
    const float drift = p.drift * layerValue(l, lDriftOverLife, f) * dt;
    p.x += run.emitter->driftX * drift;
    p.y += run.emitter->driftY * drift;

    // Wander: a velocity that turns smoothly, different for every particle.
    const float wander = p.wander * layerValue(l, lWanderOverLife, f) * dt;
    if (wander != 0) {
        // Distinct frequencies per axis and random phases keep particles from wandering in step.
        p.x += wander * std::sin(p.phase[0] + p.age * 2.3f);
        p.y += wander * std::sin(p.phase[1] + p.age * 1.9f);
        if (run.threeDimensional) p.z += wander * std::sin(p.phase[2] + p.age * 2.7f);
    }

    p.angle += p.spin * layerValue(l, lSpinOverLife, f) * dt;
    p.meshAngle += p.meshSpin * layerValue(l, lMeshSpinOverLife, f) * dt;

    const float orbit = p.orbit * layerValue(l, lOrbitOverLife, f) * dt;
    // Orbit turns the particle about its origin in the xy plane by orbit × dt radians this step.
    if (orbit != 0) {
        const float rx = p.x - p.originX, ry = p.y - p.originY;
        const float c = std::cos(orbit), s = std::sin(orbit);
        p.x = p.originX + rx * c - ry * s;
        p.y = p.originY + rx * s + ry * c;
    }
    const float pull = p.pull * layerValue(l, lPullOverLife, f) * dt;
    if (pull != 0) {
        // Pull removes that fraction of the distance to the origin; a pull of 1 or more puts the
        // particle on its origin.
        const float keep = std::max(0.0f, 1 - pull);
        p.x = p.originX + (p.x - p.originX) * keep;
        p.y = p.originY + (p.y - p.originY) * keep;
        p.z = p.originZ + (p.z - p.originZ) * keep;
    }
}

void die(const EmitterRun& run, const LayerTemplate& l, Particle& p) {
    p.alive = false;
    // Emitters nested at death stay at the death point and emit only during kNestedGrace.
    for (const auto& nested : l.nested) {
        if (nested->spawnMode != kSpawnAtDeath) continue;
        NestedRun n;
        n.run = makeRun(*nested, run.threeDimensional);
        n.run->placed = true;
        n.run->x = p.x;
        n.run->y = p.y;
        n.run->z = p.z;
        n.mode = kSpawnAtDeath;
        p.nested.push_back(std::move(n));
    }
}

// The largest magnitude a curve takes at any time: between keys it stays within their values.
// Keys that are not a number are skipped, as a life that is not a number bears nothing.
float largestValue(const Curve& curve, bool scales) {
    if (curve.keys.empty()) return scales ? 1.0f : 0.0f;
    float largest = 0;
    for (const CurveKey& key : curve.keys) largest = std::max(largest, std::abs(key.value));
    return largest;
}

bool finished(const Particle& p) {
    if (p.alive) return false;
    for (const NestedRun& n : p.nested) {
        // A dead particle stays while any nested run is young or still has particles.
        if (n.clock < kNestedGrace || runHasParticles(*n.run)) return false;
    }
    return true;
}

}  // namespace

float lifeFraction(const LayerTemplate& layer, const Particle& p) {
    if ((layer.flags & kLayerImmortal) || !(p.life > 0)) return 0;
    // Age in seconds times 50 over life in fiftieths: age 0.6 with life 60 gives 30/60 = 0.5.
    return clamp01(p.age * kTimeScale / p.life);
}

float longestLife(const EmitterTemplate& emitter) {
    float longest = 0;
    for (const LayerTemplate& l : emitter.layers) {
        // One immortal layer makes the whole emitter unbounded, so the loop ends early.
        if (l.flags & kLayerImmortal) return std::numeric_limits<float>::infinity();
        // An upper bound from the largest key magnitudes, since interpolation never leaves the
        // range of the keys. Nested emitters add their grace and their own longest life.
        const float life = largestValue(l.curves[lLife], false) * largestValue(emitter.curves[eLife], true) +
                           largestValue(l.curves[lLifeVariation], false);
        float nested = 0;
        for (const auto& n : l.nested) nested = std::max(nested, kNestedGrace + longestLife(*n));
        longest = std::max(longest, life / kTimeScale + nested);
    }
    return longest;
}

std::unique_ptr<EmitterRun> makeRun(const EmitterTemplate& emitter, bool threeDimensional) {
    auto run = std::make_unique<EmitterRun>();
    run->emitter = &emitter;
    run->threeDimensional = threeDimensional;
    run->layers.resize(emitter.layers.size());
    // Runs keep pointers into emitter.layers, so the template must outlive the run and its layer
    // list must not be reallocated.
    for (size_t i = 0; i < emitter.layers.size(); ++i) run->layers[i].layer = &emitter.layers[i];
    return run;
}

void emitRun(EmitterRun& run, Step& step, float time, float dt, float x, float y, float z, bool enabled) {
    // A negative dt, or one that is not a number, becomes 0: nothing is born by rate and nothing
    // moves.
    if (!(dt > 0)) dt = 0;
    if (run.placed) {
        const float dx = x - run.x, dy = y - run.y, dz = z - run.z;
        // A moved emitter carries its attached particles before the new position is stored.
        if (dx != 0 || dy != 0 || dz != 0) {
            for (LayerRun& layerRun : run.layers) shiftLayer(layerRun, dx, dy, dz);
        }
    }
    run.placed = true;
    run.x = x;
    run.y = y;
    run.z = z;
    run.enabled = enabled;
    // Seconds to curve time in fiftieths.
    const float t = time * kTimeScale;
    for (LayerRun& layerRun : run.layers) {
        const LayerTemplate& l = *layerRun.layer;
        if (enabled) {
            uint64_t births = 0;
            if (l.flags & kLayerBurst) {
                // A burst fires once; killRun clears burstDone so it fires again.
                if (!layerRun.burstDone) {
                    layerRun.burstDone = true;
                    births = l.burstCount;
                }
            } else if (dt > 0) {
                births = dueBirths(layerRun, *run.emitter, step, t, dt);
            }
            // Births are capped by the budget; max with 0 keeps the conversion from going
            // negative.
            if (births > 0) bear(run, layerRun, step, t, std::min<uint64_t>(births, std::max(step.budget, 0)));
        }
        for (Particle& p : layerRun.particles) {
            for (NestedRun& n : p.nested) {
                if (n.mode == kSpawnAtBirth) {
                    // At-birth runs follow their particle and emit only while it lives; each
                    // nested run's clock is its own curve time.
                    emitRun(*n.run, step, n.clock, dt, p.x, p.y, p.z, p.alive);
                } else {
                    // At-death runs keep their own position and emit only within the grace time.
                    emitRun(*n.run, step, n.clock, dt, n.run->x, n.run->y, n.run->z, n.clock < kNestedGrace);
                }
            }
        }
    }
}

void moveRun(EmitterRun& run, Step& step, float dt) {
    if (!(dt > 0)) dt = 0;
    for (LayerRun& layerRun : run.layers) {
        const LayerTemplate& l = *layerRun.layer;
        const bool immortal = l.flags & kLayerImmortal;
        for (Particle& p : layerRun.particles) {
            if (p.alive) {
                p.age += dt;
                // The particle dies once its age reaches its life; a life that is not a number
                // also ends it.
                if (!immortal && !(p.age * kTimeScale < p.life)) {
                    die(run, l, p);
                } else {
                    advance(run, l, p, dt);
                }
            }
            // Nested runs of dead particles still move and age, so they can finish.
            for (NestedRun& n : p.nested) {
                moveRun(*n.run, step, dt);
                n.clock += dt;
            }
        }
        // Dropped only after nested runs are done; see finished.
        std::erase_if(layerRun.particles, finished);
    }
}

bool runHasParticles(const EmitterRun& run) {
    for (const LayerRun& layerRun : run.layers) {
        for (const Particle& p : layerRun.particles) {
            if (p.alive) return true;
            for (const NestedRun& n : p.nested) {
                if (runHasParticles(*n.run)) return true;
            }
        }
    }
    return false;
}

int runParticleCount(const EmitterRun& run) {
    int count = 0;
    for (const LayerRun& layerRun : run.layers) {
        for (const Particle& p : layerRun.particles) {
            count += p.alive ? 1 : 0;
            // Counts living particles only, nested ones included.
            for (const NestedRun& n : p.nested) count += runParticleCount(*n.run);
        }
    }
    return count;
}

void killRun(EmitterRun& run) {
    for (LayerRun& layerRun : run.layers) {
        // Nested runs are owned by the particles, so they go with them.
        layerRun.particles.clear();
        layerRun.burstDone = false;
        layerRun.rateCarry = 0;
    }
}

}  // namespace platform::particles::detail
