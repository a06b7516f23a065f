#pragma once
#include "engine/ui/Dialog.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// The base of every game dialog: the engine dialog with the flags the game's dialogs share. It
// dims what lies behind it when shown and, asked to go away animated, leaves its scene; the show
// and hide animations and the dialog sounds are not there yet, so both happen at once.
// Registered as "KavDialog" (base "Dialog"). Owned like every node; built with the application's
// scene manager (borrowed; null without one). Main thread only.
class KavDialog : public QV::Dialog {
public:
    // The design screen, the size a description that gives none keeps.
    static constexpr float kDesignWidth = 2048.0f;
    static constexpr float kDesignHeight = 1536.0f;

    KavDialog();
    ~KavDialog() override;

    // ---- Dialog
    // Dims the screen behind it (black at half alpha) when doDarkenBackground is set.
    void onShown() override;

    // ---- LuaObject: the dialog's keys, then the booleans "playShowHideSound",
    // "doDarkenBackground", "doHideAnimation" and "closeOnClickOutside" (other types ignored).
    void setup(const QV::LuaVar& desc) override;

    // ---- KavDialog, in the order derived classes override them
    // Leaves the scene: hidden, marked obsolete, off the scene's list.
    virtual void hideAnimated();

    bool getPlayShowHideSound() const { return playShowHideSound; }
    void setPlayShowHideSound(bool value) { playShowHideSound = value; }
    bool getDoDarkenBackground() const { return doDarkenBackground; }
    void setDoDarkenBackground(bool value) { doDarkenBackground = value; }
    bool getDoHideAnimation() const { return doHideAnimation; }
    void setDoHideAnimation(bool value) { doHideAnimation = value; }
    bool getDoShowAnimation() const { return doShowAnimation; }
    void setDoShowAnimation(bool value) { doShowAnimation = value; }
    bool getCloseOnClickOutside() const { return closeOnClickOutside; }
    void setCloseOnClickOutside(bool value) { closeOnClickOutside = value; }

    // The Lua class "KavDialog" (base "Dialog", registered first when missing) with the
    // properties "doDarkenBackground", "playShowHideSound", "closeOnClickOutside" (read and
    // write) and "doHideAnimation" (write only), in KavDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    bool playShowHideSound = true;
    bool doDarkenBackground = true;
    bool doHideAnimation = true;
    bool doShowAnimation = true;
    bool closeOnClickOutside = false;
};
