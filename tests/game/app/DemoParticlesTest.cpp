// Particles in the game's own program on the demo data: the panel of script/particles.lua over the
// shop shows its looping sparkle; "CELEBRATE", clicked through the window although the settings
// panel opened after it, bursts confetti beside it; and once the confetti has gone the scene
// holds as many nodes and the particle device as many live textures as before. The frame clock
// and the particle seed are fixed (the seed from the shop on, once the sparkles of earlier frames
// have died).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/particles/ParticleDevice.h"
#include "engine/particles/ParticleManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/ui/Button.h"
#include "platform/particles/Library.h"
#include "support/NodeCount.h"
#include "tests/game/app/GameDemoFixture.h"

namespace {

class DemoParticlesTest : public gamedemo::GameDemoTest {
protected:
    // The shop starts the demo when it activates (script/Application.lua runs script/particles.lua);
    // a second start changes nothing.
    void startParticles() {
        ASSERT_TRUE(app->lua("return startParticleDemo ~= nil").toBool()) << "script/particles.lua ran";
        app->lua("startParticleDemo(scene)");
    }

    int nodes() { return int(testsupport::countNodes(app->getGameTree(), true)); }
    int liveTextures() {
        auto manager = QV::ParticleManager::getApplicationManager();
        return manager && manager->getDevice() ? manager->getDevice()->liveTextureCount() : -1;
    }
    QV::Button* celebrateButton() {
        return dynamic_cast<QV::Button*>(app->getGameTree()->findChild("celebrate", true));
    }
    // A player's click on "CELEBRATE" through the window; the pointer then leaves the panel, so
    // that the trail it draws stays clear of the confetti's pixels.
    void clickCelebrate() {
        click("celebrate");
        deliver(demoapp::mouse(platform::window::WindowEvent::Kind::mouseMotion, clientPixel(512, 740), false));
    }

    // How many pixels of the box (x0, y0)-(x1, y1), in units from the panel's top left, pass the
    // test, which gets a pixel's index into the grabs.
    template <typename Test>
    int countInBox(float x0, float y0, float x1, float y1, Test test) {
        const auto from = pixelOf("particlesDemo", x0, y0);
        const auto to = pixelOf("particlesDemo", x1, y1);
        const int width = window()->getViewport().width + 2 * window()->getViewport().x;
        int count = 0;
        for (int y = from.second; y < to.second; ++y) {
            for (int x = from.first; x < to.first; ++x) {
                if (test(size_t(y) * size_t(width) + size_t(x))) ++count;
            }
        }
        return count;
    }
    // Pixels that differ by more than 40 in some channel between two grabs.
    int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, float x0, float y0, float x1,
                float y1) {
        return countInBox(x0, y0, x1, y1, [&](size_t i) {
            if (i >= a.size() || i >= b.size()) return false;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
                if (d > 40 || d < -40) return true;
            }
            return false;
        });
    }
    // Pixels far brighter than the dark panel (the sparkle is additive white-gold).
    int bright(const std::vector<uint32_t>& s, float x0, float y0, float x1, float y1) {
        return countInBox(x0, y0, x1, y1, [&](size_t i) {
            return i < s.size() && ((s[i] >> 16) & 0xFF) > 150 && ((s[i] >> 8) & 0xFF) > 120;
        });
    }
};

TEST_F(DemoParticlesTest, TheSparkleLoopsAndACelebrationBurstsAndLeavesNothingBehind) {
    startDemo();
    ASSERT_TRUE(reachShop());
    auto manager = QV::ParticleManager::getApplicationManager();
    ASSERT_NE(manager, nullptr) << "the component \"ParticleManager\"";
    ASSERT_TRUE(manager->hasLibrary());
    manager->getLibrary()->reseed(20240611);
    startParticles();
    ASSERT_TRUE(app->lua("return scene:getChild('particlesDemo') ~= nil").toBool());
    ASSERT_TRUE(app->lua("return scene:getChild('pointerTrail') ~= nil").toBool());

    // The sparkle beside the title, looping: still there after several of its lifetimes.
    std::vector<uint32_t> sparkle = framesThenGrab(150, 16, "particles-sparkle");
    EXPECT_GT(bright(sparkle, 190, 10, 290, 110), 10) << "the sparkle shows beside the title";
    EXPECT_TRUE(app->lua("return scene:getChild('sparkle').playing").toBool());

    // The button answers the pointer: it highlights under it. A first celebration loads the
    // confetti's texture; the counts are taken after it.
    focusWindow();
    ASSERT_NE(celebrateButton(), nullptr);
    deliver(demoapp::mouse(platform::window::WindowEvent::Kind::mouseMotion, pixelOf("celebrate", 20, 20), false));
    EXPECT_TRUE(celebrateButton()->isHovered()) << "CELEBRATE under the pointer";
    clickCelebrate();
    EXPECT_EQ(app->lua("return celebrations").toNumber(), 1) << "a click celebrates";
    for (int i = 0; i < 400; ++i) app->getTaskManager()->updateTasks(16);
    const int nodesBefore = nodes();
    const int texturesBefore = liveTextures();
    ASSERT_GT(texturesBefore, 0);

    const std::vector<uint32_t> before = framesThenGrab(1, 16, "");
    clickCelebrate();
    const std::vector<uint32_t> during = framesThenGrab(20, 16, "particles-celebration");
    // Left of the sparkle's reach and above the button: only the confetti changes pixels there.
    EXPECT_GT(changed(before, during, 40, 4, 150, 80), 50) << "confetti beside the sparkle";
    EXPECT_GT(nodes(), nodesBefore);

    for (int i = 0; i < 400; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(nodes(), nodesBefore) << "both celebrations removed themselves";
    EXPECT_EQ(liveTextures(), texturesBefore);
    EXPECT_EQ(app->lua("return celebrations").toNumber(), 2);
}

}  // namespace
