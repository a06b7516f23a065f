// The side menu: its entry lists, the in-level entries that act only after their question, the
// entries that act at once, and closing it once whatever asks.
#include "engine/core/Keys.h"
#include "engine/ui/Label.h"
#include "tests/game/dialogs/GameDialogsTestSupport.h"

namespace {

using dialogstest::GameDialogsTest;

// Helpers on top of the shared dialog fixture, whose scene, app and flow members the tests below
// use. levelMenu gives a menu already filled and opened, entryNames reads the entry names in
// order, and click fires a node as a button.
class MenuDialogTest : public GameDialogsTest {
protected:
    // The menu made, filled with the in-level entries and opened.
    QV::SmartPtr<MenuDialog> levelMenu() {
        // The dynamic_cast yields null when the "main_menu" description makes some other dialog
        // class. An empty pointer is then returned so each caller can stop on its own ASSERT_NE.
        QV::SmartPtr<MenuDialog> menu(dynamic_cast<MenuDialog*>(scene->createDialogByName("main_menu")));
        if (!menu) return menu;
        // The entries are filled before openDialog, so the menu is shown with the in-level list
        // already in place.
        menu->levelEntries();
        scene->openDialog(QV::SmartPtr<QV::Dialog>(menu.get()));
        return menu;
    }
    // The names are kept in button order, so comparing with an expected vector checks the order as
    // well as the set.
    std::vector<std::string> entryNames(const MenuDialog& menu) const {
        std::vector<std::string> names;
        for (const QV::SmartPtr<QV::Button>& button : menu.getEntryButtons()) names.push_back(button->getName().str());
        return names;
    }
    // ASSERT_NE inside a void helper only leaves the helper when it fails. The calling test keeps
    // running and reports the failure.
    void click(QV::GameNode* node) {
        QV::Button* button = dynamic_cast<QV::Button*>(node);
        ASSERT_NE(button, nullptr);
        // callOnClick runs the button's click handling directly, with no pointer input.
        button->callOnClick();
    }
};

// Runs every pairing of the three entry fills with the like entry on and off: six menus, each
// checked for its names, its column layout, its close button and no dimming.
TEST_F(MenuDialogTest, EachContextHasItsEntriesPlacedInAColumn) {
    struct Case {
        // A pointer to a member function, so one loop can call levelEntries, browserEntries or
        // startEntries.
        void (MenuDialog::*fill)();
        std::vector<std::string> withLike;
        std::vector<std::string> withoutLike;
    };
    const Case cases[] = {
        {&MenuDialog::levelEntries,
         {"MENU_DAYS", "MENU_TRYAGAIN", "MENU_LIKE", "MENU_EXIT"},
         {"MENU_DAYS", "MENU_TRYAGAIN", "MENU_EXIT"}},
        {&MenuDialog::browserEntries,
         {"MENU_MAIN", "MENU_CREDITS", "MENU_LIKE", "MENU_EXIT"},
         {"MENU_MAIN", "MENU_CREDITS", "MENU_EXIT"}},
        {&MenuDialog::startEntries, {"MENU_CREDITS", "MENU_LIKE", "MENU_EXIT"}, {"MENU_CREDITS", "MENU_EXIT"}},
    };
    for (bool like : {true, false}) {
        // The global doFacebook is set before each menu is made. As nil it keeps MENU_LIKE in
        // every list, and as false it drops it.
        app->lua(like ? "doFacebook = nil" : "doFacebook = false");
        for (const Case& c : cases) {
            // A fresh menu per case, so one fill's buttons never appear in the next case's list.
            QV::SmartPtr<MenuDialog> menu(dynamic_cast<MenuDialog*>(scene->createDialogByName("main_menu")));
            ASSERT_NE(menu, nullptr);
            ((*menu).*c.fill)();
            SCOPED_TRACE(like ? "like on" : "like off");
            EXPECT_EQ(entryNames(*menu), like ? c.withLike : c.withoutLike);
            // Each entry sits at the same x, and y grows by kEntryStep per index. For example, the
            // third entry (i = 2) must sit at kEntryTop + 2 * kEntryStep.
            for (int i = 0; i < menu->getEntryButtons().size(); ++i) {
                EXPECT_EQ(menu->getEntryButtons()[i]->getX(), MenuDialog::kEntryX);
                EXPECT_EQ(menu->getEntryButtons()[i]->getY(), MenuDialog::kEntryTop + MenuDialog::kEntryStep * i);
            }
            EXPECT_NE(menu->getCloseButton(), nullptr);
            EXPECT_FALSE(menu->getDoDarkenBackground()) << "the menu does not dim the screen";
            // Each menu is removed before the next case makes another under the same name.
            scene->removeDialog(menu.get());
        }
    }
}

// Each guarded entry must open its question, shown, with no flow call. No must remove the question
// and call nothing. A second click asks again, and Yes must make exactly the listed call and
// remove the question.
TEST_F(MenuDialogTest, InLevelEntriesActOnlyAfterYes) {
    QV::SmartPtr<MenuDialog> menu = levelMenu();
    ASSERT_NE(menu, nullptr);
    // Once opened, the menu stands at kOpenX.
    EXPECT_EQ(menu->getX(), MenuDialog::kOpenX);
    EXPECT_EQ(part<QV::Button>(*menu, "MENU_DAYS")->getText(), "Days");

    struct Case {
        const char* entry;
        const char* question;
        const char* call;
    };
    const Case cases[] = {{"MENU_DAYS", "GOTO_MAP", "returnToMenu main"},
                          {"MENU_TRYAGAIN", "RETRY_LEVEL", "retryShift main"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The recorded calls are cleared per case, so the final comparison sees only this entry's
        // call.
        flow.calls.clear();
        click(part<QV::Button>(*menu, c.entry));
        // The question dialog is looked up under its question id, e.g. "GOTO_MAP" for MENU_DAYS.
        QV::SmartPtr<YesNoDialog> question(dynamic_cast<YesNoDialog*>(scene->findDialog(c.question).get()));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getDialogState(), QV::Dialog::kShown);
        EXPECT_TRUE(flow.calls.empty()) << "nothing before the answer";

        // No: nothing happens and the menu stays.
        question->getNoButton()->callOnClick();
        EXPECT_EQ(scene->findDialog(c.question), nullptr);
        EXPECT_TRUE(flow.calls.empty());

        // Asked again, because No took the first question away.
        click(part<QV::Button>(*menu, c.entry));
        question = QV::SmartPtr<YesNoDialog>(dynamic_cast<YesNoDialog*>(scene->findDialog(c.question).get()));
        ASSERT_NE(question, nullptr);
        question->getYesButton()->callOnClick();
        // flow.text() renders the recorded calls; Yes on MENU_DAYS must give exactly "returnToMenu
        // main".
        EXPECT_EQ(flow.text(), c.call);
        EXPECT_EQ(scene->findDialog(c.question), nullptr) << "the answered question leaves";
    }
}

// Exit and Like act on the click with no question. The two calls are recorded in click order and
// rendered joined by ", ".
TEST_F(MenuDialogTest, ImmediateEntriesAndWithoutAFlow) {
    QV::SmartPtr<MenuDialog> menu = levelMenu();
    ASSERT_NE(menu, nullptr);
    click(part<QV::Button>(*menu, "MENU_EXIT"));
    click(part<QV::Button>(*menu, "MENU_LIKE"));
    EXPECT_EQ(flow.text(), "showQuitMessage, openURL facebookLikeURL");

    // Without an installed flow the request is logged and nothing else happens.
    setGameFlow(nullptr);
    // With no flow installed, the click adds nothing to the calls recorded before, so the count
    // stays at the two from Exit and Like.
    click(part<QV::Button>(*menu, "MENU_EXIT"));
    EXPECT_EQ(flow.calls.size(), 2u);
    EXPECT_EQ(scene->findDialog("main_menu"), menu) << "the menu stays open";

    // Scene entries switch and close the menu; an unknown command does nothing.
    menu->handleCommand("NO_SUCH_ENTRY", nullptr);
    // An unknown command leaves the pending scene empty.
    EXPECT_EQ(pendingScene(), "");
    // The command is sent straight to the menu with a null source node, as a button click would
    // send it.
    menu->handleCommand("MENU_MAIN", nullptr);
    EXPECT_EQ(pendingScene(), "start");
    EXPECT_EQ(scene->findDialog("main_menu"), nullptr);
}

// Key releases, a repeated Escape and the close button all reach the menu. The Lua onClose hook
// must still run exactly once, and the menu must leave the scene.
TEST_F(MenuDialogTest, ClosesOnceWhateverAsks) {
    int closes = 0;
    QV::SmartPtr<MenuDialog> menu = levelMenu();
    ASSERT_NE(menu, nullptr);
    // The menu's Lua table becomes the global "menu", so the script can attach onClose to it.
    app->getLuaState()->getGlobals().setNamedField("menu", menu->getLuaTable());
    app->lua("closes = 0; menu.onClose = function() closes = closes + 1 end");

    // Any key release is taken; only Escape closes.
    EXPECT_TRUE(menu->onKeyUp(keyRelease(QV::kKeySpace)));
    EXPECT_EQ(scene->findDialog("main_menu"), menu);
    EXPECT_TRUE(menu->onKeyUp(keyRelease(QV::kKeyEscape)));
    // A second Escape after the menu has closed is still reported as handled, but it must not
    // bring a second onClose.
    EXPECT_TRUE(menu->onKeyUp(keyRelease(QV::kKeyEscape)));
    click(menu->getCloseButton());
    // The count is read back from Lua; the local starts at 0 only as a placeholder.
    closes = static_cast<int>(app->lua("return closes").toNumber());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(scene->findDialog("main_menu"), nullptr);
    EXPECT_FALSE(menu->getPlayShowHideSound()) << "a leaving menu plays no hide sound";
}

// A description that lists a Button named "menu_close" supplies the close button. Its x of 7
// proves the menu took that button rather than making one, and clicking it closes the menu.
TEST_F(MenuDialogTest, TheCloseButtonComesFromTheDescriptionWhenItHasOne) {
    app->lua(
        "dialogs.main_menu.components = { { class = 'Button', name = 'menu_close', x = 7, width = 40, height = 40 } }");
    QV::SmartPtr<MenuDialog> menu = levelMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getCloseButton(), nullptr);
    EXPECT_EQ(menu->getCloseButton()->getX(), 7.0f);
    click(menu->getCloseButton());
    EXPECT_EQ(scene->findDialog("main_menu"), nullptr);
}

}  // namespace

// The entries' look ("setups.btn") may give a label: its font and colours stay, only the text is
// the entry's; without one the entry gets a label of its own.
TEST_F(MenuDialogTest, AnEntryKeepsTheLabelItsLookGives) {
    // Two passes: setups.btn with a label of textSize 33, and setups.btn with no label. The first
    // entry's caption must read "Days" either way. Its size is 33 from the look, or 10 for the
    // entry's own label.
    for (bool lookLabel : {true, false}) {
        SCOPED_TRACE(lookLabel ? "the look has a label" : "no label in the look");
        app->lua(lookLabel ? "setups = { btn = { width = 80, height = 30, label = { textSize = 33 } } }"
                           : "setups = { btn = { width = 80, height = 30 } }");
        QV::SmartPtr<MenuDialog> menu(dynamic_cast<MenuDialog*>(scene->createDialogByName("main_menu")));
        ASSERT_NE(menu, nullptr);
        menu->levelEntries();
        ASSERT_FALSE(menu->getEntryButtons().empty());
        // Only a reference to the button's label pointer is taken, which holds while menu keeps
        // the dialog alive in this pass.
        const QV::SmartPtr<QV::Label>& caption = menu->getEntryButtons()[0]->getLabel();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->getText().str(), "Days");
        EXPECT_EQ(caption->getTextSize(), lookLabel ? 33.0f : 10.0f);
        // Removed so the next pass makes its own "main_menu" with the new look.
        scene->removeDialog(menu.get());
    }
}
