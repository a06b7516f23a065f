// The profile panel beside the day browser in the game's own program, driven through the window
// layer: a first start without profiles names a new one through the name dialog, moves it on by
// two levels and ends; a second start on the same saved-data folder shows that profile again, at level 1 of the
// shift it had reached, its level script resolved once more.
#include <gtest/gtest.h>

#include <cstdint>
#include "engine/scene/GameTree.h"
#include "engine/ui/InputLabel.h"
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "engine/saves/PlayerManager.h"
#include "game/progress/KavPlayer.h"
#include "tests/game/app/GameDemoFixture.h"

namespace {

using demoapp::countNearRgb;
using Kind = platform::window::WindowEvent::Kind;

// The panel's fill and the name dialog's (script/profile.lua).
constexpr uint32_t kPanelFill = 0xDBEDE3;
constexpr uint32_t kDialogFill = 0xEDF5E6;

class DemoProfileTest : public gamedemo::GameDemoTest {
protected:
    std::string text(const std::string& name) {
        return app->lua("local n = scene:getChild('" + name + "') return n and n.text").toString().str();
    }
    // Ends the program as the fixture's tear-down does, keeping the saved-data folder.
    void endProgram() {
        SDL_SetEventFilter(nullptr, nullptr);
        app.reset();
    }
};

TEST_F(DemoProfileTest, ANewProfileIsNamedAdvancedAndShownAgainAfterARestart) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(reachMenu(30)) << "the day browser opens";
    focusWindow();
    ASSERT_TRUE(present("profilePanel")) << "with the profile panel";
    EXPECT_EQ(currentProfile(), nullptr);
    EXPECT_EQ(text("profileName"), "No profile yet");
    EXPECT_GT(countNearRgb(grab("profile-none"), kPanelFill, 3), 15000) << "the panel right of the counter";

    // The first profile must be named: no cancel button, OK disabled until something is typed.
    click("newProfile", 60, 20);
    ASSERT_TRUE(present("input_name")) << "the name dialog opens";
    EXPECT_FALSE(present("BUTTON_CANCEL"));
    EXPECT_FALSE(app->lua("return scene:getChild('BUTTON_OK').enabled").toBool());
    platform::window::WindowEvent typed;
    typed.kind = Kind::textInput;
    typed.text = "Ada";
    deliver(typed);
    auto* field = dynamic_cast<QV::InputLabel*>(app->getGameTree()->findChild("input_name", true));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText().str(), "Ada") << "the field has the focus as the dialog shows";
    EXPECT_TRUE(app->lua("return scene:getChild('BUTTON_OK').enabled").toBool());
    EXPECT_GT(countNearRgb(grab("profile-typed"), kDialogFill, 3), 30000) << "the dialog over the day browser";

    // OK, alone under the field's middle.
    click("BUTTON_OK", 0, 20);
    EXPECT_FALSE(present("input_name")) << "the dialog leaves";
    KavPlayer* made = currentProfile();
    ASSERT_NE(made, nullptr) << "a profile is current";
    EXPECT_EQ(made->getName(), "Ada") ;
    EXPECT_EQ(made->shift, 1);
    EXPECT_EQ(made->level, 1);
    EXPECT_EQ(made->levelScript, "script/levels/shift1_story.lua");
    for (int i = 0; i < 2; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(text("profileName"), "Ada");
    EXPECT_EQ(text("profileRoom"), "boutique, visit 1");
    EXPECT_EQ(text("profilePlace"), "E1 S1 L1, up to S1");

    // Two levels on: past the shift's last level into the next shift.
    const auto next = pixelOf("nextLevel", 60, 20);
    click(next);
    EXPECT_EQ(made->level, 2);
    EXPECT_EQ(made->levelScript, "script/levels/shift1_open.lua");
    click(next);
    EXPECT_EQ(made->shift, 2);
    EXPECT_EQ(made->level, 1);
    for (int i = 0; i < 2; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(text("profilePlace"), "E1 S2 L1, up to S1");
    grab("profile-advanced");
    endProgram();

    // The second start on the same folder: the profile loads as current, at level 1 of its shift.
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(reachMenu(30));
    KavPlayer* loaded = currentProfile();
    ASSERT_NE(loaded, nullptr) << "the saved profile is current again";
    EXPECT_EQ(loaded->getName(), "Ada");
    EXPECT_EQ(loaded->episode, 1);
    EXPECT_EQ(loaded->shift, 2);
    EXPECT_EQ(loaded->level, 1);
    EXPECT_EQ(loaded->levelScript, "script/levels/shift2_story.lua") << "resolved again while loading";
    EXPECT_EQ(text("profileName"), "Ada");
    EXPECT_EQ(text("profilePlace"), "E1 S2 L1, up to S1");
    EXPECT_GT(countNearRgb(grab("profile-restarted"), kPanelFill, 3), 15000);

    // With a profile there, the name dialog can be cancelled, and nothing changes.
    focusWindow();
    click("newProfile", 60, 20);
    ASSERT_TRUE(present("BUTTON_CANCEL"));
    grab("profile-with-cancel");
    click("BUTTON_CANCEL", 60, 20);
    EXPECT_FALSE(present("input_name"));
    EXPECT_EQ(currentProfile(), loaded);
    EXPECT_EQ(app->getPlayerManager()->players.size(), 1u);
}

}  // namespace
