// The settings panel's "TONES" in the game's own program, clicked through the window: the demo's
// MP3 bells sound at once and its M4A harp once the bells have rung out, each decoded by the kit.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/GameTree.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundNode.h"
#include "platform/sound/SoundSystem.h"
#include "tests/game/app/GameDemoFixture.h"

namespace {

class DemoTonesTest : public gamedemo::GameDemoTest {
protected:
    QV::SoundNode* node(const char* name) {
        return dynamic_cast<QV::SoundNode*>(app->getGameTree()->findChild(name, true));
    }
};

TEST_F(DemoTonesTest, TheTonesButtonPlaysTheMp3ThenTheM4a) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(reachShop(30)) << "the shop opens";
    if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no audio driver here";
    platform::sound::SoundSystem& kit = QV::SoundManager::instance()->getKit();
    QV::SoundNode* bells = node("bellsTone");
    QV::SoundNode* harp = node("harpTone");
    ASSERT_NE(bells, nullptr);
    ASSERT_NE(harp, nullptr);
    EXPECT_EQ(bells->getUsers(), 0);
    EXPECT_EQ(harp->getUsers(), 0);

    focusWindow();
    click("tones");
    ASSERT_TRUE(framesUntil([&] { return bells->getUsers() == 1; }, 60)) << "the bells start after the click";
    ASSERT_TRUE(bells->getSound());
    // Three bells 0.3 s apart, each ringing 0.75 s.
    EXPECT_NEAR(bells->getSound()->getDurationMs(), 1350, 5);
    EXPECT_TRUE(kit.isPlaying(bells->getChannel()));
    EXPECT_EQ(harp->getUsers(), 0) << "the harp waits for the bells";

    ASSERT_TRUE(framesUntil([&] { return harp->getUsers() == 1; }, 120)) << "the harp follows";
    ASSERT_TRUE(harp->getSound());
    // Four notes 0.22 s apart, each ringing 0.75 s.
    EXPECT_NEAR(harp->getSound()->getDurationMs(), 1410, 5);
    EXPECT_TRUE(kit.isPlaying(harp->getChannel()));
    EXPECT_EQ(bells->getUsers(), 0) << "the bells have rung out";
    EXPECT_EQ(app->lua("return settingsLog[#settingsLog]").toString().str(), "tones");
}

}  // namespace
