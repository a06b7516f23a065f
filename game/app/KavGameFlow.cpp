/*
 * Routes the dialogs' requests to the running game. A GameScene found from the asking or current
 * scene handles a retry, restart or return to the menu itself, so its level is paused first.
 * Without one, the flow works directly on the current profile and the scene manager. One flow at a
 * time lives in a file-level pointer handed to setGameFlow, and only the application that
 * installed it clears it. Quit and web requests go straight to the application.
 */
#include "game/app/KavGameFlow.h"

#include <memory>

#include "engine/core/Platform.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/app/GameScene.h"
#include "game/app/KavApp.h"
#include "game/progress/KavPlayer.h"

namespace {

// Owns the flow handed to setGameFlow; null while none is installed.
std::unique_ptr<KavGameFlow> installed;

// The transition, then a new scene of that description as the pending scene.
void switchTo(KavApp& app, const char* sceneName, const char* transition) {
    GameScene::switchScene(app.getSceneManager(), sceneName, transition);
}

// The in-level scene the request is about: the asking scene, else the current one. It leaves
// itself, so that its level is paused first.
GameScene* gameScene(KavApp& app, QV::Scene* scene) {
    if (!scene && app.getSceneManager()) scene = app.getSceneManager()->getCurrentScene();
    return dynamic_cast<GameScene*>(scene);
}

}  // namespace

void KavGameFlow::retryShift(QV::Scene* scene) {
    if (GameScene* game = gameScene(app, scene)) {
        game->retryShift();
        return;
    }
    // Reached only when neither the asking scene nor the current one is a GameScene.
    KavPlayer* player = KavPlayer::current();
    if (!player) {
        QV::log("KavGameFlow: no current profile to retry a shift of\n");
        return;
    }
    // The effective shift from shiftIndex goes to restartLevel, which finds no GameScene again and
    // takes the direct path.
    restartLevel(scene, player->episode, player->shiftIndex(player->shift));
}

void KavGameFlow::returnToMenu(QV::Scene* scene) {
    if (GameScene* game = gameScene(app, scene)) {
        game->returnToMenu();
        return;
    }
    switchTo(app, "menu", "defaultTransition");
}

void KavGameFlow::restartLevel(QV::Scene* scene, int episode, int shift) {
    if (GameScene* game = gameScene(app, scene)) {
        game->restartLevel(episode, shift);
        return;
    }
    if (KavPlayer* player = KavPlayer::current()) {
        player->selectLevel(episode, shift, 1);
        if (QV::PlayerManager* store = KavPlayer::store()) store->save(true);
    }
    if (scene) {
        // Keeps the scene alive while closeAllDialogs runs.
        QV::SmartPtr<QV::Scene> keep(scene);
        scene->closeAllDialogs();
    }
    switchTo(app, "game", "ingameTransition");
}

void KavGameFlow::showQuitMessage() { app.showQuitMessage(); }

void KavGameFlow::openURLFromSetting(const QV::utf8string& globalName) { app.openURLFromSetting(globalName); }

void installGameFlow(KavApp& app) {
    installed = std::make_unique<KavGameFlow>(app);
    setGameFlow(installed.get());
}

void uninstallGameFlow(KavApp& app) {
    // A flow installed by another application is left in place.
    if (!installed || &installed->getApp() != &app) return;
    setGameFlow(nullptr);
    installed.reset();
}
