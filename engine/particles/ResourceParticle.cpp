// The particle-file resource kind (list class "Pyro").
#include "engine/particles/ResourceParticle.h"

#include <boost/make_shared.hpp>

#include "engine/core/Platform.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/particles/ParticleManager.h"

namespace QV {

ResourceParticle::~ResourceParticle() = default;

void ResourceParticle::load(ResourceManager*) {
    // After an unload, a library that an effect still holds is taken back without reading the file
    // again.
    if (!library) library = lastLibrary.lock();
    if (!library) {
        library = boost::make_shared<ParticleLibrary>(ParticleManager::getApplicationManager());
        // The weak copy is recorded before loading, so a failed library is remembered too.
        lastLibrary = library;
        // The manager logs the files it cannot give.
        const int32_t result = library->load(file);
        // A fresh library cannot answer -1, so any negative result here is -2 or -3. Only -2 gets
        // its own line, because the manager already logs -3.
        if (result < 0) setError(kErrorUnspecified);
        if (result == -2) log("ResourceParticle: no particle manager for '" + file + "'\n");
    }
    // The resource is marked loaded on success and on failure alike.
    setLoaded();
}

void ResourceParticle::unload() {
    ResourceObject::unload();
    // Only the strong hold goes; lastLibrary stays, so a library still held elsewhere can be taken
    // back.
    library.reset();
}

// The resource stays loaded while anyone else keeps the last library alive.
bool ResourceParticle::isLoaded() const { return library != nullptr || !lastLibrary.expired(); }

boost::shared_ptr<ParticleLibrary> ResourceParticle::getParticleProduct() const {
    return library ? library : lastLibrary.lock();
}

void ResourceParticle::registerLuaClass(LuaState* state) { registerKindLuaClass(state, "ResourceParticle"); }

}  // namespace QV
