#include "game/app/KavGameFlow.h"

#include <memory>

#include "engine/core/Platform.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/app/KavApp.h"
#include "game/progress/KavPlayer.h"

namespace {

std::unique_ptr<KavGameFlow> installed;

KavPlayer* currentPlayer(KavApp& app) {
    QV::PlayerManager* store = app.getPlayerManager();
    return store ? dynamic_cast<KavPlayer*>(store->current.get()) : nullptr;
}

// The transition, then a new scene of that description as the pending scene.
void switchTo(KavApp& app, const char* sceneName, const char* transition) {
    QV::SceneManager* scenes = app.getSceneManager();
    if (!scenes) return;
    scenes->setTransition(transition);
    QV::Scene* scene = scenes->addScene(sceneName);
    if (!scene) {
        QV::log(QV::utf8string("KavGameFlow: the scene \"") + sceneName + "\" could not be made\n");
        return;
    }
    scenes->gotoScene(QV::SmartPtr<QV::Scene>(scene));
}

}  // namespace

void KavGameFlow::retryShift(QV::Scene* scene) {
    KavPlayer* player = currentPlayer(app);
    if (!player) {
        QV::log("KavGameFlow: no current profile to retry a shift of\n");
        return;
    }
    restartLevel(scene, player->episode, player->shiftIndex(player->shift));
}

void KavGameFlow::returnToMenu(QV::Scene* /*scene*/) { switchTo(app, "menu", "defaultTransition"); }

void KavGameFlow::restartLevel(QV::Scene* scene, int episode, int shift) {
    if (KavPlayer* player = currentPlayer(app)) {
        player->selectLevel(episode, shift, 1);
        if (QV::PlayerManager* store = app.getPlayerManager()) store->save(true);
    }
    if (scene) {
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
    if (!installed || &installed->getApp() != &app) return;
    setGameFlow(nullptr);
    installed.reset();
}
