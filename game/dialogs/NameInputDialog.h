#pragma once
#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/dialogs/KavDialog.h"

namespace QV {
class Button;
class GameNode;
class InputLabel;
class LuaState;
class LuaVar;
}  // namespace QV

// The box that asks for the name of a new profile: a text field "input_name", an OK button
// "BUTTON_OK" (enabled while the field is not empty) and, while the store holds a profile, a
// cancel button "BUTTON_CANCEL" (without one it leaves the dialog, which then cannot be
// dismissed without a name). OK or Return takes the trimmed name: a profile of that name becomes
// current, else a new KavPlayer of that name is put first in the store, made current and reset to
// the start of the game, and the volumes playing become the saved settings. Optional switches
// "D0", "D1", "D2" (each worked by its caption "LABEL_" + name too) pick the difficulty, D1 when
// shown. The store is saved, "player_select" closes, "start_dialog" gets "change_player", the
// dialog leaves its scene and the current scene gets the command "new_player". While shown it
// plays the default volumes (Lua "defaultSoundVolume" and "defaultMusicVolume"); cancelling
// restores the earlier ones.
// Registered as "NameInputDialog" (base "KavDialog"). Owned like every node. Main thread only.
class NameInputDialog : public KavDialog {
public:
    NameInputDialog();
    ~NameInputDialog() override;

    // ---- GameNode: keeps the name field focused while the dialog exists.
    void tick(int32_t elapsedMs) override;
    // ---- KavDialog: default volumes, the field focused, difficulty 1 checked.
    void onShown() override;
    // ---- LuaObject: the game dialog's keys, then wires the field and the buttons (a missing
    // field or OK button is logged; the dialog then accepts nothing).
    void setup(const QV::LuaVar& desc) override;

    // The field's "textChanged": OK is enabled exactly when the text is not empty.
    void updateOkButton();
    // Accepts the name (see above). A name that is empty once trimmed changes nothing.
    void finish();
    // Restores the volumes and leaves the scene; no profile changes.
    void cancel();

    QV::InputLabel* getNameInput() const { return nameInput.get(); }
    QV::Button* getOkButton() const { return okButton.get(); }

    // The Lua class "NameInputDialog" (base "KavDialog", registered first when missing), in
    // NameInputDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // A native function running the action; it holds the dialog weakly.
    QV::LuaVar handlerFor(QV::LuaState* state, void (NameInputDialog::*action)());
    // Stores such a handler into a Lua field of a node's table, or as its click handler.
    void bindHandler(QV::GameNode* node, const char* field, void (NameInputDialog::*action)());
    void bindClick(QV::GameNode* node, void (NameInputDialog::*action)());
    // Makes the named profile current, creating it when the store has none of that name; false
    // (logged) without a store.
    bool selectOrCreate(const QV::utf8string& name);

    QV::SmartPtr<QV::InputLabel> nameInput;
    QV::SmartPtr<QV::Button> okButton;
    float savedSoundVolume = 1.0f;
    float savedMusicVolume = 1.0f;
};
