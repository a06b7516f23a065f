/*
 * Creates, lays out and wires the yes/no box. open replaces any dialog with the same node name,
 * creates one from a description, checks its class, names it and lays out the texts; any failure
 * removes what was made and returns null. layoutTexts needs five parts, binds each button to hide
 * the box, sets the texts and grows the box by the message's height. switchToMessage turns it into
 * a one-button message. setup lets a description do the same through "text", "header", "type",
 * "yes" and "no".
 */
#include "game/dialogs/YesNoDialog.h"

#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/core/Point.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "game/dialogs/GameDialogSupport.h"

namespace {

// A "yes" or "no" description value as a handler: a string is evaluated as an expression.
QV::LuaVar handlerValue(const QV::LuaVar& desc, const char* key) {
    // Example: yes = "onConfirm" runs "return onConfirm" and yields that global's value; setup
    // ignores a result that is not callable.
    QV::LuaVar value = desc.getField(key);
    if (value.isString()) {
        QV::LuaState* state = desc.getState();
        if (!state) return {};
        value = state->runString("return " + value.toString(), false);
    }
    return value;
}

}  // namespace

YesNoDialog::YesNoDialog() { setLuaClass("YesNoDialog"); }

YesNoDialog::~YesNoDialog() {
    noButton = nullptr;
    yesButton = nullptr;
    messageLabel = nullptr;
    headerLabel = nullptr;
}

QV::SmartPtr<YesNoDialog> YesNoDialog::open(const QV::utf8string& nodeName, const QV::utf8string& textId,
                                            const QV::utf8string& headerId, const QV::utf8string& descName,
                                            QV::Scene* scene) {
    // Example: textId "RETRY_LEVEL" with an empty headerId gives the header id
    // "RETRY_LEVEL_HEADER".
    const QV::utf8string header = headerId.empty() ? textId + "_HEADER" : headerId;
    if (!scene) return nullptr;
    // Asking again replaces the earlier box at once, without a fade.
    removeDialogByName(scene, nodeName);
    QV::SmartPtr<QV::Dialog> made(scene->createDialogByName(descName));
    if (!made) {
        QV::log("YesNoDialog: the dialog description \"" + descName + "\" makes no dialog\n");
        return nullptr;
    }
    // A dialog of another class is removed again, so no stray dialog stays on the scene.
    QV::SmartPtr<YesNoDialog> dialog(dynamic_cast<YesNoDialog*>(made.get()));
    if (!dialog) {
        QV::log("YesNoDialog: the dialog description \"" + descName + "\" is not of class \"YesNoDialog\"\n");
        scene->removeDialog(made.get());
        return nullptr;
    }
    // Naming comes before layout, so the layout log shows the node name and a later removal by
    // name finds the box.
    dialog->setName(nodeName);
    if (!dialog->layoutTexts(dialogs::textOf(textId), dialogs::textOf(header))) {
        scene->removeDialog(dialog.get());
        return nullptr;
    }
    return dialog;
}

QV::SmartPtr<YesNoDialog> YesNoDialog::openMessage(const QV::utf8string& nodeName, const QV::utf8string& textId,
                                                   const QV::utf8string& headerId, const QV::utf8string& descName,
                                                   QV::Scene* scene) {
    QV::SmartPtr<YesNoDialog> dialog = open(nodeName, textId, headerId, descName, scene);
    // The message form is applied only when open succeeded.
    if (dialog) dialog->switchToMessage();
    return dialog;
}

void YesNoDialog::setup(const QV::LuaVar& desc) {
    KavDialog::setup(desc);
    // A description that is not a table gets only the base setup.
    if (!desc.isTable()) return;
    QV::LuaVar text = desc.getField("text");
    // Texts are laid out only when "text" is a string; without a string "header" the header text
    // is empty.
    if (text.isString()) {
        QV::LuaVar header = desc.getField("header");
        layoutTexts(dialogs::textOf(text.toString()),
                    header.isString() ? dialogs::textOf(header.toString()) : QV::utf8string());
    }
    QV::LuaVar type = desc.getField("type");
    // This must follow the layout above, since switchToMessage needs the buttons it finds.
    if (type.isString() && type.toString() == "message") switchToMessage();
    QV::LuaVar yes = handlerValue(desc, "yes");
    if (yes.isCallable()) setYesHandler(yes);
    QV::LuaVar no = handlerValue(desc, "no");
    if (no.isCallable()) setNoHandler(no);
}

bool YesNoDialog::layoutTexts(const QV::utf8string& message, const QV::utf8string& header) {
    QV::Label* messagePart = dialogs::findPart<QV::Label>(*this, "MESSAGE");
    QV::Label* headerPart = dialogs::findPart<QV::Label>(*this, "HEADER");
    QV::Button* yesPart = dialogs::findPart<QV::Button>(*this, "BUTTON_YES");
    QV::Button* noPart = dialogs::findPart<QV::Button>(*this, "BUTTON_NO");
    QV::Sprite* background = dialogs::findPart<QV::Sprite>(*this, "background");
    // All five parts are required; when any is missing nothing is stored or bound and the caller
    // removes the box.
    if (!messagePart || !headerPart || !yesPart || !noPart || !background) {
        QV::log("YesNoDialog \"" + getName() +
                "\": the description lacks one of MESSAGE, HEADER (labels), BUTTON_YES, BUTTON_NO (buttons) or "
                "background (a sprite)\n");
        return false;
    }
    messageLabel = messagePart;
    headerLabel = headerPart;
    yesButton = yesPart;
    noButton = noPart;
    bindHideHandler(yesPart);
    bindHideHandler(noPart);
    if (QV::Button* close = dialogs::findPart<QV::Button>(*this, "BUTTON_CLOSE")) bindHideHandler(close);
    headerPart->setText(header);
    messagePart->setText(message);
    // Example: a message 120 high moves both buttons down 120 and adds 120 to the box height, and
    // the background is stretched to the new height.
    const float grow = messagePart->getScaledSize().y;
    yesPart->setY(yesPart->getY() + grow);
    noPart->setY(noPart->getY() + grow);
    setHeight(getHeight() + grow);
    background->setHeight(getHeight());
    return true;
}

void YesNoDialog::switchToMessage() {
    if (!yesButton || !noButton) {
        QV::log("YesNoDialog \"" + getName() + "\": a message needs the buttons of a laid-out dialog\n");
        return;
    }
    // The no button is both hidden and disabled, so it can no longer be clicked.
    noButton->setVisible(false);
    noButton->setEnabled(false);
    yesButton->setAnchorKind(1);
    // The yes button's x is set to half the box width, with anchor kind 1.
    yesButton->setX(getWidth() / 2.0f);
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // Without a resource manager or that image, the button keeps its own image and a log notes it.
    boost::shared_ptr<QV::Image> image = resources ? resources->getImage(kMessageButtonImage) : nullptr;
    if (image) {
        yesButton->setImage(image);
    } else {
        QV::log(QV::utf8string("YesNoDialog: no image \"") + kMessageButtonImage + "\"; the OK button keeps its own\n");
    }
}

QV::LuaTableRef YesNoDialog::yesButtonClickHandler() const {
    return yesButton ? yesButton->getClickHandler() : QV::LuaTableRef();
}

QV::LuaTableRef YesNoDialog::noButtonClickHandler() const {
    return noButton ? noButton->getClickHandler() : QV::LuaTableRef();
}

void YesNoDialog::setYesHandler(const QV::LuaVar& handler) {
    if (!yesButton) return;
    QV::LuaTableRef field = yesButton->getClickHandler();
    // Assigning through the reference writes the handler into the button's click handler field.
    field = handler;
}

void YesNoDialog::setNoHandler(const QV::LuaVar& handler) {
    if (!noButton) return;
    QV::LuaTableRef field = noButton->getClickHandler();
    field = handler;
}

void YesNoDialog::bindHideHandler(QV::Button* button) {
    // Weak: a button kept elsewhere must neither keep the dialog alive nor reach it once gone.
    QV::WeakPtr<YesNoDialog> weakSelf(this);
    dialogs::setClickAction(button, [weakSelf]() {
        QV::SmartPtr<YesNoDialog> self = weakSelf.lock();
        if (self) self->hideAnimated();
    });
}

QV::SmartPtr<YesNoDialog> showYesNoQuestion(const QV::utf8string& textId, const QV::utf8string& headerId,
                                            QV::Scene* scene) {
    // The text id doubles as the node name, so asking the same question again replaces the earlier
    // box; the box is built from the description "yes_no".
    return YesNoDialog::open(textId, textId, headerId, "yes_no", scene);
}

void removeDialogByName(QV::Scene* scene, const QV::utf8string& name) {
    if (!scene) return;
    QV::SmartPtr<QV::Dialog> dialog = scene->findDialog(name);
    // The dialog is removed at once, with no hide animation.
    if (dialog) scene->removeDialog(dialog.get());
}
