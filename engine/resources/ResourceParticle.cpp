// The particle-file resource kind (list class "Pyro").
#include "engine/resources/ResourceParticle.h"

#include <boost/make_shared.hpp>

#include "engine/resources/ParticleLibrary.h"

namespace QV {

ResourceParticle::~ResourceParticle() = default;

void ResourceParticle::load(ResourceManager*) {
    if (!library) library = lastLibrary.lock();
    if (!library) {
        // There is no particle manager to hand the library yet.
        library = boost::make_shared<ParticleLibrary>(nullptr);
        lastLibrary = library;
        if (library->load(file) < 0) setError(kErrorUnspecified);
    }
    setLoaded();
}

void ResourceParticle::unload() {
    ResourceObject::unload();
    library.reset();
}

bool ResourceParticle::isLoaded() const { return library != nullptr || !lastLibrary.expired(); }

boost::shared_ptr<ParticleLibrary> ResourceParticle::getLibrary() const {
    return library ? library : lastLibrary.lock();
}

void ResourceParticle::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceParticle"); }

}  // namespace QV
