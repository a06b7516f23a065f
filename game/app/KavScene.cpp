/*
 * Gives every game scene its shared behaviour across the scene lifecycle. Showing unloads the
 * sounds of all resource sections and subscribes the scene to application messages; hiding drops
 * its cheats and removes it from a scene manager; deactivation and destruction drop the cheats and
 * unsubscribe. Incoming messages either open the settings dialog on the game tree's root or fill a
 * share request's text and address from Lua globals. Each entry point fetches the application
 * singleton afresh and returns quietly when it or the manager it needs is absent. The helpers
 * above the class read a Lua table by name with a positional fallback for createMessageDialog.
 */
#include "game/app/KavScene.h"

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/input/CheatManager.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/net/URL.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"
#include "game/app/KavApp.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/YesNoDialog.h"

namespace {

// A text field by name, else by position; empty when neither holds a string.
QV::utf8string textField(const QV::LuaVar& fields, const char* name, int position) {
    QV::LuaVar value = fields.getField(name);
    // A named field that is not a string, such as a number under "message", is replaced by the
    // positional entry rather than converted.
    if (!value.isString()) value = fields.getIndex(position);
    return value.isString() ? value.toString() : QV::utf8string();
}

// The first callable among the named fields, else the positional entry; nil when none is.
QV::LuaVar handlerField(const QV::LuaVar& fields, std::initializer_list<const char*> names, int position) {
    // Names are tried in the given order, so for {"yes", "ok"} a callable "yes" wins over "ok"; a
    // named field that is not callable is skipped, not returned.
    for (const char* name : names) {
        QV::LuaVar value = fields.getField(name);
        if (value.isCallable()) return value;
    }
    QV::LuaVar value = fields.getIndex(position);
    // A positional entry that exists but is not callable also gives nil, so callers only need to
    // test isCallable.
    return value.isCallable() ? value : QV::LuaVar();
}

}  // namespace

// Subclass constructors run after this and call setLuaClass again with their own name, which then
// stands.
KavScene::KavScene(QV::SceneManager* manager) : QV::Scene(manager) { setLuaClass("KavScene"); }

KavScene::~KavScene() {
    // Repeats the clean-up of onDeactivated, so a scene destroyed without being deactivated leaves
    // no cheats or listener registered for it.
    removeOwnCheats();
    stopListening();
}

void KavScene::onShown() {
    QV::Application* app = QV::Application::instance();
    if (!app) return;
    if (QV::ResourceManager* resources = app->getResourceManager()) {
        // Every section is unloaded, not only this scene's; subclasses such as the menu call this
        // first and start their music afterwards, so the music stream is fetched after the unload.
        for (const QV::utf8string& section : resources->sectionNames()) resources->unloadSounds(section);
    }
    // Subscribing here pairs with stopListening in onDeactivated and the destructor; onHidden does
    // not unsubscribe.
    app->addListener(this);
}

void KavScene::onHidden() {
    removeOwnCheats();
    // Prefers the scene's own manager and falls back to the application's; with neither, nothing
    // is removed.
    QV::SceneManager* scenes = getSceneManager() ? getSceneManager() : QV::getApplicationSceneManager();
    if (scenes) scenes->removeScene(this);
}

bool KavScene::onCloseRequest() {
    auto* app = dynamic_cast<KavApp*>(QV::Application::instance());
    // False lets the window close whenever the running application is not a KavApp.
    if (!app) return false;
    app->showQuitMessage();
    return true;
}

void KavScene::onDeactivated() {
    QV::Application* app = QV::Application::instance();
    // Stops the loop under the empty name before unsubscribing; skipped when there is no
    // application or sound manager.
    if (app && app->getSoundManager()) app->getSoundManager()->stopLoop(QV::utf8string());
    removeOwnCheats();
    stopListening();
}

void KavScene::onMessage(QV::Message* message) {
    if (!message) return;
    // Only these two message types are handled; any other type passes with no effect.
    if (message->type == QV::kMessageOpenSettings) {
        openSettingsDialog();
    } else if (message->type == QV::kMessageShareRequest) {
        // Whoever asks owns the record and reads it back; without one there is nothing to fill.
        auto* request = message->getPayloadAs<QV::ShareRequestMessageData>();
        if (!request) {
            QV::log("KavScene \"" + getName() + "\": a share request without its share record is ignored\n");
            return;
        }
        fillShareRequest(*request);
    }
}

void KavScene::openSettingsDialog() {
    QV::Application* app = QV::Application::instance();
    QV::GameTree* root = app ? app->getGameTree() : nullptr;
    QV::DataManager* data = app ? app->getDataManager() : nullptr;
    // Both the game tree and the data manager are needed; with either missing nothing opens.
    if (!root || !data) return;
    // A node already named "settings" anywhere in the tree blocks another, so repeated settings
    // messages leave one dialog open.
    if (root->findChild(kSettingsDialog, true)) return;
    QV::SmartPtr<QV::Dialog> dialog = data->instantiateDialog<QV::Dialog>(kSettingsDialog);
    if (!dialog) return;
    // This name is what the lookup above finds next time, so it must stay equal to
    // kSettingsDialog.
    dialog->setName(kSettingsDialog);
    dialog->setY(0.0f);
    // Above every scene and outside the scene's list: closing the scene's dialogs leaves it.
    root->addChildShared(QV::SmartPtr<QV::GameNode>(dialog.get()));
    dialog->show();
}

YesNoDialog* KavScene::createMessageDialog(const QV::LuaVar& fields) {
    const QV::utf8string message = textField(fields, "message", 1);
    const QV::utf8string header = textField(fields, "header", 2);
    QV::utf8string setup = textField(fields, "setup", 3);
    // A missing setup and a setup given as an empty string both fall back to kMessageDialog.
    if (setup.empty()) setup = kMessageDialog;
    QV::SmartPtr<YesNoDialog> dialog = YesNoDialog::openMessage(setup, message, header, setup, this);
    if (!dialog) return nullptr;
    openDialog(QV::SmartPtr<QV::Dialog>(dialog.get()));
    // Handlers are attached after the dialog is opened; a field that gives no callable attaches
    // nothing for that button.
    if (QV::LuaVar yes = handlerField(fields, {"yes", "ok"}, 4); yes.isCallable()) dialog->setYesHandler(yes);
    if (QV::LuaVar no = handlerField(fields, {"no"}, 5); no.isCallable()) dialog->setNoHandler(no);
    return dialog.get();
}

void KavScene::fillShareRequest(QV::ShareRequestMessageData& request) {
    // The text is the same single space whether or not a Lua state exists; only the address
    // depends on the globals.
    request.text = " ";
    QV::Application* app = QV::Application::instance();
    QV::LuaState* lua = app ? app->getLuaState() : nullptr;
    QV::LuaVar globals = lua ? lua->getGlobals() : QV::LuaVar();
    QV::URL address(globals.getField("facebookLikeURL").toString());
    address.setParam("ac", "like");
    QV::LuaVar languages = globals.getField("languageId");
    // "languageId" is a table keyed by the current language; when it is not a table, g is still
    // set, to an empty value.
    address.setParam("g", languages.isTable() ? languages.getField(QV::getLanguage()).toString() : QV::utf8string());
    address.setParam("game", globals.getField("onlineGameName").toString());
    address.setParam("partner", KavApp::brandName());
    address.setParam("game_pf", QV::getPlatformName());
    address.setParam("mobredir", "0");
    // The request is filled in place; nothing is returned to the message sender besides these two
    // fields.
    request.url = address.toString();
}

QV::Point_t<float> KavScene::windowUnitSize() {
    QV::Application* app = QV::Application::instance();
    if (const QV::GameWindow* window = app ? app->getGameWindow() : nullptr) {
        return {window->getUnitWidth(), window->getUnitHeight()};
    }
    return {1024.0f, 768.0f};
}

void KavScene::sizeToWindow() {
    const QV::Point_t<float> unit = windowUnitSize();
    setSize(unit.x, unit.y);
}

QV::Dialog* KavScene::openNamedDialog(const QV::utf8string& name) {
    QV::SmartPtr<QV::Dialog> dialog = dialogs::findOrCreateDialog(*this, name);
    if (!dialog) {
        QV::log("KavScene \"" + getName() + "\": the dialog description \"" + name + "\" makes no dialog\n");
        return nullptr;
    }
    openDialog(dialog);
    return dialog.get();
}

void KavScene::playMusic(const QV::utf8string& streamName) {
    QV::Application* app = QV::Application::instance();
    QV::SoundManager* sounds = app ? app->getSoundManager() : nullptr;
    QV::ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (!sounds || !resources) return;
    boost::shared_ptr<QV::SoundStream> stream = resources->getStream(streamName);
    if (!stream) {
        QV::log("KavScene: no music stream \"" + streamName + "\"; the music stays as it is\n");
        return;
    }
    sounds->playStream(kMusicFadeOutMs, 1.0f, kMusicFadeInMs, stream, kMusicDelayMs);
}

void KavScene::removeOwnCheats() {
    QV::Application* app = QV::Application::instance();
    // Removal is by owner, so only cheats registered against this scene are dropped.
    if (app && app->getCheatManager()) app->getCheatManager()->removeCheatsOf(this);
}

void KavScene::stopListening() {
    if (QV::Application* app = QV::Application::instance()) app->removeListener(this);
}
