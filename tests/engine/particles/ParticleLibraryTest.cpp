// The particle manager, the file adapter, the particle library and the particle resource: what
// loads, what is refused (and how the refusal reaches the resource), and who keeps what alive.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>

#include "engine/files/OpenFile.h"
#include "engine/files/ArchiveFile.h"
#include "engine/particles/ParticleDevice.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ResourceParticle.h"
#include "engine/resources/ResourceTestSupport.h"
#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace QV {
namespace {

using particletest::ScopedManager;
using particletest::TextureRenderer;

class ParticleLibraryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.made()); }
    // Builds a library on the fixture's manager and checks the load code, 0 unless stated.
    boost::shared_ptr<ParticleLibrary> loaded(const std::string& path, int32_t expect = 0) {
        auto library = boost::make_shared<ParticleLibrary>(scoped.manager);
        EXPECT_EQ(library->load(path), expect);
        return library;
    }

    // Members initialise in declaration order: dir before path, which writes into it, and renderer
    // before scoped, which takes its address.
    testsupport::TempDir dir{"qv-particles"};
    std::string path = particletest::writeParticles(dir, "fx.pyro", particletest::testFile());
    TextureRenderer renderer;
    ScopedManager scoped{&renderer};
};

TEST_F(ParticleLibraryTest, TheFileAdapterPassesReadsAndSeeksThrough) {
    std::shared_ptr<ArchiveFile> file = openFile(path);
    ASSERT_NE(file, nullptr);
    // The adapter's seek follows start/current/end for origins 0/1/2 and returns the new position:
    // seek(0, 2) returns the size, and seek(-2, 1) from there returns size - 2.
    PyroFileFile stream(file);
    uint8_t head[4] = {};
    EXPECT_EQ(stream.read(head, 4), 4);
    EXPECT_EQ(head[0], 'P');
    EXPECT_EQ(stream.tell(), 4);
    const int size = file->getSize();
    EXPECT_EQ(stream.seek(0, 2), size);
    EXPECT_EQ(stream.read(head, 4), 0) << "nothing past the end";
    EXPECT_EQ(stream.seek(-2, 1), size - 2);
    EXPECT_EQ(stream.seek(1, 0), 1);
    EXPECT_EQ(stream.tell(), 1);
}

TEST_F(ParticleLibraryTest, AFileLoadsOnceWithItsEmittersAndTextures) {
    auto library = loaded(path);
    EXPECT_EQ(library->emitterCount(), 4);
    EXPECT_EQ(library->emitterName(0), "steady");
    EXPECT_EQ(library->emitterName(3), "silent");
    // Valid indices are 0..3; both -1 and 4 are refused and give an empty name.
    for (int32_t bad : {-1, 4}) {
        EXPECT_FALSE(library->isValidEmitterIndex(bad));
        EXPECT_EQ(library->emitterName(bad), "");
    }
    EXPECT_TRUE(library->hasEmitter("burst"));
    EXPECT_FALSE(library->hasEmitter("Burst")) << "names are case-sensitive";
    EXPECT_EQ(library->createEmitter("nosuch"), nullptr);
    EXPECT_EQ(scoped.manager->getDevice()->liveTextureCount(), 1);
    // The texture keyed "<path>, shape=0, frame=0" already exists, so no data is needed for it.
    EXPECT_FALSE(scoped.manager->getDevice()->needsTextureData(path + ", shape=0, frame=0"));

    const auto* first = library->getFile().get();
    const std::string other = particletest::writeParticles(dir, "other.pyro", particletest::testFile());
    // A library loads only once: a second load returns -1 and keeps the first file.
    EXPECT_EQ(library->load(other), -1);
    EXPECT_EQ(library->getFile().get(), first) << "the first file stays";
}

TEST_F(ParticleLibraryTest, TwoLibrariesOfOnePathShareTheirTexturesUntilBothAreGone) {
    auto a = loaded(path);
    auto b = loaded(path);
    // Both libraries of one path share one image and one texture, which lives until the last of
    // them is gone.
    EXPECT_EQ(renderer.imagesMade, 1);
    EXPECT_EQ(scoped.manager->getDevice()->liveTextureCount(), 1);
    a.reset();
    EXPECT_EQ(scoped.manager->getDevice()->liveTextureCount(), 1);
    b.reset();
    EXPECT_EQ(scoped.manager->getDevice()->liveTextureCount(), 0);
}

TEST_F(ParticleLibraryTest, BadFilesAndMissingPartsAreRefusedWithTheirCodes) {
    {
        particle_fixture::File wrongVersion = particletest::testFile();
        wrongVersion.version = 0x10000;
        const struct {
            const char* name;
            std::string file;
        } cases[] = {
            {"missing", dir.path() + "/nosuch.pyro"},
            {"one byte appended", particletest::writeParticles(dir, "long.pyro", particletest::testFile(), 1)},
            {"wrong version", particletest::writeParticles(dir, "old.pyro", wrongVersion)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A missing file, a trailing byte and a wrong version all give -3 and leave no file
            // and no emitters.
            auto library = loaded(c.file, -3);
            EXPECT_EQ(library->getFile(), nullptr);
            EXPECT_EQ(library->emitterCount(), 0);
        }
    }
    // A library with an empty manager returns -2 without making any image.
    ParticleLibrary orphan{boost::shared_ptr<ParticleManager>()};
    EXPECT_EQ(orphan.load(path), -2);
    EXPECT_EQ(renderer.imagesMade, 0);
}

TEST_F(ParticleLibraryTest, ARefusedKitVersionLeavesNoLibraryNoDeviceAndNoFiles) {
    // A manager made with this version argument is refused: no library, no device, loadFile
    // returns null, and a library load returns -3.
    ScopedManager refused(&renderer, 0x10109);
    EXPECT_FALSE(refused.manager->hasLibrary());
    EXPECT_EQ(refused.manager->getDevice(), nullptr);
    EXPECT_EQ(refused.manager->loadFile(path), nullptr);
    auto library = boost::make_shared<ParticleLibrary>(refused.manager);
    EXPECT_EQ(library->load(path), -3);
}

TEST_F(ParticleLibraryTest, AnEmitterKeepsItsLibraryAndFileAlive) {
    auto library = loaded(path);
    boost::weak_ptr<ParticleLibrary> weak = library;
    boost::shared_ptr<platform::particles::Emitter> emitter = library->createEmitter("steady");
    ASSERT_NE(emitter, nullptr);
    library.reset();
    EXPECT_FALSE(weak.expired());
    for (int i = 0; i < 5; ++i) {
        // Emits and then moves within each 10 ms step; the emitter keeps working after the
        // caller's last library reference is gone.
        emitter->emit(0.01f * i, 0.01f, 0, 0, 0, true);
        emitter->move(0.01f * i, 0.01f);
    }
    EXPECT_GT(emitter->particleCount(), 0);
    emitter.reset();
    // Releasing the emitter frees the library and with it the texture.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scoped.manager->getDevice()->liveTextureCount(), 0);
}

TEST_F(ParticleLibraryTest, TheManagerOutlivesTheApplicationsReferenceWhileLibrariesHoldIt) {
    auto library = loaded(path);
    boost::weak_ptr<ParticleManager> weak = scoped.manager;
    scoped.manager.reset();
    // The application manager survives through the library's reference, and becomes null once the
    // last library goes.
    EXPECT_EQ(ParticleManager::getApplicationManager(), library->getManager());
    library.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ParticleManager::getApplicationManager(), nullptr);
}

class ResourceParticleTest : public testsupport::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        registry->registerSharedFactory("Pyro", boost::make_shared<ResourceFactory<ResourceParticle>>());
        manager->setWorkFolder(dir.path());
        particletest::writeParticles(dir, "fx.pyro", particletest::testFile());
    }
};

TEST_F(ResourceParticleTest, AParticleResourceHandsOutItsLibraryByName) {
    ScopedManager scoped;
    loadList(R"({
        { id = "fx", class = "Pyro", sections = "s", file = "fx.pyro" },
        { id = "probe", class = "Probe", sections = "s" },
    })");
    EXPECT_TRUE(manager->hasResource("fx"));
    boost::shared_ptr<ParticleLibrary> library = manager->getParticle("fx");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getManager(), scoped.manager);
    EXPECT_TRUE(library->hasEmitter("steady"));
    // The resource answers to "fx" and "fx:s"; getMask gives null for it, and getParticle gives
    // null for a non-particle resource.
    EXPECT_EQ(manager->getParticle("fx:s"), library);
    EXPECT_EQ(manager->getMask("fx"), nullptr);
    EXPECT_EQ(manager->getParticle("probe"), nullptr);

    // Unloading another kind's section leaves it.
    manager->unloadSection("s", ResourceManager::Kind::kStream);
    EXPECT_TRUE(find<ResourceParticle>("fx")->isLoaded());
}

TEST_F(ResourceParticleTest, WithoutAParticleManagerTheResourceFailsUntilUnloaded) {
    loadList(R"({ { id = "fire", class = "Pyro", sections = "fx", file = "fx/fire.pyro" } })");
    auto fire = find<ResourceParticle>("fire");
    ASSERT_NE(fire, nullptr);
    // With no particle manager the resource counts as loaded but carries kErrorUnspecified, and
    // getParticle gives null.
    EXPECT_EQ(manager->getParticle("fire"), nullptr);
    EXPECT_TRUE(fire->isLoaded());
    EXPECT_EQ(fire->getError(), ResourceObject::kErrorUnspecified);
    // The library object still exists and is handed out unchanged while loaded.
    boost::shared_ptr<ParticleLibrary> firstLibrary = fire->getParticleProduct();
    ASSERT_NE(firstLibrary, nullptr);
    EXPECT_EQ(manager->getParticle("fire"), nullptr);
    EXPECT_EQ(fire->getParticleProduct(), firstLibrary);  // not made again while loaded

    fire->unload();
    // Unload clears the error and releases the resource's library; the next getParticle builds a
    // new library, which fails again.
    EXPECT_EQ(fire->getError(), ResourceObject::kErrorNone);
    boost::weak_ptr<ParticleLibrary> old = firstLibrary;
    firstLibrary.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_FALSE(fire->isLoaded());
    EXPECT_EQ(manager->getParticle("fire"), nullptr);  // a new library, which fails again
    EXPECT_EQ(fire->getError(), ResourceObject::kErrorUnspecified);
}

TEST_F(ResourceParticleTest, ALibraryHeldElsewhereIsTakenBackAfterAnUnload) {
    auto particle = boost::make_shared<ResourceParticle>();
    particle->setFile("fire.pyro");
    particle->load(nullptr);
    boost::shared_ptr<ParticleLibrary> held = particle->getParticleProduct();
    ASSERT_NE(held, nullptr);
    particle->unload();
    // While a caller still holds the library, unload leaves the resource loaded, and a reload
    // hands back that same library.
    EXPECT_TRUE(particle->isLoaded());  // the caller's library is still alive
    particle->load(nullptr);
    EXPECT_EQ(particle->getParticleProduct(), held);
}

}  // namespace
}  // namespace QV
