#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/utf8string.h"

namespace QV {
class ParticleManager;

// Stand-in for the engine's particle library until a particle manager exists: it keeps the
// file name and loads nothing. Owned by shared pointers (the particle resource and whoever took
// it from the manager). Main thread only.
class ParticleLibrary : public BaseObject {
public:
    // manager is borrowed; null means there is no particle manager.
    explicit ParticleLibrary(ParticleManager* manager = nullptr);
    ~ParticleLibrary() override;

    // 0 on success, negative on failure; always -2 (no particle manager) for now.
    int32_t load(const utf8string& file);

    const utf8string& getFile() const { return file; }
    ParticleManager* getManager() const { return manager; }

private:
    ParticleManager* manager = nullptr;
    utf8string file;
};

}  // namespace QV
