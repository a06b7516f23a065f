#pragma once
// The sound tests' fixture: a sound manager on SDL's dummy driver with its output held, so that
// the pull mixer renders deterministically; a window whose activity the test sets; a resource
// manager with the "Sound" and "Stream" kinds over a temporary folder; Ogg files written there.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Message.h"
#include "engine/files/ArchiveFile.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/sound/ResourceSound.h"
#include "engine/sound/ResourceStream.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundStream.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/sound/SoundSystem.h"
#include "support/LuaFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace soundtest {

// Only the window's state is used; no system window opens.
class TestWindow : public QV::GameWindowWin32 {
public:
    TestWindow() : GameWindowWin32(nullptr) {}
    void setActiveFlag(bool value) { active = value; }
    void setUnitWidth(float value) { unitWidth = value; }
};

inline QV::ResourceManager*& resourceManagerSlot() {
    static QV::ResourceManager* slot = nullptr;
    return slot;
}
inline QV::ResourceManager* currentResourceManager() { return resourceManagerSlot(); }

class SoundFixture : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        // test.sh sets the dummy driver; a run by hand may not have.
        if (!std::getenv("SDL_AUDIODRIVER")) env.set("SDL_AUDIODRIVER", std::string("dummy"));
        testsupport::loadCoreScript(state);
        makeManager();
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerSharedFactory(
            "Sound", boost::make_shared<QV::ResourceFactory<QV::ResourceSound, QV::SoundManager>>(manager.get()));
        registry->registerSharedFactory(
            "Stream", boost::make_shared<QV::ResourceFactory<QV::ResourceStream, QV::SoundManager>>(manager.get()));
        resources = boost::make_shared<QV::ResourceManager>(&state, registry.get());
        resources->setWorkFolder(dir.path());
        resourceManagerSlot() = resources.get();
        savedAccessor = QV::setApplicationResourceManagerAccessor(&currentResourceManager);
    }
    void TearDown() override {
        QV::setApplicationResourceManagerAccessor(savedAccessor);
        resourceManagerSlot() = nullptr;
        resources.reset();
        manager.reset();
    }

    virtual void makeManager() {
        manager = boost::make_shared<QV::SoundManager>(&state, [this]() -> QV::GameWindow* { return &window; });
        if (QV::SoundManager::isSoundAvailable()) kit().setOutputPaused(true);
    }

    platform::sound::SoundSystem& kit() { return manager->getKit(); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    void write(const std::string& name, const std::string& text) {
        const std::filesystem::path file = std::filesystem::path(dir.path()) / name;
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, text);
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    // A loaded sound of the given tone, with default factors.
    boost::shared_ptr<QV::Sound> sound(const std::vector<uint8_t>& bytes, float volume = 1, float pan = 1,
                                       float pitch = 1) {
        const std::string name = "sound" + std::to_string(++written) + ".ogg";
        write(name, bytes);
        auto made = boost::make_shared<QV::Sound>(volume, pan, pitch);
        EXPECT_TRUE(made->load(path(name)));
        return made;
    }

    // A stream over a music file of this folder, as the stream resource makes it.
    boost::shared_ptr<QV::SoundStream> stream(const std::string& name, float volume = 1) {
        auto made = boost::make_shared<QV::SoundStream>();
        FILE* file = std::fopen(path(name).c_str(), "rb");
        EXPECT_NE(file, nullptr) << name;
        made->setFile(QV::ArchiveFile::fromDisk(path(name), file), volume, 0);
        return made;
    }

    // Channel state, or defaults that fail every comparison a test makes.
    platform::sound::ChannelState channel(int32_t handle) {
        auto state = kit().channelState(handle);
        return state ? *state : platform::sound::ChannelState{-1, false, -1, -1, false, false, false};
    }

    // One frame of the given length: the manager's update, then the mix of that time.
    sound_test::Levels frame(int32_t ms) {
        manager->update(ms);
        return sound_test::renderLevels(kit(), 44100 * ms / 1000);
    }

    testsupport::ScopedEnvironment env;
    testsupport::TempDir dir{"qv-sound"};
    TestWindow window;
    boost::shared_ptr<QV::SoundManager> manager;
    boost::shared_ptr<QV::ObjectFactory> registry;
    boost::shared_ptr<QV::ResourceManager> resources;
    QV::ResourceManagerAccessor savedAccessor = nullptr;
    int written = 0;
};

}  // namespace soundtest
