/*
 * Builds the side menu's close button and entry list, sends every button's click back to the menu,
 * and maps each button name to an action. A list operation runs addList: it builds the frame, adds
 * the entries in array order, then places them, so an entry's place follows its index after the
 * like entry is dropped. handleCommand either acts at once or calls askThen, which opens a yes/no
 * question whose yes runs a game-flow action on the scene current when asked. closeMenu runs only
 * once, guarded by the dialog state kLeaving.
 */
#include "game/dialogs/MenuDialog.h"

#include "engine/core/Keys.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/window/InputMessages.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/GameFlow.h"
#include "game/dialogs/YesNoDialog.h"

namespace {

// This is both the close button's node name and the command its click sends, which is why
// handleCommand compares against the same constant.
constexpr const char* kCloseName = "menu_close";
constexpr const char* kLikeEntry = "MENU_LIKE";

// The image of that resource name; empty (no log) when there is none.
boost::shared_ptr<QV::Image> imageOf(const char* name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // hasResource is checked first so missing art yields null without a log, and each caller falls
    // back to a fixed click area.
    if (!resources || !resources->hasResource(name)) return nullptr;
    return resources->getImage(name);
}

// The entries of each list; the like entry is dropped while the like button is off.
const char* const kBrowserEntries[] = {"MENU_MAIN", "MENU_CREDITS", kLikeEntry, "MENU_EXIT"};
const char* const kLevelEntries[] = {"MENU_DAYS", "MENU_TRYAGAIN", kLikeEntry, "MENU_EXIT"};
const char* const kStartEntries[] = {"MENU_CREDITS", kLikeEntry, "MENU_EXIT"};

// Example: kLevelEntries with the like entry off adds MENU_DAYS, MENU_TRYAGAIN and MENU_EXIT at
// indices 0, 1 and 2, so MENU_EXIT stands at y = 250 + 150 * 2 = 550.
template <size_t N>
void addList(MenuDialog& menu, const char* const (&entries)[N]) {
    menu.buildFrame();
    for (const char* entry : entries) {
        const bool like = QV::utf8string(entry) == kLikeEntry;
        if (like && !QV::isFacebookEnabled()) continue;
        menu.addEntry(entry, like);
    }
    menu.placeEntries();
}

// The button's clicks reach the menu's handleCommand with the button's name (the menu's Lua
// "handleCommand" first). Bound directly: a click hands its handler the button's "target", which
// is not the button unless a script made it so.
void routeToMenu(MenuDialog& menu, QV::Button* button) {
    // The handler holds both sides weakly, so it keeps neither alive, and a click arriving after
    // either is gone does nothing.
    QV::WeakPtr<MenuDialog> weakMenu(&menu);
    QV::WeakPtr<QV::Button> weakButton(button);
    dialogs::setClickAction(button, [weakMenu, weakButton]() {
        QV::SmartPtr<MenuDialog> self = weakMenu.lock();
        QV::SmartPtr<QV::Button> clicked = weakButton.lock();
        if (self && clicked) self->onRoutedClick(clicked.get());
    });
}

// Plain functions with the signature askThen expects; when gameFlowFor yields no flow, a confirmed
// yes does nothing.
void returnToMenu(QV::Scene* scene) {
    if (iGameFlow* flow = dialogs::gameFlowFor("returnToMenu")) flow->returnToMenu(scene);
}

void retryShift(QV::Scene* scene) {
    if (iGameFlow* flow = dialogs::gameFlowFor("retryShift")) flow->retryShift(scene);
}

}  // namespace

MenuDialog::MenuDialog() {
    setLuaClass("MenuDialog");
    // The menu lies over the screen without dimming it.
    setDoDarkenBackground(false);
}

MenuDialog::~MenuDialog() {
    closeButton = nullptr;
    entryButtons.clear();
}

void MenuDialog::browserEntries() { addList(*this, kBrowserEntries); }
void MenuDialog::levelEntries() { addList(*this, kLevelEntries); }
void MenuDialog::startEntries() { addList(*this, kStartEntries); }

void MenuDialog::buildFrame() {
    // An existing close button ends the call, so building the frame again never adds a second one.
    if (closeButton) return;
    QV::Button* described = dialogs::findPart<QV::Button>(*this, kCloseName);
    if (described) {
        closeButton = described;
        routeToMenu(*this, described);
        return;
    }
    // The fallback is placed at (1525, 80) with anchor kind 4, and is given a 100x100 click area
    // when its image is missing.
    closeButton = QV::SmartPtr<QV::Button>(new QV::Button(1525.0f, 80.0f));
    closeButton->setName(kCloseName);
    closeButton->setAnchorKind(4);
    if (boost::shared_ptr<QV::Image> image = imageOf("button_menu-close:menu")) {
        closeButton->setImage(image);
    } else {
        closeButton->setSize(100.0f, 100.0f);
    }
    addComponent(QV::SmartPtr<QV::GameNode>(closeButton.get()), false);
    routeToMenu(*this, closeButton.get());
}

void MenuDialog::addEntry(const QV::utf8string& textId, bool likeStyle) {
    QV::SmartPtr<QV::Button> button(new QV::Button(0.0f, 0.0f));
    button->setName(textId);
    if (QV::LuaState* lua = QV::getApplicationLuaState()) {
        // The shared look comes from the Lua global table "setups" under "btn"; when either is not
        // a table the button keeps its defaults. The look is applied before the menu image is set.
        QV::LuaVar setups = lua->getGlobals().getField("setups");
        QV::LuaVar look = setups.isTable() ? setups.getField("btn") : QV::LuaVar();
        if (look.isTable()) button->setup(look);
    }
    if (boost::shared_ptr<QV::Image> image = imageOf(likeStyle ? "fb_button:menu" : "button:menu")) {
        button->setImage(image);
    } else if (button->getWidth() <= 0.0f || button->getHeight() <= 0.0f) {
        // Without the art an entry still needs an area to be clicked.
        button->setSize(450.0f, 110.0f);
    }
    button->setAnchorKind(4);
    // The look's label keeps its font and colours; without one the entry gets a plain label.
    QV::SmartPtr<QV::Label> caption = button->getLabel();
    if (!caption) {
        caption = QV::SmartPtr<QV::Label>(new QV::Label());
        button->setLabel(caption);
    }
    // The caption is capped at 450, the width of the fallback entry.
    caption->setMaxWidth(450.0f);
    caption->setText(dialogs::textOf(textId));
    addComponent(QV::SmartPtr<QV::GameNode>(button.get()), false);
    routeToMenu(*this, button.get());
    // The order of entryButtons is the order of addition, and placeEntries derives each position
    // from it.
    entryButtons.push_back(button);
}

void MenuDialog::placeEntries() {
    for (int i = 0; i < entryButtons.size(); ++i) {
        // Example: the third entry (i = 2) is placed at (1250, 250 + 150 * 2) = (1250, 550).
        entryButtons[i]->setPosition(kEntryX, kEntryTop + kEntryStep * static_cast<float>(i));
    }
}

void MenuDialog::closeMenu() {
    // Any state at or past kLeaving (3) returns, so a second Escape or close click during the
    // leave does nothing.
    if (getDialogState() >= kLeaving) return;
    // The menu leaves silently.
    setPlayShowHideSound(false);
    setDialogState(kLeaving);
    // keep holds the menu alive through close(), which can drop the scene's reference, until
    // hideAnimated has been called.
    QV::SmartPtr<QV::GameNode> keep(this);
    close();
    hideAnimated();
}

void MenuDialog::askThen(const QV::utf8string& textId, void (*action)(QV::Scene* scene)) {
    // The scene is taken now and held weakly: the yes action runs on this scene only if it still
    // exists, even when the current scene has changed by then.
    QV::Scene* scene = dialogs::currentScene();
    QV::SmartPtr<YesNoDialog> question = showYesNoQuestion(textId, "", scene);
    // showYesNoQuestion returns null when there is no scene or the box cannot be built, so no
    // question opens.
    if (!question) return;
    QV::WeakPtr<QV::Scene> weakScene(scene);
    QV::WeakPtr<YesNoDialog> weakQuestion(question.get());
    dialogs::setClickAction(question->getYesButton(), [weakScene, weakQuestion, action]() {
        QV::SmartPtr<YesNoDialog> asked = weakQuestion.lock();
        if (asked) asked->hideAnimated();
        QV::SmartPtr<QV::Scene> target = weakScene.lock();
        if (target) action(target.get());
    });
    // The question opens only after its yes action has been bound.
    scene->openDialog(QV::SmartPtr<QV::Dialog>(question.get()));
}

void MenuDialog::handleCommand(const QV::utf8string& command, QV::GameNode* /*sender*/) {
    // Several commands close the menu or change scenes, either of which can drop the last other
    // reference to it.
    QV::SmartPtr<QV::GameNode> keep(this);
    if (command == kCloseName) {
        closeMenu();
    } else if (command == "MENU_DAYS") {
        askThen("GOTO_MAP", &returnToMenu);
    } else if (command == "MENU_TRYAGAIN") {
        askThen("RETRY_LEVEL", &retryShift);
    } else if (command == kLikeEntry) {
        if (iGameFlow* flow = dialogs::gameFlowFor("openURLFromSetting")) flow->openURLFromSetting("facebookLikeURL");
    } else if (command == "MENU_EXIT") {
        if (iGameFlow* flow = dialogs::gameFlowFor("showQuitMessage")) flow->showQuitMessage();
    } else if (command == "MENU_CREDITS") {
        QV::Scene* scene = dialogs::currentScene();
        if (!scene) return;
        QV::SmartPtr<QV::Dialog> credits = dialogs::findOrCreateDialog(*scene, "credits");
        if (credits) {
            scene->openDialog(credits);
        } else {
            QV::log("MenuDialog: no dialog \"credits\" to open\n");
        }
    } else if (command == "MENU_PLAY") {
        // The menu closes only when goToScene reports success, so a failed scene change leaves it
        // open.
        if (dialogs::goToScene("menu", "")) closeMenu();
    } else if (command == "MENU_MAIN") {
        if (dialogs::goToScene("start", "")) closeMenu();
    }
}

void MenuDialog::onShown() {
    KavDialog::onShown();
    // The position is set after the base show, so the menu stands at kOpenX whatever the base show
    // set.
    setX(kOpenX);
}

bool MenuDialog::onKeyUp(const QV::KeyboardMessageData& message) {
    if (message.key == QV::kKeyEscape) closeMenu();
    // Returning true for every key release keeps keys from reaching listeners behind the menu.
    return true;
}
