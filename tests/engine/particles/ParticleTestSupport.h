// Particle files written for the engine's particle tests, a manager installed as the
// application's for a test's life, and a renderer whose images live in memory.
#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/particles/ParticleManager.h"
#include "engine/render/ImageData.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/platform/particles/Fixtures.h"
#include "tests/support/TempDir.h"

namespace particletest {

namespace fx = particle_fixture;

// Emitters of the test file "fx.pyro":
// "steady": 50 plain particles a second living 0.1 s;
// "burst": one burst of 10 plain particles living 0.2 s;
// "shaped": 40 particles a second of a 4 × 4 TGA shape, living 0.5 s;
// "silent": a layer that never births.
inline fx::File testFile() {
    fx::Shape spot;
    spot.id = 3;
    spot.name = "spot";
    spot.frames = {{fx::encodeTga(fx::spot(4, 0xFF8040), {32, false, false}), 4, 4}};
    fx::Layer shaped = fx::plainLayer(40, 0.5f);
    shaped.hasShape = true;
    shaped.shapeId = 3;
    fx::Layer burst = fx::plainLayer(0, 0.2f);
    burst.flags = 1;
    burst.burstCount = 10;
    fx::File f;
    f.shapes = {spot};
    f.emitters = {fx::namedEmitter("steady", {fx::plainLayer(50, 0.1f)}), fx::namedEmitter("burst", {burst}),
                  fx::namedEmitter("shaped", {shaped}), fx::namedEmitter("silent", {fx::plainLayer(0, 1)})};
    return f;
}

// Writes the file (plus `extra` bytes after its end) and returns its path.
inline std::string writeParticles(const testsupport::TempDir& dir, const std::string& name, const fx::File& file,
                                  size_t extra = 0) {
    std::vector<uint8_t> bytes = fx::writeFile(file);
    bytes.insert(bytes.end(), extra, uint8_t{0});
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Image data in memory; the texture may be made smaller than asked.
class MemoryTexture : public QV::ImageData {
public:
    MemoryTexture(QV::Renderer* owner, const QV::utf8string& name, int32_t w, int32_t h)
        : ImageData(owner, name, w, h, w, h), words(size_t(w) * size_t(h), 0xDEADBEEF) {}
    uint8_t* getBits() override { return lockCount > 0 ? reinterpret_cast<uint8_t*>(words.data()) : nullptr; }
    void bind() override { ++binds; }
    uint32_t at(int32_t x, int32_t y) const { return words[size_t(y) * size_t(width) + size_t(x)]; }

    std::vector<uint32_t> words;
    int binds = 0;

protected:
    bool doLock(int32_t) override {
        pitch = width * 4;
        return true;
    }
    bool doUnlock() override { return true; }
};

// A recording renderer whose images are MemoryTextures; shrink takes that many pixels off each
// side of every image it makes (a device that accepts less than asked).
class TextureRenderer : public QV::test::RecordingRenderer {
public:
    using RecordingRenderer::RecordingRenderer;
    boost::shared_ptr<QV::ImageData> createImageData(const QV::utf8string& name, int32_t, int32_t width,
                                                     int32_t height, bool, bool) override {
        ++imagesMade;
        if (refuse) return {};
        return boost::make_shared<MemoryTexture>(this, name, width - shrink, height - shrink);
    }
    int imagesMade = 0;
    int shrink = 0;
    bool refuse = false;
};

// A manager with its library (seed 7) over renderer, installed as the application's manager
// until the guard dies.
class ScopedManager {
public:
    explicit ScopedManager(QV::Renderer* renderer = nullptr, uint32_t version = QV::ParticleManager::kVersion)
        : manager(boost::make_shared<QV::ParticleManager>()) {
        manager->createLibrary(renderer, 7, version);
        QV::ParticleManager::setApplicationManager(manager);
    }
    ~ScopedManager() { QV::ParticleManager::setApplicationManager({}); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;

    boost::shared_ptr<QV::ParticleManager> manager;
};

}  // namespace particletest
