#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/SmartPtr.h"
#include "game/dialogs/KavDialog.h"

class EndLevelInfo;

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// The end-of-shift dialog ("levelDone"): the result of a finished shift (the score, its stars,
// a tip) with a replay or retry button and, after a won shift, a continue button. The owner may
// hand it the result before opening it; otherwise it takes the current profile's last result
// when shown, and closes at once without one. Retry restarts the shift through the installed
// game flow; continue closes the dialog ("closeOnContinue") or goes to the "menu" scene. The
// result is shown final at once: no slide, count-up or jingle. Children of its description,
// each optional: under "score_window" the label "score", the sprites "1star".."3star" (frame 0
// earned, 1 empty), the label "text_tip", the sprite "event_icon" and the buttons
// "button_replay_retry" and "button_continue". Registered as "LevelDoneDialog" (base
// "KavDialog"). Owned like every node. Main thread only.
class LevelDoneDialog : public KavDialog {
public:
    static constexpr int kFailTipCount = 12;
    // The gap between the two buttons of a won shift.
    static constexpr float kButtonGap = 20.0f;

    LevelDoneDialog();
    ~LevelDoneDialog() override;

    // ---- LuaObject: the game dialog's keys, then the boolean "closeOnContinue".
    void setup(const QV::LuaVar& desc) override;
    // ---- Dialog: fills the children from the result; without one, closes and leaves.
    void onShown() override;

    // true: retry or replay; false: continue. Input off, then the action.
    void onButtonClicked(bool replay);
    // The shift of the result again, through the game flow.
    void restartShift();
    // The "menu" scene through "defaultTransition".
    void returnToMenu();

    // The share of the score bar the result fills: four equal quarters from 0 to each star
    // threshold and on to the bar top (the larger of score and maximumScore). A quarter with no
    // width counts as filled.
    static float barTarget(const EndLevelInfo& info);

    // Set by the owner between creation and showing; shared with the profile.
    boost::shared_ptr<EndLevelInfo> endLevelInfo;
    // "closeOnContinue": continue only closes the dialog.
    bool closeOnContinue = false;

    void setCloseOnContinue(bool value) { closeOnContinue = value; }

    // The Lua class "LevelDoneDialog" (base "KavDialog", registered first when missing) with the
    // write-only property "closeOnContinue", in LevelDoneDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // Close, then leave the scene.
    void leave();
    void fillResult(const EndLevelInfo& info);
};
