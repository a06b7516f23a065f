#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "game/dialogs/KavDialog.h"

namespace QV {
class Label;
class LuaState;
class ScrollPanel;
}  // namespace QV

// The credits: a roll of heads ("CREDITS" + group) and names ("CREDITS" + group + "_" + name),
// groups and names 0 to 49, whichever texts exist, laid out into the content of the scroll panel
// "credits_roll" when the description has one; the roll scrolls 2 % of its range per second
// after "startDelay" ms and, at its end (at once without a panel), finishes after "endDelay" ms
// (never with 0). "button_close" finishes it at any time while visible. In final mode (after the
// story's last shift) the close button shows only from the second showing in a run, and the
// finish sends the command "finalAnimEnd" to the current scene before the credits leave; in
// normal mode the credits only leave. Description keys: "headFont", "nameFont",
// "preNameSpacing", "nameSpacing", "postNameSpacing", "postHeadSpacing" (spacings truncated),
// "startDelay", "endDelay". Registered as "CreditsDialog" (base "KavDialog"). Owned like every
// node. Main thread only.
class CreditsDialog : public KavDialog {
public:
    static constexpr int kMaxGroups = 50;
    static constexpr int kMaxNames = 50;
    // Share of the roll's range scrolled per millisecond.
    static constexpr float kScrollPerMs = 0.02f / 1000.0f;

    CreditsDialog();
    ~CreditsDialog() override;

    // ---- Dialog: lays the roll out, shows or hides the close button.
    void onShown() override;
    // ---- GameNode: the start delay, the scroll, the end delay, then finish.
    void tick(int32_t elapsedMs) override;

    // The end of the roll (once): in final mode "finalAnimEnd" to the current scene; then the
    // credits close and leave.
    void finish();

    bool isFinal() const { return finalMode; }
    void setIsFinal(bool value) { finalMode = value; }
    void makeFinaleCreditsDialog() { finalMode = true; }
    const QV::QVVector<QV::SmartPtr<QV::Label>>& getCreditLabels() const { return creditLabels; }
    bool isFinished() const { return finished; }

    // The Lua class "CreditsDialog" (base "KavDialog", registered first when missing) with the
    // methods "makeFinaleCreditsDialog" and "setIsFinal", in CreditsDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    void layoutRoll();
    QV::SmartPtr<QV::Label> addRollLabel(const QV::utf8string& textId, const QV::utf8string& fontName, float y);

    QV::SmartPtr<QV::ScrollPanel> rollPanel;
    QV::QVVector<QV::SmartPtr<QV::Label>> creditLabels;
    int32_t startDelay = 0;
    int32_t endDelay = 0;
    bool finalMode = false;
    bool shown = false;
    bool finished = false;
};
