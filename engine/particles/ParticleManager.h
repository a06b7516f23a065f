#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/core/BaseObject.h"
#include "engine/core/utf8string.h"
#include "platform/particles/FileStream.h"

namespace platform::particles {
class EffectFile;
class Library;
}  // namespace platform::particles

namespace QV {
class ArchiveFile;
class Graphics;
class ParticleDevice;
class Renderer;

// The particle kit's file stream over one opened archive file; built on the stack for one load.
class PyroFileFile : public platform::particles::iFileStream {
public:
    explicit PyroFileFile(const std::shared_ptr<ArchiveFile>& file) : file(file) {}

    // Whole bytes read (elements of one byte).
    int read(void* buffer, int bytes) override;
    // Offset and origin (0 start, 1 current, 2 end) go to the archive file unchanged.
    int seek(int offset, int origin) override;
    int tell() override;

private:
    std::shared_ptr<ArchiveFile> file;
};

// Owns the particle kit's library and the graphics device it draws through, opens particle files
// for the particle resources, and tells the device which draw context an effect draws into.
// The application makes one for its component "ParticleManager" (after "Renderer") and installs
// it as the application's manager; particle libraries hold it, so it outlives every loaded file.
// No kit exception leaves it. Main thread only.
class ParticleManager : public BaseObject {
public:
    ParticleManager();
    // Drops the device, then the library's hold on it, then the library.
    ~ParticleManager() override;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Creates the kit's library for version and the device over renderer (may be null: every
    // texture then fails and particles draw untextured). A refused version leaves no library
    // and no device, logged once. seed starts the library's random generator. Once a library
    // exists, later calls do nothing.
    void createLibrary(Renderer* renderer, uint64_t seed, uint32_t version = kVersion);
    // The loaded file; empty, with one log line, when there is no library, the file is missing or
    // the kit rejects it (the line then carries the kit's text).
    boost::shared_ptr<platform::particles::EffectFile> loadFile(const utf8string& path);
    // The draw context the device draws into while an effect renders; empty outside.
    void setGraphics(const boost::shared_ptr<Graphics>& graphics);

    bool hasLibrary() const { return library != nullptr; }
    const boost::shared_ptr<ParticleDevice>& getDevice() const { return device; }
    platform::particles::Library* getLibrary() const { return library.get(); }

    // The application's manager: held weakly, so it goes with the application's reference.
    static void setApplicationManager(const boost::shared_ptr<ParticleManager>& manager);
    static boost::shared_ptr<ParticleManager> getApplicationManager();

    static constexpr uint32_t kVersion = 0x1010A;

private:
    boost::shared_ptr<ParticleDevice> device;
    std::unique_ptr<platform::particles::Library> library;
};

}  // namespace QV
