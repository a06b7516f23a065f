/*
 * Implements the dialog helpers over the application's data manager, scene manager and installed
 * game flow. Each helper checks for a missing service and then returns an empty or null result, or
 * logs and returns false, instead of failing.
 */
#include "game/dialogs/GameDialogSupport.h"

#include <string>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/dialogs/GameFlow.h"

namespace dialogs {

QV::utf8string textOf(const QV::utf8string& id) {
    if (id.empty()) return {};
    QV::DataManager* data = QV::getApplicationDataManager();
    return data ? data->getText(id) : QV::utf8string();
}

// Only the first marker found, tried in the order %d, %i, %s, is replaced; "Day %s of %d" with 3
// becomes "Day %s of 3".
QV::utf8string withNumber(const QV::utf8string& text, int number) {
    std::string value = text.str();
    for (const char* mark : {"%d", "%i", "%s"}) {
        const size_t at = value.find(mark);
        if (at == std::string::npos) continue;
        // Each marker is two bytes long, so replace removes exactly the marker.
        value.replace(at, 2, std::to_string(number));
        break;
    }
    return QV::utf8string(value);
}

QV::Scene* currentScene() {
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    return scenes ? scenes->getCurrentScene() : nullptr;
}

QV::SmartPtr<QV::Dialog> findOrCreateDialog(QV::Scene& scene, const QV::utf8string& name) {
    QV::SmartPtr<QV::Dialog> dialog = scene.findDialog(name);
    // A found dialog is returned as it is; only a missing one is made.
    if (!dialog) dialog = scene.createDialogByName(name);
    return dialog;
}

bool goToScene(const QV::utf8string& sceneName, const QV::utf8string& transitionName, QV::SceneManager* scenes) {
    if (!scenes) scenes = QV::getApplicationSceneManager();
    if (!scenes) {
        QV::log("Game: no scene manager to go to the scene \"" + sceneName + "\"\n");
        return false;
    }
    // The transition is set before the scene is added, and an empty name skips that step.
    if (!transitionName.empty()) scenes->setTransition(transitionName);
    QV::Scene* scene = scenes->addScene(sceneName);
    if (!scene) {
        QV::log("Game: the scene \"" + sceneName + "\" could not be made\n");
        return false;
    }
    scenes->gotoScene(QV::SmartPtr<QV::Scene>(scene));
    return true;
}

iGameFlow* gameFlowFor(const char* request) {
    iGameFlow* flow = getGameFlow();
    // The request only labels the log line; the caller must still check for null.
    if (!flow) QV::log(QV::utf8string("Dialogs: no game flow installed for ") + request + "; nothing done\n");
    return flow;
}

void setClickAction(QV::GameNode* node, const boost::function<void()>& action) {
    if (!node) return;
    QV::LuaTableRef field = node->getClickHandler();
    QV::LuaState* state = field.getTable().getState();
    // The handler field must belong to a Lua table with a state; otherwise the action is dropped.
    if (!state || !field.getTable().isTable()) return;
    QV::pushLuaFunction(state, action);
    // Assigning through the field reference stores the pushed function as the node's click
    // handler.
    field = QV::takePushed(state);
}

}  // namespace dialogs
