// The day browser: one button per open day, a day's button selecting it and leaving for the
// game, days beyond the unlocks refused, and the side menu from Escape and the settings button.
#include "engine/core/Keys.h"
#include "tests/game/dialogs/GameDialogsTestSupport.h"

namespace {

using dialogstest::GameDialogsTest;

class DialogDayBrowserTest : public GameDialogsTest {
protected:
    // Renders each day button as "name:text", in the order getDayButtons holds them.
    std::vector<std::string> buttonNames(const DialogDayBrowser& browser) const {
        std::vector<std::string> names;
        for (const QV::SmartPtr<QV::Button>& button : browser.getDayButtons()) {
            names.push_back(button->getName().str() + ":" + button->getText().str());
        }
        return names;
    }
};

TEST_F(DialogDayBrowserTest, OneButtonPerOpenDay) {
    struct Case {
        int episode;
        int shift;
        size_t days;
    };
    // Unlocked episode, unlocked shift and the expected button count. The script has one episode
    // of four shifts, so shift 5 still gives 4 buttons, and episode 2 opens all four days of
    // episode 1.
    const Case cases[] = {{1, 1, 1}, {1, 2, 2}, {1, 4, 4}, {1, 5, 4}, {2, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("unlocked " + std::to_string(c.episode) + "/" + std::to_string(c.shift));
        player->unlockedEpisode = c.episode;
        player->unlockedShift = c.shift;
        QV::SmartPtr<DialogDayBrowser> browser = open<DialogDayBrowser>("dialog_day_browser");
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(static_cast<size_t>(browser->getDayButtons().size()), c.days);
        QV::GameNode* row = browser->findChild("buttons", true);
        for (int i = 0; i < browser->getDayButtons().size(); ++i) {
            const QV::SmartPtr<QV::Button>& button = browser->getDayButtons()[i];
            // The index starts at 0 while names and texts start at 1. The text comes from
            // texts.DAY, "Day %d".
            EXPECT_EQ(button->getName(), "day_button" + QV::utf8string(std::to_string(i + 1)));
            EXPECT_EQ(button->getText(), "Day " + QV::utf8string(std::to_string(i + 1)));
            EXPECT_EQ(button->getParent(), row);
            // For example, the third button (i = 2) sits at 2 × (150 + gap), where 150 is the
            // dayButton width in the description.
            EXPECT_EQ(button->getX(), (150.0f + DialogDayBrowser::kDayButtonGap) * static_cast<float>(i));
        }
        // Showing again builds nothing twice.
        scene->openDialog(QV::SmartPtr<QV::Dialog>(browser.get()));
        EXPECT_EQ(static_cast<size_t>(browser->getDayButtons().size()), c.days);
        // Removing the browser means the next case opens a fresh one.
        scene->removeDialog(browser.get());
    }
}

TEST_F(DialogDayBrowserTest, ADayButtonSelectsTheDayAndGoesToTheGame) {
    player->unlockedShift = 2;
    QV::SmartPtr<DialogDayBrowser> browser = open<DialogDayBrowser>("dialog_day_browser");
    ASSERT_NE(browser, nullptr);
    // A day beyond the unlocks (no button for it) changes nothing.
    browser->startLevel(1, 3);
    browser->startLevel(1, 0);
    EXPECT_EQ(player->shift, 1);
    EXPECT_EQ(pendingScene(), "");

    // Index 1 is day 2. Its level script is "script/levels/" followed by that shift's level name,
    // "s2".
    browser->getDayButtons()[1]->callOnClick();
    EXPECT_EQ(player->episode, 1);
    EXPECT_EQ(player->shift, 2);
    EXPECT_EQ(player->level, 1);
    EXPECT_EQ(player->levelScript, "script/levels/s2");
    EXPECT_EQ(pendingScene(), "game");
}

TEST_F(DialogDayBrowserTest, EscapeAndTheSettingsButtonOpenTheSideMenuOnce) {
    QV::SmartPtr<DialogDayBrowser> browser = open<DialogDayBrowser>("dialog_day_browser");
    ASSERT_NE(browser, nullptr);
    // The return value tells whether the key was taken. Space is not taken and opens no menu.
    EXPECT_FALSE(browser->onKeyUp(keyRelease(QV::kKeySpace)));
    EXPECT_EQ(scene->findDialog("main_menu"), nullptr);

    EXPECT_TRUE(browser->onKeyUp(keyRelease(QV::kKeyEscape)));
    // Escape creates "main_menu" from its description, a MenuDialog, and shows it.
    auto* menu = dynamic_cast<MenuDialog*>(scene->findDialog("main_menu").get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getDialogState(), QV::Dialog::kShown);
    EXPECT_EQ(menu->getEntryButtons()[0]->getName(), "MENU_MAIN") << "the day browser's entries";
    const int entries = menu->getEntryButtons().size();

    // Pressing settings while the menu is open keeps the same menu, and its entry count does not
    // grow.
    part<QV::Button>(*browser, "button_settings")->callOnClick();
    EXPECT_EQ(scene->findDialog("main_menu").get(), menu) << "the open menu is reused";
    EXPECT_EQ(menu->getEntryButtons().size(), entries);

    part<QV::Button>(*browser, "button_like")->callOnClick();
    EXPECT_EQ(flow.text(), "openURL facebookLikeURL");

    // A "main_menu" of another class is refused and leaves nothing behind.
    scene->removeDialog(menu);
    // This points the description at a KavDialog. Escape still reports the key as handled.
    app->lua("dialogs.main_menu = dialogs.plain_menu");
    EXPECT_TRUE(browser->onKeyUp(keyRelease(QV::kKeyEscape)));
    EXPECT_EQ(scene->findDialog("main_menu"), nullptr);
}

}  // namespace
