#pragma once
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaTableRef.h"
#include "game/dialogs/KavDialog.h"

namespace QV {
class Button;
class Label;
class LuaState;
class LuaVar;
class Scene;
}  // namespace QV

// The box for a question with a yes and a no button, or for a message with one OK button. Its
// description holds a label "MESSAGE", a label "HEADER", buttons "BUTTON_YES" and "BUTTON_NO" and
// a sprite "background", anywhere below it (optionally a button "BUTTON_CLOSE"); its height there
// is its height with an empty message, and the buttons sit for that height. Both buttons (and the
// close button) make the dialog leave its scene unless an owner connects its own action.
// Registered as "YesNoDialog" (base "KavDialog"). Owned like every node. Main thread only.
class YesNoDialog : public KavDialog {
public:
    // The image of the single button of a message box.
    static constexpr const char* kMessageButtonImage = "button_ok:default";

    YesNoDialog();
    ~YesNoDialog() override;

    // A question from the description descName on the scene, named nodeName, with the texts of
    // textId and headerId (textId + "_HEADER" when empty), laid out but not shown; an open dialog
    // of that name is removed first. Null when there is no scene, or, with a log line, when the
    // description makes no YesNoDialog or lacks a part.
    static QV::SmartPtr<YesNoDialog> open(const QV::utf8string& nodeName, const QV::utf8string& textId,
                                          const QV::utf8string& headerId, const QV::utf8string& descName,
                                          QV::Scene* scene);
    // open, then switchToMessage.
    static QV::SmartPtr<YesNoDialog> openMessage(const QV::utf8string& nodeName, const QV::utf8string& textId,
                                                 const QV::utf8string& headerId, const QV::utf8string& descName,
                                                 QV::Scene* scene);

    // ---- LuaObject: the game dialog's keys, then "text" (a text id) with "header" laid out,
    // "type" = "message", and "yes" / "no" (callables, or strings evaluated as Lua expressions).
    void setup(const QV::LuaVar& desc) override;

    // Finds the parts, gives the buttons their default handler, sets the texts and grows the
    // dialog, its background and the buttons' places by the message's height. False, with a
    // log line, when a part is missing (then nothing changes).
    bool layoutTexts(const QV::utf8string& message, const QV::utf8string& header);
    // The no button hidden and disabled; the yes button centred with the message image.
    void switchToMessage();

    // The buttons' "onClick" fields; unbound references before layoutTexts found the buttons.
    QV::LuaTableRef yesButtonClickHandler() const;
    QV::LuaTableRef noButtonClickHandler() const;
    // Stores the value as the button's "onClick"; ignored without the button.
    void setYesHandler(const QV::LuaVar& handler);
    void setNoHandler(const QV::LuaVar& handler);

    QV::Label* getHeaderLabel() const { return headerLabel.get(); }
    QV::Label* getMessageLabel() const { return messageLabel.get(); }
    QV::Button* getYesButton() const { return yesButton.get(); }
    QV::Button* getNoButton() const { return noButton.get(); }

    // The Lua class "YesNoDialog" (base "KavDialog", registered first when missing) with the
    // properties "yes" and "no", in YesNoDialogLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // The handler that makes this dialog leave its scene, into the button's "onClick".
    void bindHideHandler(QV::Button* button);

    QV::SmartPtr<QV::Label> headerLabel;
    QV::SmartPtr<QV::Label> messageLabel;
    QV::SmartPtr<QV::Button> yesButton;
    QV::SmartPtr<QV::Button> noButton;
};

// A question from the description "yes_no" named after its text id; see YesNoDialog::open.
QV::SmartPtr<YesNoDialog> showYesNoQuestion(const QV::utf8string& textId, const QV::utf8string& headerId,
                                            QV::Scene* scene);
// The scene removes its dialog of that name (hidden, obsolete, off its list); nothing when there
// is none or no scene.
void removeDialogByName(QV::Scene* scene, const QV::utf8string& name);
