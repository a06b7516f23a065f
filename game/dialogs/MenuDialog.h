#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/dialogs/KavDialog.h"

namespace QV {
class Button;
class KeyboardMessageData;
class LuaState;
class Scene;
}  // namespace QV

// The side menu ("main_menu"): a column of entry buttons and a close button "menu_close" over
// the current screen. The opener calls one list operation right after creating it (the day
// browser's, the running shift's or the start screen's), then opens it. Entries send their text
// id as a command to handleCommand: some act at once (scenes, the quit question, a web page,
// the credits), the in-level ones after a yes/no question, through the installed game flow.
// The menu stands at its place at once and closes without animation. Registered as
// "MenuDialog" (base "KavDialog"). Owned like every node. Main thread only.
class MenuDialog : public KavDialog {
public:
    // The x the menu stands at while open, and where the entries stand inside it.
    static constexpr float kOpenX = -950.0f;
    static constexpr float kEntryX = 1250.0f;
    static constexpr float kEntryTop = 250.0f;
    static constexpr float kEntryStep = 150.0f;
    // The state of a menu on its way out, between shown and closed.
    static constexpr int32_t kLeaving = 3;

    MenuDialog();
    ~MenuDialog() override;

    // Each builds the frame, then its entries, and places them. The like entry is added only
    // while the Lua global "doFacebook" is not false.
    void browserEntries();
    void levelEntries();
    void startEntries();
    // The close button "menu_close": the description's when it has one, else a new one.
    void buildFrame();
    // One entry button named after the text id, with that text as caption.
    void addEntry(const QV::utf8string& textId, bool likeStyle);
    // Entry i stands at (kEntryX, kEntryTop + kEntryStep * i).
    void placeEntries();
    // Leaves the scene (close, then removal) once; a menu already leaving ignores it.
    void closeMenu();

    // ---- GameNode: the commands of the table below; anything else does nothing.
    void handleCommand(const QV::utf8string& command, QV::GameNode* sender) override;
    // ---- Dialog: the game dialog's show, then the menu at kOpenX.
    void onShown() override;
    // ---- iInputListener: Escape closes the menu; every key release is taken.
    bool onKeyUp(const QV::KeyboardMessageData& message) override;

    const QV::QVVector<QV::SmartPtr<QV::Button>>& getEntryButtons() const { return entryButtons; }
    QV::Button* getCloseButton() const { return closeButton.get(); }

    // The Lua class "MenuDialog" (base "KavDialog", registered first when missing), in
    // MenuDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // A yes/no question on the current scene whose yes runs action (held weakly by the menu).
    void askThen(const QV::utf8string& textId, void (*action)(QV::Scene* scene));

    QV::QVVector<QV::SmartPtr<QV::Button>> entryButtons;
    QV::SmartPtr<QV::Button> closeButton;
};
