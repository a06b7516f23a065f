#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"

namespace QV {
class ParticleLibrary;

// A particle file (list class "Pyro"): loads it into a particle library made with the
// application's particle manager, which it holds while loaded and remembers weakly after an
// unload so that a caller's library is taken back instead of read again. Main thread only.
class ResourceParticle : public ResourceObject, public iParticleResource {
public:
    ResourceParticle() = default;
    ~ResourceParticle() override;

    // ResourceObject
    // A library that does not load sets error 0; the library is kept, so the resource counts
    // as loaded (and unusable) until it is unloaded.
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isLoaded() const override;

    // iParticleResource: the held library, else the last one while alive elsewhere.
    boost::shared_ptr<ParticleLibrary> getParticleProduct() const override;

    // "ResourceParticle", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    boost::shared_ptr<ParticleLibrary> library;
    boost::weak_ptr<ParticleLibrary> lastLibrary;
};

}  // namespace QV
