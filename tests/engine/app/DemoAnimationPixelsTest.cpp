// The demo data run on a display with a frame clock the test sets. The welcome scene shows its
// welcome dialog centred over a cover that darkens the backdrop; its "ENTER", clicked through the
// window, starts the fade to black, which covers the screen; the shop follows, where the
// spotlight (a delay of 500 ms, then alpha 1 to 0.25 over 2,000 ms, both from description tables
// added to the animation tree once the shop is active) is found by its colour, at full strength
// before the delay ends and blended with the floor half-way through the fade.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/engine/app/DemoAppFixture.h"

namespace {

using demoapp::countNearRgb;
using demoapp::over;
using DemoAnimationPixelsTest = demoapp::DemoAppTest;

constexpr uint32_t kFloor = 0xF5E6D1;      // the floor's colour
constexpr uint32_t kSpotlight = 0x292E42;  // { r = 0.16, g = 0.18, b = 0.26 }
constexpr uint32_t kPanel = 0xFAF2E0;      // the welcome dialog's panel
constexpr uint32_t kBackdrop = 0x333D5C;   // the welcome scene's backdrop
constexpr uint32_t kBlack = 0x000000;

TEST_F(DemoAnimationPixelsTest, TheSplashDialogTheFadeToBlackAndTheShopsSpotlight) {
    startDemo();
    if (HasFatalFailure()) return;
    app->getTaskManager()->updateTasks(16);
    // Half a second in: the dialog's panel, and the backdrop darkened by the cover (alpha 0.6).
    std::vector<uint32_t> splash = framesThenGrab(30, 16, "demo-splash");
    EXPECT_GT(countNearRgb(splash, kPanel, 4), 20000) << "the welcome dialog";
    EXPECT_GT(countNearRgb(splash, over(kBlack, kBackdrop, 0.6f), 4), 20000) << "the backdrop under the cover";
    EXPECT_LT(countNearRgb(splash, kBackdrop, 2), 50) << "the cover covers the whole backdrop";

    // The fade: at some frame nearly the whole screen is black; then the shop becomes active.
    focusWindow();
    click("enter");
    bool sawBlack = false;
    int frames = 0;
    for (; frames < 600 && !app->lua("return shopActive == true").toBool(); ++frames) {
        app->getTaskManager()->updateTasks(16);
        if (!sawBlack) {
            std::vector<uint32_t> pixels = grab("");
            sawBlack = countNearRgb(pixels, kBlack, 2) > int(pixels.size() * 9 / 10);
            if (sawBlack) grab("demo-fade-black");
        }
    }
    EXPECT_TRUE(sawBlack) << "the fade to black";
    ASSERT_TRUE(app->lua("return shopActive == true").toBool()) << "the shop after " << frames << " frames";

    // 25 frames of 16 ms after the shop became active: 400 ms, still waiting.
    std::vector<uint32_t> waiting = framesThenGrab(25, 16, "demo-spotlight-400ms");
    const uint32_t halfWay = over(kSpotlight, kFloor, 1.0f - 0.75f * 0.5f);
    EXPECT_GT(countNearRgb(waiting, kSpotlight, 4), 2000) << "the spotlight at full strength";
    EXPECT_LT(countNearRgb(waiting, halfWay, 4), 50);

    // To 1,500 ms: 1,000 ms into the fade, alpha 0.625 over the floor.
    std::vector<uint32_t> fading = framesThenGrab(69, 16, "demo-spotlight-1500ms");
    EXPECT_GT(countNearRgb(fading, halfWay, 6), 2000) << "the spotlight half-way through its fade";
    EXPECT_LT(countNearRgb(fading, kSpotlight, 4), 50);
}

}  // namespace
