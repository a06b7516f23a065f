#pragma once
// Day 1's open shop reached as a new player reaches it: the name typed into the entry, PLAY, the
// day browser's first day, and frames until the level plays with its bell up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/GameScene.h"
#include "game/app/MenuScene.h"
#include "game/app/StartScene.h"
#include "game/dialogs/KavDialog.h"
#include "game/shift/KavLevel.h"
#include "tests/game/app/GameDemoFixture.h"
#include "support/Pixels.h"

namespace gamedemo {

class OpenShopTest : public GameDemoTest {
protected:
    KavLevel* level() {
        auto* scene = currentAs<GameScene>();
        return scene ? scene->getLevel() : nullptr;
    }

    // From the splash through a new player's name and PLAY to the click on day 1 in the day browser.
    void chooseDayOne(const std::string& playerName) {
        focusWindow();
        ASSERT_TRUE(framesUntil([this] { return present("input_name"); }, 400)) << "the name entry";
        platform::window::WindowEvent typed;
        typed.kind = platform::window::WindowEvent::Kind::textInput;
        typed.text = playerName;
        deliver(typed);
        click("BUTTON_OK", 0, 20);
        ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>() && present("startPlay"); }, 200));
        click("startPlay");
        ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>() && present("day_button1"); }, 200));
        click("day_button1");
    }

    // From the splash through a new player's name, PLAY and day 1's story into its open shop.
    void reachOpenShop(const std::string& playerName) {
        chooseDayOne(playerName);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(framesUntil(
            [this] { return activeIs<GameScene>() && level() && level()->isGamePlayLevel && present("bell"); }, 400))
            << "day 1's open shop";
        // The level opened its banner without the closing animation; it takes the pointer until it
        // has gone, as a player sees.
        auto* banner = dynamic_cast<KavDialog*>(currentAs<GameScene>()->findDialog("episode").get());
        ASSERT_NE(banner, nullptr) << "the opening banner";
        EXPECT_FALSE(banner->getDoHideAnimation());
        ASSERT_TRUE(framesUntil([this] { return !present("episode"); }, 200)) << "the opening banner goes";
    }

    // The grabbed frame's pixel (0xRRGGBB) at a point in game units.
    uint32_t pixelAt(const std::vector<uint32_t>& frame, float x, float y) {
        const int32_t width = window()->getClientWidth();
        const auto [px, py] = clientPixel(x, y);
        if (px < 0 || py < 0 || px >= width || size_t(py) * size_t(width) + size_t(px) >= frame.size()) return 0;
        return frame[size_t(py) * size_t(width) + size_t(px)] & 0xFFFFFF;
    }

    // Whether the pixel at (x, y) is the colour, within 4 per channel; the message names both.
    testing::AssertionResult shows(const std::vector<uint32_t>& frame, float x, float y, uint32_t colour) {
        const uint32_t seen = pixelAt(frame, x, y);
        if (testsupport::nearRgb(seen, colour, 4)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "at (" << x << ", " << y << "): " << testsupport::hex(seen)
                                           << ", expected " << testsupport::hex(colour);
    }

    // Whether the pixel at (x, y) is one of the colours, within 4 per channel.
    testing::AssertionResult showsOneOf(const std::vector<uint32_t>& frame, float x, float y,
                                        const std::vector<uint32_t>& colours) {
        const uint32_t seen = pixelAt(frame, x, y);
        for (const uint32_t colour : colours) {
            if (testsupport::nearRgb(seen, colour, 4)) return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "at (" << x << ", " << y << "): " << testsupport::hex(seen)
                                           << ", none of the " << colours.size() << " colours";
    }
};

}  // namespace gamedemo
