/*
 * Builds the day browser shown between shifts. Each showing binds the settings and like buttons,
 * and the first showing with a profile creates one button per day reached in episode 1, laid out
 * left to right. A day button's click goes through startLevel, which checks the profile's unlocks
 * before it selects the level and switches to the scene "game". Settings and Escape both go
 * through openMainMenu, which finds or makes the scene's "main_menu" and opens it. Every click
 * handler holds the dialog weakly.
 */
#include "game/dialogs/DialogDayBrowser.h"

#include <algorithm>
#include <string>

#include "engine/core/Keys.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/window/InputMessages.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/GameFlow.h"
#include "game/dialogs/MenuDialog.h"
#include "game/progress/KavPlayer.h"

DialogDayBrowser::DialogDayBrowser() { setLuaClass("DialogDayBrowser"); }

DialogDayBrowser::~DialogDayBrowser() { dayButtons.clear(); }

void DialogDayBrowser::onShown() {
    KavDialog::onShown();
    QV::WeakPtr<DialogDayBrowser> weakSelf(this);
    if (QV::Button* settings = dialogs::findPart<QV::Button>(*this, "button_settings")) {
        dialogs::setClickAction(settings, [weakSelf]() {
            QV::SmartPtr<DialogDayBrowser> self = weakSelf.lock();
            if (self) self->openMainMenu();
        });
    }
    if (QV::Button* like = dialogs::findPart<QV::Button>(*this, "button_like")) {
        dialogs::setClickAction(like, []() {
            if (iGameFlow* flow = dialogs::gameFlowFor("openURLFromSetting"))
                flow->openURLFromSetting("facebookLikeURL");
        });
    }
    // The buttons are built once, so days unlocked later do not appear on this dialog. An empty
    // list, for example with no profile or no days, is retried on the next showing.
    if (!dayButtons.empty()) return;
    KavPlayer* player = KavPlayer::current();
    if (!player) {
        QV::log("DialogDayBrowser: no current profile; no days to show\n");
        return;
    }
    // A negative maxShift gives no buttons, and an overlarge one gives at most kShiftCount.
    const int days = std::clamp(player->maxShift(kEpisode), 0, Player::kShiftCount);
    QV::GameNode* row = findChild("buttons", true);
    float x = 0.0f;
    for (int day = 1; day <= days; ++day) {
        QV::SmartPtr<QV::Button> button = createDayButton(day);
        if (row) {
            row->addChildShared(QV::SmartPtr<QV::GameNode>(button.get()));
        } else {
            addComponent(QV::SmartPtr<QV::GameNode>(button.get()), false);
        }
        button->setX(x);
        // Each button starts where the last one ended plus 20; with 200-wide buttons, x goes 0,
        // 220, 440.
        x += button->getWidth() + kDayButtonGap;
        dayButtons.push_back(button);
    }
}

// Falls back to 200 by 100 when the description gives no positive size, and adds a label when the
// button has none before the caption is set.
QV::SmartPtr<QV::Button> DialogDayBrowser::createDayButton(int day) {
    QV::SmartPtr<QV::Button> button(new QV::Button(0.0f, 0.0f));
    QV::LuaVar look = getLuaTable().getField("dayButton");
    if (look.isTable()) button->setup(look);
    if (button->getWidth() <= 0.0f || button->getHeight() <= 0.0f) button->setSize(200.0f, 100.0f);
    button->setName("day_button" + QV::utf8string(std::to_string(day)));
    if (!button->getLabel()) button->setLabel(QV::SmartPtr<QV::Label>(new QV::Label()));
    // With the text "Day %d" and day 3, the caption becomes "Day 3".
    button->setCaption(dialogs::withNumber(dialogs::textOf("DAY"), day));
    QV::WeakPtr<DialogDayBrowser> weakSelf(this);
    dialogs::setClickAction(button.get(), [weakSelf, day]() {
        QV::SmartPtr<DialogDayBrowser> self = weakSelf.lock();
        if (self) self->startLevel(kEpisode, day);
    });
    return button;
}

// A shift is open when its episode is below the unlocked episode, or the same episode with a shift
// no later than the unlocked shift. With unlocks at (1, 4), days 1 to 4 of episode 1 are open;
// shifts below 1 are refused.
void DialogDayBrowser::startLevel(int episode, int shift) {
    KavPlayer* player = KavPlayer::current();
    if (!player) return;
    const bool open =
        episode < player->unlockedEpisode || (episode == player->unlockedEpisode && shift <= player->unlockedShift);
    if (!open || shift < 1) {
        QV::log("DialogDayBrowser: day " + QV::utf8string(std::to_string(shift)) + " is not unlocked\n");
        return;
    }
    player->selectLevel(episode, shift, 1);
    dialogs::goToScene("game", "");
}

void DialogDayBrowser::openMainMenu() {
    QV::Scene* scene = dialogs::currentScene();
    if (!scene) return;
    QV::SmartPtr<QV::Dialog> made = dialogs::findOrCreateDialog(*scene, "main_menu");
    MenuDialog* menu = dynamic_cast<MenuDialog*>(made.get());
    // Whatever was found or made is removed from the scene again when it is not a MenuDialog.
    if (!menu) {
        QV::log("DialogDayBrowser: the dialog \"main_menu\" is missing or not a MenuDialog\n");
        if (made) scene->removeDialog(made.get());
        return;
    }
    // Entries are filled only once, so reopening the menu keeps the buttons it already has.
    if (menu->getEntryButtons().empty()) menu->browserEntries();
    scene->openDialog(made);
}

bool DialogDayBrowser::onKeyUp(const QV::KeyboardMessageData& message) {
    // Every other key returns false and is not taken.
    if (message.key != QV::kKeyEscape) return false;
    openMainMenu();
    return true;
}
