// The game's way through the demo data in-process, with frames of a fixed 16 ms and input pushed
// through the window: the splash's branding, the first player's name, the start screen, the day
// browser, day 1 (its story level moving on by itself, the open shop loading in place and won:
// back to the days through "defaultTransition" with day 2 open and saved), day 1 again lost (the
// end-of-day dialog, then the day anew through "ingameTransition"); a second start on the same
// saved data goes from the splash straight to the start screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/PlayerManager.h"
#include "engine/saves/SavedDataLoader.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "game/app/GameScene.h"
#include "game/app/MenuScene.h"
#include "game/app/SplashScene.h"
#include "game/app/StartScene.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "platform/window/Events.h"
#include "tests/game/app/GameDemoFixture.h"
#include "tools/images/DemoImages.h"

namespace {

namespace fs = std::filesystem;
using demoapp::countNearRgb;
using Kind = platform::window::WindowEvent::Kind;

constexpr uint32_t kMenuCover = 0x98EBFD;   // the day browser scene's cover
constexpr uint32_t kDayOneRoom = 0xD9E8F2;  // day 1's open shop (script/levels/shift1_open.lua)
// Frames of 16 ms that day 1's closing story and the walk out once more take, at most, once scored.
constexpr int32_t kClosingFrames = 500;

class DemoGameFlowTest : public gamedemo::GameDemoTest {
protected:
    KavLevel* level() {
        auto* scene = currentAs<GameScene>();
        return scene ? scene->getLevel() : nullptr;
    }
    std::string transitionName() {
        QV::SceneTransition* transition = app->getSceneManager()->getTransition();
        return transition ? transition->getName().str() : std::string();
    }
    // The highest "_unlockedShift" among the profiles the store saved; -1 without a readable file.
    int savedUnlockedShift() const {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path() + "/data-home")) {
            if (entry.path().filename() != "players.dtt") continue;
            QV::LuaState state;
            QV::SavedDataLoader loader(&state);
            const QV::SavedDataResult saved = loader.loadFile(entry.path().string(), "playerManager");
            return saved.ok() ? highest(saved.value, "_unlockedShift") : -1;
        }
        return -1;
    }
    static int highest(const QV::LuaVar& table, const char* key) {
        int found = -1;
        if (!table.isTable()) return found;
        if (table.getField(key).isNumber()) found = int(table.getField(key).toNumber());
        for (const auto& entry : table) found = std::max(found, highest(entry.value(), key));
        return found;
    }
    // Day 1 from the day browser, through its story level into the open shop.
    void playDayOneUntilTheShopOpens() {
        ASSERT_TRUE(framesUntil([this] { return present("day_button1"); }, 120)) << "the day browser's first day";
        click("day_button1");
        ASSERT_TRUE(framesUntil([this] { return level() != nullptr; }, 120)) << "day 1 begins";
        EXPECT_FALSE(level()->isGamePlayLevel) << "with its story";
        GameScene* day = currentAs<GameScene>();
        KavLevel* story = level();
        // The story moves on after 2 s of play, into the open shop in the same scene.
        ASSERT_TRUE(framesUntil([this, story] { return level() && level() != story; }, 300)) << "the shop opens";
        EXPECT_EQ(current(), day) << "loaded in place";
        EXPECT_TRUE(level()->isGamePlayLevel);
        ASSERT_TRUE(framesUntil([this] { return present("winButton"); }, 30));
        // The opening banner takes the pointer until it has gone, as a player sees.
        ASSERT_TRUE(framesUntil([this] { return !present("episode"); }, 200)) << "the opening banner goes";
    }
};

TEST_F(DemoGameFlowTest, SplashNameStartDaysAndADayWonThenLostThenASecondStart) {
    startDemo();
    if (HasFatalFailure()) return;
    focusWindow();

    // The splash: the branding fades in over black.
    ASSERT_NE(currentAs<SplashScene>(), nullptr) << "the program starts on the splash";
    std::vector<uint32_t> splash = framesThenGrab(100, 16, "flow-splash");
    EXPECT_GT(countNearRgb(splash, image_demo::kBrandingField, 6), 100000) << "the branding's field";
    EXPECT_GT(countNearRgb(splash, image_demo::kBrandingRing, 10), 5000) << "its ring";
    EXPECT_GT(countNearRgb(splash, image_demo::kBrandingTag & 0xFFFFFF, 6), 1000) << "the companion tag";

    // Without profiles the branding ends in the name entry.
    ASSERT_TRUE(framesUntil([this] { return present("input_name"); }, 400)) << "the name entry";
    EXPECT_NE(currentAs<SplashScene>(), nullptr);
    platform::window::WindowEvent typed;
    typed.kind = Kind::textInput;
    typed.text = "Ada";
    deliver(typed);
    click("BUTTON_OK", 0, 20);
    ASSERT_NE(currentProfile(), nullptr) << "a profile is made";
    EXPECT_EQ(currentProfile()->getName(), "Ada");

    // The start screen, its sparkle, and PLAY into the day browser.
    ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>() && present("startPlay"); }, 200));
    EXPECT_TRUE(app->lua("return scene:getChild('sparkle').playing").toBool()) << "the sparkle beside the title";
    click("startPlay");
    EXPECT_EQ(transitionName(), "defaultTransition");
    ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>(); }, 200)) << "the day browser";
    ASSERT_TRUE(framesUntil([this] { return present("profilePanel"); }, 300)) << "with the profile panel";
    std::vector<uint32_t> menu = framesThenGrab(40, 16, "flow-menu");
    EXPECT_GT(countNearRgb(menu, kMenuCover, 4), 100000) << "the day browser's cover";

    // Day 1 won: back to the days, day 2 open and selected, the profile saved.
    playDayOneUntilTheShopOpens();
    if (HasFatalFailure()) return;
    std::vector<uint32_t> shop = framesThenGrab(2, 16, "flow-level");
    EXPECT_GT(countNearRgb(shop, kDayOneRoom, 4), 100000) << "the open shop on the screen";
    click("winButton");
    // The day's closing story plays and everyone walks out once more before the day ends.
    ASSERT_TRUE(framesUntil([this] { return transitionName() == "defaultTransition"; }, kClosingFrames))
        << "the day ends";
    ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>(); }, 200)) << "back to the days";
    KavPlayer* ada = currentProfile();
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->unlockedShift, 2);
    EXPECT_EQ(ada->shift, 2) << "the next day selected";
    EXPECT_EQ(ada->level, 1);
    EXPECT_EQ(savedUnlockedShift(), 2) << "the profile saved";
    ASSERT_TRUE(framesUntil([this] { return present("day_button2"); }, 60)) << "day 2 among the days";

    // Day 1 lost: the end-of-day dialog; its retry starts the day anew in a new scene.
    playDayOneUntilTheShopOpens();
    if (HasFatalFailure()) return;
    GameScene* lost = currentAs<GameScene>();
    click("loseButton");
    ASSERT_TRUE(framesUntil([this] { return present("button_replay_retry"); }, kClosingFrames))
        << "the end-of-day dialog, after the closing story";
    EXPECT_NE(lost->findDialog("levelDone"), nullptr);
    EXPECT_TRUE(level()->inStoryMode()) << "the level waits behind the dialog";
    EXPECT_FALSE(app->lua("return scene:getChild('button_continue').visible").toBool()) << "no way on after a loss";
    click("button_replay_retry");
    EXPECT_EQ(transitionName(), "ingameTransition");
    ASSERT_TRUE(framesUntil([this, lost] { return currentAs<GameScene>() && current() != lost && level(); }, 200))
        << "the day anew";
    EXPECT_EQ(currentProfile()->shift, 1);
    EXPECT_EQ(currentProfile()->level, 1);
    EXPECT_FALSE(level()->isGamePlayLevel) << "from its story";

    // The second start: the saved profile, so the splash goes straight to the start screen.
    SDL_SetEventFilter(nullptr, nullptr);
    app.reset();
    startDemo();
    if (HasFatalFailure()) return;
    focusWindow();
    ASSERT_NE(currentAs<SplashScene>(), nullptr);
    bool asked = false;
    ASSERT_TRUE(framesUntil(
        [this, &asked] {
            asked = asked || present("input_name");
            return currentAs<StartScene>() != nullptr;
        },
        500))
        << "the start screen after the branding";
    EXPECT_FALSE(asked) << "no name asked for";
    ASSERT_NE(currentProfile(), nullptr);
    EXPECT_EQ(currentProfile()->getName(), "Ada");
    EXPECT_EQ(currentProfile()->unlockedShift, 2);
}

}  // namespace
