#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "game/dialogs/KavDialog.h"

namespace QV {
class Button;
class KeyboardMessageData;
class LuaState;
}  // namespace QV

// The screen between shifts ("dialog_day_browser"): one button per open day of episode 1, up to
// the current profile's "getMaxShift"; a day's button selects (1, day, 1) on the profile and goes
// to the scene "game". "button_settings" and Escape open the side menu "main_menu" with the day
// browser's entries; "button_like" opens the page of "facebookLikeURL". The day buttons, named
// "day_button" + day, go into the child "buttons" when there is one, else into the dialog; each
// is made from the dialog's Lua field "dayButton" (a Button description) when it is a table,
// with the text "DAY" (its "%d" replaced by the day) as caption. Registered as
// "DialogDayBrowser" (base "KavDialog"). Owned like every node. Main thread only.
class DialogDayBrowser : public KavDialog {
public:
    static constexpr int kEpisode = 1;
    static constexpr float kDayButtonGap = 20.0f;

    DialogDayBrowser();
    ~DialogDayBrowser() override;

    // ---- Dialog: builds the day buttons (once) and binds the settings and like buttons.
    void onShown() override;
    // ---- iInputListener: a released Escape opens the side menu and is taken; other keys are not.
    bool onKeyUp(const QV::KeyboardMessageData& message) override;

    // Nothing for a day beyond the profile's unlocks; else the selection, then the scene "game".
    void startLevel(int episode, int shift);
    // The current scene's "main_menu" (made and filled with the browser's entries when it has
    // none yet), opened.
    void openMainMenu();

    const QV::QVVector<QV::SmartPtr<QV::Button>>& getDayButtons() const { return dayButtons; }

    // The Lua class "DialogDayBrowser" (base "KavDialog", registered first when missing), in
    // DialogDayBrowserLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::SmartPtr<QV::Button> createDayButton(int day);

    QV::QVVector<QV::SmartPtr<QV::Button>> dayButtons;
};
