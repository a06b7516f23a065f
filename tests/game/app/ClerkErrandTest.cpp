// The open shop's clerk on her errand as a player sees it, in-process with frames of a fixed 16 ms:
// the day's timetable sends her from her spot round to the rack, where she does her two chores
// in front of the ingredient buttons; idle there for her idle time after the last one, she walks
// back and stands on her spot again.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "game/level/SpriteExt.h"
#include "game/shift/KavLevel.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/ClerkImages.h"

namespace {

using ClerkErrand = gamedemo::OpenShopTest;

// Her spot and the place beside the rack, in the level's design units (the window shows half).
constexpr float kHomeX = 848, kHomeY = 1400;
constexpr float kRackX = 432, kRackY = 1216;
// Her two chores at the rack (2 s and 1.5 s), then her idle time (4 s).
constexpr float kStayMs = 2000 + 1500 + 4000;

bool standsAt(const SpriteExt& clerk, float x, float y) {
    return std::abs(clerk.getX() - x) < 0.5f && std::abs(clerk.getY() - y) < 0.5f;
}

// Her standing pictures: the sway's frames and those of the wave her idle animation plays now and
// then (when it does depends on the shared generator's draws so far, which the frames the start
// took decide).
std::vector<uint32_t> standingColours() {
    std::vector<uint32_t> colours(std::begin(clerk_demo::kIdleColours), std::end(clerk_demo::kIdleColours));
    colours.insert(colours.end(), std::begin(clerk_demo::kWaveColours), std::end(clerk_demo::kWaveColours));
    return colours;
}

TEST_F(ClerkErrand, ToTheRackAndBackToHerSpot) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Ida");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    SpriteExt* clerk = shop->getSpriteExt("clerk");
    ASSERT_NE(clerk, nullptr);
    ASSERT_TRUE(standsAt(*clerk, kHomeX, kHomeY));

    // She arrives beside the rack and sways there, her body over the ingredient buttons (its middle,
    // above the counter that hides her feet); her spot is empty meanwhile.
    ASSERT_TRUE(framesUntil([clerk] { return standsAt(*clerk, kRackX, kRackY); }, 900)) << "she goes to the rack";
    const float arrived = shop->elapsedTime;
    std::vector<uint32_t> frame = framesThenGrab(2, 16, "clerk-errand-rack");
    ASSERT_TRUE(standsAt(*clerk, kRackX, kRackY));
    EXPECT_TRUE(showsOneOf(frame, kRackX / 2 - 19, kRackY / 2 - 80, standingColours())) << "her frame " << clerk->getFrame();
    for (const uint32_t colour : standingColours()) {
        EXPECT_FALSE(shows(frame, kHomeX / 2 - 19, kHomeY / 2 - 80, colour)) << "not on her spot";
    }

    // She leaves the rack only after her chores and her idle time, and walks back to her spot.
    ASSERT_TRUE(framesUntil([clerk] { return !standsAt(*clerk, kRackX, kRackY); }, 700)) << "she sets off";
    EXPECT_GE(shop->elapsedTime - arrived, kStayMs);
    // Each step starts in the frame after the one before it ends, and waits out its last frame.
    EXPECT_LE(shop->elapsedTime - arrived, kStayMs + 6 * 16);
    ASSERT_TRUE(framesUntil([clerk] { return standsAt(*clerk, kHomeX, kHomeY); }, 300)) << "back on her spot";
    frame = framesThenGrab(2, 16, "clerk-errand-home");
    EXPECT_TRUE(showsOneOf(frame, kHomeX / 2 - 19, kHomeY / 2 - 80, standingColours())) << "her frame " << clerk->getFrame();
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
