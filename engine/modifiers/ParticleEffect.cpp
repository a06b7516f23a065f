// The particle-effect node as far as the modifiers need it: it keeps what it was made from and
// counts its starts.
#include "engine/modifiers/ParticleEffect.h"

namespace QV {

ParticleEffect::ParticleEffect(const boost::shared_ptr<ParticleLibrary>& particle, const utf8string& emitter)
    : particle(particle), emitter(emitter) {}

ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::start() { ++startCount; }

}  // namespace QV
