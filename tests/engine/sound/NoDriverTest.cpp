// Without any audio driver the manager reports no sound and everything stays silent and safe.
#include <gtest/gtest.h>

#include "engine/sound/SoundNode.h"
#include "platform/system/Log.h"
#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using namespace soundtest;

class NoDriverTest : public SoundFixture {
protected:
    // The override runs after the base SetUp has set the dummy driver, so it replaces that value,
    // or one from the shell, before the base makeManager builds the manager; the base then skips
    // pausing the output, because no sound is available.
    void makeManager() override {
        env.set("SDL_AUDIODRIVER", std::string("no-such-driver"));
        SoundFixture::makeManager();
    }
};

TEST_F(NoDriverTest, NothingSoundsAndNothingFails) {
    EXPECT_FALSE(QV::SoundManager::isSoundAvailable());
    EXPECT_EQ(QV::SoundManager::availableKit(), nullptr);

    // Both kinds of resource are listed, so the sample-less sound and the stream can each be made
    // without a device.
    write("a.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
    write("m.ogg", ogg_fixture::musicLoop(44100, 0.5));
    write("list.lua", "resourceList = { a = { class = 'Sound', id = 'a', file = 'a.ogg', sections = 's' },"
                      " m = { class = 'Stream', id = 'm', file = 'm.ogg', sections = 's' } }");
    resources->addResourceList(path("list.lua"));
    resources->loadResourceLists();
    auto made = resources->getSound("a");
    ASSERT_TRUE(made);  // loads "successfully" without a sample
    // A load without a driver reports -1, the same code a real successful load gives.
    EXPECT_EQ(resources->findResource("a")->getError(), -1);
    // -1 means no channel was given; with no sample the duration is 0.
    EXPECT_EQ(made->play(1, 0, 1, true), -1);
    EXPECT_EQ(made->getDurationMs(), 0u);
    EXPECT_TRUE(manager->getLoops().empty());

    // Each of these Lua calls must go through without a device behind it.
    run("QV.loopSound('a'); QV.stopLoop('a'); QV.stopAllLoops(); QV.setStreamVolumeTimed(0.5, 100)");
    auto music = resources->getStream("m");
    ASSERT_TRUE(music);
    EXPECT_FALSE(manager->startStream(music));
    manager->playStream(1000, 1, 700, music, 300);
    EXPECT_FALSE(manager->pauseMusic(0));
    EXPECT_FALSE(manager->closeCurrentStream());
    manager->setSoundVolume(0.5f);
    manager->setMuted(true);
    // The volume is stored and read back even though muted and without sound.
    EXPECT_FLOAT_EQ(manager->getSoundVolume(), 0.5f);
    manager->update(16);

    // A node over the sample-less sound refuses to play, stop or pause; the mix stays at level 0.
    QV::SmartPtr<QV::SoundNode> node(new QV::SoundNode(made));
    EXPECT_EQ(node->play(true), -1);
    EXPECT_FALSE(node->stop(true));
    EXPECT_FALSE(node->setPaused(true));
    node->setVolume(0.5f);
    node->update(16);
    EXPECT_EQ(sound_test::renderLevels(kit(), 1024).left, 0.0);
}

}  // namespace
