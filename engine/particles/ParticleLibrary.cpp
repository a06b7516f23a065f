// A loaded particle file and the emitters made from it.
#include "engine/particles/ParticleLibrary.h"

#include <exception>

#include "engine/core/Platform.h"
#include "engine/particles/ParticleManager.h"
#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/ParticleData.h"

namespace QV {

// The manager may be empty; such a library never gets a file, because load stops with -2 before
// asking for one.
ParticleLibrary::ParticleLibrary(const boost::shared_ptr<ParticleManager>& manager) : manager(manager) {}

ParticleLibrary::~ParticleLibrary() {
    // Textures are destroyed only when a file was loaded; a library without a manager cannot hold
    // one. A throw from destroyTextures is swallowed so that it never leaves the destructor.
    if (file && manager) {
        try {
            file->destroyTextures();
        } catch (const std::exception&) {
            // Destroying textures asks nothing of the device; nothing to report.
        }
    }
    // The file is released here, after its textures and while the manager is still held.
    file.reset();
}

int32_t ParticleLibrary::load(const utf8string& filePath) {
    // The checks run in this order: a second load on a loaded library answers -1 even if the
    // manager has gone empty since.
    if (file) return -1;
    if (!manager) return -2;
    boost::shared_ptr<platform::particles::EffectFile> loaded = manager->loadFile(filePath);
    if (!loaded) return -3;
    // File and path are set only once the manager gives a file; after -3 the library stays empty,
    // and a later load may try again.
    file = loaded;
    path = filePath;
    try {
        // A texture failure is logged, but load still answers 0.
        file->createTextures(filePath.c_str());
    } catch (const std::exception& error) {
        // The shapes without texture draw untextured; the file stays usable.
        log(utf8string("ParticleLibrary: textures of '") + filePath + "': " + error.what() + "\n");
    }
    return 0;
}

bool ParticleLibrary::hasEmitter(const utf8string& name) const {
    return file && file->findEmitter(name.c_str()) != nullptr;
}

boost::shared_ptr<platform::particles::Emitter> ParticleLibrary::createEmitter(const utf8string& name) {
    if (!hasEmitter(name)) return {};
    // The deleter captures this owner. The library, and with it the file the emitter borrows,
    // therefore lives as long as any copy of the returned pointer.
    boost::shared_ptr<BaseObject> self = sharedFromThis();
    try {
        std::unique_ptr<platform::particles::Emitter> made = file->createEmitter(name.c_str());
        // The instance borrows the file: its owner keeps this library (and so the file) alive.
        return boost::shared_ptr<platform::particles::Emitter>(made.release(),
                                                               [self](platform::particles::Emitter* emitter) {
                                                                   delete emitter;
                                                               });
    } catch (const std::exception& error) {
        // A kit exception ends the same way as an unknown name: an empty pointer, plus a log line
        // with the kit's text.
        log(utf8string("ParticleLibrary: emitter '") + name + "': " + error.what() + "\n");
        return {};
    }
}

int32_t ParticleLibrary::emitterCount() const { return file ? file->emitterCount() : 0; }

// With three emitters only 0, 1 and 2 pass; without a file the count is 0, so every index fails.
bool ParticleLibrary::isValidEmitterIndex(int32_t index) const { return index >= 0 && index < emitterCount(); }

utf8string ParticleLibrary::emitterName(int32_t index) const {
    return isValidEmitterIndex(index) ? utf8string(file->emitterName(index).c_str()) : utf8string();
}

}  // namespace QV
