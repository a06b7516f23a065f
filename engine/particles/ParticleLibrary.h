#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"

namespace platform::particles {
class EffectFile;
class Emitter;
}  // namespace platform::particles

namespace QV {
class ParticleManager;

// One loaded particle file: its textures, made when it loads, and emitter instances by name.
// Owned by shared pointers (the particle resource, effects). It holds its manager, so the kit's
// library outlives every file and emitter made from it; an emitter holds its library in turn.
// Main thread only.
class ParticleLibrary : public BaseObject, public ToStringable {
public:
    // manager may be empty: load then answers -2.
    explicit ParticleLibrary(const boost::shared_ptr<ParticleManager>& manager);
    // Destroys the file's textures, then lets the file go.
    ~ParticleLibrary() override;

    // 0 loaded (textures named after path); -1 loaded already (nothing changes); -2 no manager;
    // -3 the manager gave no file (no kit library, missing, rejected).
    int32_t load(const utf8string& path);

    // A top-level emitter of exactly that name exists.
    bool hasEmitter(const utf8string& name) const;
    // A new instance of the named emitter, empty without one; it keeps this library alive.
    boost::shared_ptr<platform::particles::Emitter> createEmitter(const utf8string& name);
    // The name of emitter index; "" outside 0 .. count - 1.
    utf8string emitterName(int32_t index) const;
    bool isValidEmitterIndex(int32_t index) const;
    int32_t emitterCount() const;

    const boost::shared_ptr<ParticleManager>& getManager() const { return manager; }
    const boost::shared_ptr<platform::particles::EffectFile>& getFile() const { return file; }
    const utf8string& getPath() const { return path; }

private:
    boost::shared_ptr<ParticleManager> manager;
    boost::shared_ptr<platform::particles::EffectFile> file;
    utf8string path;
};

}  // namespace QV
