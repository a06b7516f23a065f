// The particle manager: the kit's library, its device and the file adapter.
#include "engine/particles/ParticleManager.h"

#include <boost/make_shared.hpp>

#include <exception>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/OpenFile.h"
#include "engine/particles/ParticleDevice.h"
#include "platform/particles/EffectFile.h"
#include "platform/particles/Library.h"

namespace QV {
namespace {

// A function-local static, so it exists on first use. It is weak, so once the application drops
// its last strong reference, getApplicationManager answers empty.
boost::weak_ptr<ParticleManager>& applicationManager() {
    static boost::weak_ptr<ParticleManager> manager;
    return manager;
}

}  // namespace

// A request of zero or fewer bytes reads nothing and answers 0 without touching the archive file.
// Otherwise it reads elements of one byte, so the count returned is in bytes.
int PyroFileFile::read(void* buffer, int bytes) { return bytes > 0 ? file->read(buffer, 1, bytes) : 0; }

int PyroFileFile::seek(int offset, int origin) { return file->seek(offset, origin); }

int PyroFileFile::tell() { return file->getPosition(); }

ParticleManager::ParticleManager() = default;

ParticleManager::~ParticleManager() {
    device.reset();
    if (library) library->releaseDevice();
    library.reset();
}

void ParticleManager::createLibrary(Renderer* renderer, uint64_t seed, uint32_t version) {
    // Files loaded so far borrow the library they came from: it is never replaced.
    if (library) return;
    try {
        // Version and seed go to the kit's constructor; a refused version shows up as the
        // exception below.
        library = std::make_unique<platform::particles::Library>(version, seed);
    } catch (const std::exception& error) {
        log(utf8string("ParticleManager: no particle library: ") + error.what() + "\n");
        library.reset();
        // Returning here means no device is made without a library, so setGraphics later does
        // nothing.
        return;
    }
    // The device is made only after the library exists and is given this manager as a plain
    // pointer.
    device = boost::make_shared<ParticleDevice>(this, renderer);
    try {
        library->attachDevice(*device);
    } catch (const std::exception& error) {
        // This device never answers negatively; kept so that no kit exception leaves here.
        log(utf8string("ParticleManager: the particle device was refused: ") + error.what() + "\n");
    }
}

boost::shared_ptr<platform::particles::EffectFile> ParticleManager::loadFile(const utf8string& path) {
    if (!library) {
        log("ParticleManager: no particle library to load '" + path + "'\n");
        return {};
    }
    // An empty pointer means the path could not be opened.
    std::shared_ptr<ArchiveFile> file = openFile(path);
    if (!file) {
        log("ParticleManager: '" + path + "' not found\n");
        return {};
    }
    try {
        // The stream lives on the stack and exists only for this call, so the kit has to finish
        // reading inside loadFromStream.
        PyroFileFile stream(file);
        std::unique_ptr<platform::particles::EffectFile> loaded = library->loadFromStream(stream);
        // Ownership moves from the kit's unique pointer to a shared pointer with plain delete, so
        // every library and effect can hold the file.
        return boost::shared_ptr<platform::particles::EffectFile>(loaded.release());
    } catch (const std::exception& error) {
        log(utf8string("ParticleManager: '") + path + "' rejected: " + error.what() + "\n");
        return {};
    }
}

void ParticleManager::setGraphics(const boost::shared_ptr<Graphics>& graphics) {
    // Without a device, that is without a library, the draw context is ignored.
    if (device) device->setGraphics(graphics);
}

// Only a weak reference is stored, so the caller must keep a strong one for as long as the manager
// is wanted.
void ParticleManager::setApplicationManager(const boost::shared_ptr<ParticleManager>& manager) {
    applicationManager() = manager;
}

boost::shared_ptr<ParticleManager> ParticleManager::getApplicationManager() { return applicationManager().lock(); }

}  // namespace QV
