// The shop's settings panel in the game's own program, driven through the window layer with SDL
// events and a fixed frame clock: the check box and the radio group toggle and show their checked
// looks, the music slider is dragged and stepped and the playing music follows it, a tooltip
// shows over the web-page button after its delay, and that button hands its address to the
// browser launcher. Every handler writes to the script's "settingsLog".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundStream.h"
#include "platform/system/UrlLauncher.h"
#include "tests/game/app/GameDemoFixture.h"
#include "tools/images/DemoImages.h"

namespace {

using demoapp::countNearRgb;
using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;
using namespace image_demo;

// The tooltip box's fill: the label's default background.
constexpr uint32_t kTooltipFill = 0xFFFFE1;

class DemoSettingsPanelTest : public gamedemo::GameDemoTest {
protected:
    std::string settingsLog() { return app->lua("return table.concat(settingsLog, ',')").toString().str(); }
    bool checked(const std::string& name) {
        return app->lua("return scene:getChild('" + name + "').checked").toBool();
    }
    double musicValue() { return app->lua("return scene:getChild('music').value").toNumber(); }

    // The pixels near `rgb` inside the client rectangle [x0, x1) × [y0, y1).
    static int countIn(const std::vector<uint32_t>& pixels, int width, uint32_t rgb, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = std::max(y0, 0); y < y1 && size_t(y + 1) * size_t(width) <= pixels.size(); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
                count += testsupport::nearRgb(pixels[size_t(y) * size_t(width) + size_t(x)], rgb, 3) ? 1 : 0;
            }
        }
        return count;
    }

    // The mean client column of the pixels near any of `colours` in the rows `top` to `bottom`,
    // or −1 when there are none.
    static double meanColumn(const std::vector<uint32_t>& pixels, int width, const uint32_t* colours, int n, int top,
                             int bottom) {
        double sum = 0;
        int count = 0;
        for (int y = std::max(top, 0); y <= bottom && size_t(y + 1) * size_t(width) <= pixels.size(); ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                if (std::any_of(colours, colours + n, [p](uint32_t c) { return testsupport::nearRgb(p, c, 3); })) {
                    sum += x;
                    ++count;
                }
            }
        }
        return count ? sum / count : -1.0;
    }
};

TEST_F(DemoSettingsPanelTest, SwitchesSliderTooltipAndWebButtonAnswerTheUser) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(reachShop(30)) << "the shop opens";
    ASSERT_TRUE(app->lua("return scene:getChild('settingsPanel') ~= nil").toBool()) << "with its settings panel";
    focusWindow();
    const int width = window()->getViewport().width + 2 * window()->getViewport().x;
    const int inner = (kSwitchSize - 2 * kSwitchBorder) * (kSwitchSize - 2 * kSwitchBorder);

    // At the start the hint box and "day" are checked; "dusk" and "night" are not.
    std::vector<uint32_t> start = grab("settings-start");
    EXPECT_GE(countNearRgb(start, kSwitchColours[4], 3), 2 * inner * 9 / 10) << "two checked looks";
    EXPECT_GE(countNearRgb(start, kSwitchColours[0], 3), 2 * inner * 9 / 10) << "two unchecked looks";
    EXPECT_TRUE(checked("hints") && checked("day") && !checked("dusk") && !checked("night"));

    // The check box toggles off and on. A click leaves the looks without hover; the pointer back
    // over the box highlights it.
    const auto away = clientPixel(600, 20);
    click("hints", 16, 16);
    EXPECT_FALSE(checked("hints"));
    deliver(mouse(Kind::mouseMotion, away, false));
    std::vector<uint32_t> off = grab("settings-hints-off");
    EXPECT_GE(countNearRgb(off, kSwitchColours[0], 3), 3 * inner * 9 / 10) << "three unchecked looks";
    EXPECT_GE(countNearRgb(off, kSwitchColours[4], 3), inner * 9 / 10) << "day stays checked";
    deliver(mouse(Kind::mouseMotion, pixelOf("hints", 16, 16), false));
    EXPECT_GE(countNearRgb(grab("settings-hints-hover"), kSwitchColours[1], 3), inner * 9 / 10);
    click("hints", 16, 16);
    EXPECT_TRUE(checked("hints"));
    deliver(mouse(Kind::mouseMotion, away, false));
    EXPECT_GE(countNearRgb(grab("settings-hints-on"), kSwitchColours[4], 3), 2 * inner * 9 / 10);

    // A radio button: the checked one of the group is unchecked first; clicking the checked one
    // again changes nothing. The floor takes the evening light.
    click("dusk", 16, 16);
    click("dusk", 16, 16);
    EXPECT_TRUE(checked("dusk") && !checked("day") && !checked("night"));
    deliver(mouse(Kind::mouseMotion, away, false));
    std::vector<uint32_t> dusk = framesThenGrab(2, 16, "settings-dusk");
    EXPECT_GE(countNearRgb(dusk, kSwitchColours[4], 3), 2 * inner * 9 / 10) << "hints and dusk checked";
    EXPECT_GT(countNearRgb(dusk, 0xEDC7A8, 3), 20000) << "the floor in the evening light";
    EXPECT_EQ(settingsLog(), "hints off,hints on,day off,dusk on");

    // The thumb starts at the track's end (value 1); dragged to the middle it sets 0.5, and the
    // playing music follows.
    const auto end = pixelOf("music", 152, 6);
    const auto middle = pixelOf("music", 80, 6);
    deliver(mouse(Kind::mouseMotion, end, false));
    deliver(mouse(Kind::mouseDown, end, true));
    deliver(mouse(Kind::mouseMotion, middle, true));
    deliver(mouse(Kind::mouseUp, middle, false));
    EXPECT_NEAR(musicValue(), 0.5, 0.01);
    std::vector<uint32_t> dragged = framesThenGrab(1, 16, "settings-slider-middle");
    const double thumbColumn = meanColumn(dragged, width, kThumbColours, kThumbFrames, middle.second - 4,
                                          middle.second + 4);
    EXPECT_NEAR(thumbColumn, middle.first, 3.0 * window()->getUnitScale()) << "the thumb under the pointer";
    ASSERT_NE(QV::SoundManager::instance(), nullptr);
    if (QV::SoundManager::isSoundAvailable()) {
        const auto& music = QV::SoundManager::instance()->getCurrentStream();
        ASSERT_TRUE(music) << "the showcase's music plays";
        EXPECT_NEAR(music->volume, 0.5f, 0.01f);
    }

    // The step button below the track's start takes a tenth of the range off after its flash.
    click("music", -12, 6);
    for (int i = 0; i < 40; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_NEAR(musicValue(), 0.4, 0.01);
    const std::string log = settingsLog();
    EXPECT_NE(log.find("music 0.50"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind(',') + 1), "music 0.40");

    // Over the web-page button the tooltip waits for its delay, then shows its framed box.
    const auto website = pixelOf("website", kButtonWidth / 2.0f, kButtonHeight / 2.0f);
    // The box goes beside or below the pointer: it is looked for there, away from the shop's
    // particles.
    const auto tipArea = [&](const std::vector<uint32_t>& pixels) {
        const int h = window()->getViewport().height + 2 * window()->getViewport().y;
        return countIn(pixels, width, kTooltipFill, website.first - 20, website.second - 80, website.first + 500, h);
    };
    deliver(mouse(Kind::mouseMotion, website, false));
    EXPECT_LT(tipArea(framesThenGrab(1, 16, "")), 50) << "not before the delay";
    std::vector<uint32_t> tip = framesThenGrab(40, 16, "settings-tooltip");
    EXPECT_GT(tipArea(tip), 1500) << "the tooltip's box";

    // The click hands the address to the browser launcher, then the button's own handler runs.
    platform::sys::RecordingUrlLauncher launcher;
    deliver(mouse(Kind::mouseDown, website, true));
    deliver(mouse(Kind::mouseUp, website, false));
    for (int i = 0; i < 40; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(launcher.opened(), std::vector<std::string>{"https://boutique.example/"});
    EXPECT_EQ(settingsLog().substr(settingsLog().rfind(',') + 1), "website");
}

TEST_F(DemoSettingsPanelTest, TheTitleLettersBob) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(reachShop(30));
    const std::string firstLetter = "local box = scene:getChild('settingsTitle'):firstChild() "
                                    "local l = box and box:firstChild() return l and l.y";
    ASSERT_TRUE(app->lua(firstLetter).isNumber()) << "the title is made of letter sprites";
    std::vector<double> heights;
    for (int i = 0; i < 60; ++i) {
        app->getTaskManager()->updateTasks(16);
        heights.push_back(app->lua(firstLetter).toNumber());
    }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_GT(*high - *low, 4.0) << "the letter moves up and down";
    EXPECT_LE(*high - *low, 8.5);
}

}  // namespace
