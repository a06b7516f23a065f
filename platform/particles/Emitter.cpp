/*
 * Connects an Emitter to the simulation and drawing routines of the detail namespace. Construction
 * builds the run tree from the template and stores its longest life, and each call forwards the
 * run along with the file and the library's random source.
 */
#include "platform/particles/Emitter.h"

#include "platform/particles/EffectFile.h"
#include "platform/particles/Library.h"
#include "platform/particles/Simulation.h"

namespace platform::particles {

Emitter::Emitter(EffectFile& file, const EmitterTemplate& emitter)
    : file(file), run(detail::makeRun(emitter, emitter.threeDimensional)), longest(detail::longestLife(emitter)) {}

Emitter::~Emitter() = default;

void Emitter::emit(float time, float dt, float x, float y, float z, bool enabled) {
    // The birth budget is kMaxParticles minus the live count, nested emitters' included, so
    // emission stops at that cap.
    detail::Step step{file, file.owner().random(), detail::kMaxParticles - particleCount()};
    detail::emitRun(*run, step, time, dt, x, y, z, enabled);
}

void Emitter::move(float, float dt) {
    // Moving births nothing, so its budget is 0; only dt advances the run.
    detail::Step step{file, file.owner().random(), 0};
    detail::moveRun(*run, step, dt);
}

bool Emitter::hasParticles() const { return detail::runHasParticles(*run); }

void Emitter::killParticles() { detail::killRun(*run); }

void Emitter::render() { detail::drawRun(*run, file); }

int Emitter::particleCount() const { return detail::runParticleCount(*run); }

const std::string& Emitter::name() const { return run->emitter->name; }

}  // namespace platform::particles
