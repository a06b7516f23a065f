// The particle library stand-in.
#include "engine/resources/ParticleLibrary.h"

namespace QV {

ParticleLibrary::ParticleLibrary(ParticleManager* manager) : manager(manager) {}

ParticleLibrary::~ParticleLibrary() = default;

int32_t ParticleLibrary::load(const utf8string& path) {
    file = path;
    // No particle manager exists yet to read the file into.
    return -2;
}

}  // namespace QV
