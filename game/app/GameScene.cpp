/*
 * Runs one KavLevel for the current profile and steers it through pauses, the level menu and the
 * end of each level. Showing the scene runs the profile's level script and builds its Lua global
 * "levelDesc" through the object factory. A KavLevel result is placed in front of a backdrop in
 * the scene's components, and hiding or destroying the scene drops it. Quit requests, Escape,
 * commands and window messages only set flags and a countdown, which tick turns into one pause
 * each, the menu, or a resume. advanceLevel chooses between the next level, the credits, the
 * level-done dialog and the menu, and saves the profiles.
 */
#include "game/app/GameScene.h"

#include "engine/app/Application.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/saves/PlayerManager.h"
#include "engine/scene/Sprite.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"
#include "game/app/KavApp.h"
#include "game/dialogs/CreditsDialog.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/LevelDoneDialog.h"
#include "game/dialogs/MenuDialog.h"
#include "game/level/TaskSystem.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"

namespace {

constexpr int32_t kEscapeKey = 16;
// With no level after it, episode 1 at shift index 4 ends the game with the credits instead of the
// menu.
constexpr int32_t kFinalEpisode = 1;
constexpr int32_t kFinalShift = 4;
// Milliseconds over which the stream volume falls to 0 when a level ends with its sound.
constexpr int32_t kSilenceFadeMs = 100;

}  // namespace

GameScene::GameScene(QV::SceneManager* manager) : KavScene(manager) { setLuaClass("GameScene"); }

GameScene::~GameScene() {
    // Only the level: the scene's own destruction lets go of its dialogs, and the application
    // may already be gone.
    dropLevel();
    levelBackdrop = nullptr;
}

// With no current profile the name is empty, and loadLevel passes that empty name to the script
// loader.
QV::utf8string GameScene::getLevelFileName() const {
    KavPlayer* player = Level::currentProfile();
    return player ? player->levelScript : QV::utf8string();
}

// ---- Entry and exit

void GameScene::onShown() {
    if (getAnimationRoot()) getAnimationRoot()->removeDescendants();
    KavScene::onShown();
    QV::Application* app = QV::Application::instance();
    // The scene's Lua table becomes the global "scene" before loadLevel runs the level script.
    if (QV::LuaState* lua = app ? app->getLuaState() : nullptr) lua->getGlobals()["scene"] = getLuaTable();
    // A record from an earlier level is cleared, so advanceLevel sees only this level's result.
    if (KavPlayer* player = Level::currentProfile()) player->lastEndLevelInfo.reset();
    loadLevel();
    if (level) {
        // The local reference keeps the level alive through tick and playMusic, even if the member
        // is reset meanwhile.
        QV::SmartPtr<KavLevel> running = level;
        // A zero-length first step puts the level and the animations in place before the first
        // frame.
        running->tick(0);
        running->playMusic();
    }
    if (const auto& root = getAnimationRoot()) {
        root->update(0);
        root->updateChildren(0, 0);
    }
}

void GameScene::onHidden() {
    unloadLevel();
    KavScene::onHidden();
}

void GameScene::onActivated() {
    KavPlayer* player = Level::currentProfile();
    QV::Application* app = QV::Application::instance();
    QV::AnalyticsTracker* tracker = app ? app->getAnalyticsTracker() : nullptr;
    if (!player || !tracker) return;
    // For episode 1, shift index 2 and level 3, the screen is "Level.1.2.3".
    tracker->trackScreen(QV::utf8string("Level." + std::to_string(player->episode) + "." +
                                        std::to_string(player->shiftIndex(player->shift)) + "." +
                                        std::to_string(player->level)));
}

void GameScene::onDeactivated() {
    KavScene::onDeactivated();
    if (getAnimationRoot()) getAnimationRoot()->removeDescendants();
}

// ---- The level

void GameScene::loadLevel() {
    // Any earlier level and its dialogs go first, so loading twice leaves one level.
    unloadLevel();
    QV::Application* app = QV::Application::instance();
    if (app) app->addListener(this);
    const QV::utf8string fileName = getLevelFileName();
    Level::loadScript(fileName);
    QV::LuaState* lua = app ? app->getLuaState() : nullptr;
    QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    QV::LuaVar desc = lua ? lua->getGlobals().getField("levelDesc") : QV::LuaVar();
    // With no table or no factory the scene stays without a level; the old level is already gone
    // and the listener stays added.
    if (!desc.isTable() || !factory) {
        QV::log("GameScene: the level script \"" + fileName + "\" set no \"levelDesc\"; the scene runs without a level\n");
        return;
    }
    levelBackdrop = QV::SmartPtr<QV::Sprite>(new QV::Sprite(0.0f, 0.0f));
    QV::SmartPtr<QV::GameNode> made = factory->createFromDescription<QV::GameNode>(desc);
    level = QV::SmartPtr<KavLevel>(dynamic_cast<KavLevel*>(made.get()));
    if (!level) {
        QV::log("GameScene: \"levelDesc\" of \"" + fileName + "\" makes no KavLevel; the scene runs without a level\n");
        // A level of another class made itself current: it must not run on unseen.
        if (auto* other = dynamic_cast<Level*>(made.get())) Level::releaseCurrent(other);
        // The made node is marked obsolete, so no part of it stays live.
        if (made) made->setObsolete(true);
        return;
    }
    if (const QV::SmartPtr<QV::Layer>& content = getComponents()) {
        // Both are prepended with the level last, so the level ends first among the children and
        // the backdrop second.
        QV::GameNode::prependChild(content.get(), levelBackdrop.get());
        QV::GameNode::prependChild(content.get(), level.get());
    }
}

void GameScene::dropLevel() {
    if (!level) return;
    // The extra reference keeps the level alive while it is released as current and marked
    // obsolete.
    QV::SmartPtr<KavLevel> keep = level;
    Level::releaseCurrent(keep.get());
    keep->setObsolete(true);
    level = nullptr;
}

void GameScene::unloadLevel() {
    dropLevel();
    closeAllDialogs();
}

// ---- Pauses and the menu

bool GameScene::onCloseRequest() {
    // The flag limits a quit request to one pause; tick lifts that pause once the quit question
    // dialog is gone.
    if (!pausedForQuit && level) {
        pausedForQuit = true;
        level->incPaused();
    }
    return KavScene::onCloseRequest();
}

bool GameScene::onKeyUp(const QV::KeyboardMessageData& message) {
    // Other keys are left unhandled; Escape counts as handled even without a level.
    if (message.key != kEscapeKey) return false;
    if (!pausedForMenu && level) {
        pausedForMenu = true;
        level->incPaused();
        menuRequested = true;
    }
    return true;
}

void GameScene::setPausedForMenu(bool paused) {
    // Returning on an unchanged flag keeps each incPaused matched by exactly one decPaused.
    if (pausedForMenu == paused || !level) return;
    pausedForMenu = paused;
    if (paused) {
        level->incPaused();
        menuRequested = true;
    } else {
        resumeLevel();
    }
}

void GameScene::resumeLevel() {
    // Needs a level, and every caller checks for one first; the level's duration restarts before
    // its pause count drops.
    level->resetLevelDuration();
    level->decPaused();
}

void GameScene::onMessage(QV::Message* message) {
    KavScene::onMessage(message);
    if (!message) return;
    switch (message->type) {
    case QV::kMessageDisplayChanged:
        // A display change sets the countdown to 1, so the next tick opens the menu if the level
        // is playing.
        inactiveCountdown = 1;
        break;
    case QV::kMessageActivated:
        if (auto* active = message->getPayloadAs<QV::TemplateMessageData<bool>>(); active && !active->value) {
            // Losing activation starts the longer kInactiveTicks countdown, during which ticks
            // only play music.
            inactiveCountdown = kInactiveTicks;
        }
        break;
    case QV::kMessagePrint:
        // A print message asks for the menu only while the menu button exists and is enabled.
        if (auto* button = dynamic_cast<QV::Button*>(findChild(kMenuButton, true)); button && button->isEnabled()) {
            inactiveCountdown = 1;
        }
        break;
    default:
        break;
    }
}

void GameScene::tick(int32_t /*elapsedMs*/) {
    if (!level) return;
    QV::SmartPtr<GameScene> self(this);  // the menu's opening may run scripts
    if (pausedForQuit && !findDialog(KavApp::kQuitQuestion)) {
        pausedForQuit = false;
        resumeLevel();
    }
    // While the menu is open, requests and the countdown are cleared and input stays on.
    if (findDialog(kMenuDialog)) {
        menuRequested = false;
        inactiveCountdown = 0;
        inputOnAndMusic();
        return;
    }
    // A countdown of 3 drops to 2 and then 1 on ticks that only play music; the tick that finds 1
    // opens the menu if the level is playing.
    if (inactiveCountdown > 1) {
        --inactiveCountdown;
        if (level) level->playMusic();
        return;
    }
    if (menuRequested || (inactiveCountdown == 1 && level->isPlaying())) {
        setPausedForMenu(true);
        openLevelMenu();
        menuRequested = false;
        inactiveCountdown = 0;
        inputOnAndMusic();
        return;
    }
    // An active window with nothing pending lifts a menu pause, so closing the menu lets the level
    // run again.
    if (windowActive()) {
        inactiveCountdown = 0;
        if (pausedForMenu) setPausedForMenu(false);
        inputOnAndMusic();
        return;
    }
    // An inactive window keeps the countdown at 1, so the menu opens as soon as the level is
    // playing.
    inactiveCountdown = 1;
    level->playMusic();
}

void GameScene::openLevelMenu() {
    QV::SmartPtr<QV::Dialog> dialog = dialogs::findOrCreateDialog(*this, kMenuDialog);
    if (!dialog) {
        QV::log("GameScene: the dialog description \"main_menu\" makes no dialog\n");
        return;
    }
    // The menu gets its in-level entries only when the dialog is a MenuDialog, but any dialog is
    // still opened.
    if (auto* menu = dynamic_cast<MenuDialog*>(dialog.get())) menu->levelEntries();
    openDialog(dialog);
}

void GameScene::inputOnAndMusic() {
    setSelfInputActive(true);
    setChildrenInputActive(true);
    if (level) level->playMusic();
}

bool GameScene::windowActive() {
    QV::Application* app = QV::Application::instance();
    const QV::GameWindow* window = app ? app->getGameWindow() : nullptr;
    return !window || window->isActive();
}

// ---- The flow

void GameScene::handleCommand(const QV::utf8string& command, QV::GameNode* /*sender*/) {
    // "menu" only sets the request; tick opens the menu.
    if (command == "menu") {
        menuRequested = true;
    } else if (command == "nextLevel") {
        advanceLevel();
    } else if (command == "finalAnimEnd") {
        enterScene("menu", "defaultTransition");
    }
}

void GameScene::advanceLevel() {
    if (!level) return;
    QV::SmartPtr<GameScene> self(this);
    QV::SmartPtr<KavLevel> finished = level;
    // The level's scripted animations hear of its end before anything moves on.
    if (QV::SmartPtr<TaskSystem> tasks = finished->getTaskSystem()) tasks->onAnimationFinished();
    KavPlayer* player = Level::currentProfile();
    const boost::shared_ptr<EndLevelInfo> record = player ? player->lastEndLevelInfo : nullptr;
    // Only a gameplay level whose record shows a loss stays unadvanced and gets the level-done
    // dialog. A missing record or a non-gameplay level counts as advanced.
    const bool advanced = !(finished->isGamePlayLevel && record && !record->won);
    if (advanced && player) {
        const bool hasNext = player->hasNextLevel(player->episode, player->shift, player->level);
        if (!hasNext && player->episode == kFinalEpisode && player->shiftIndex(player->shift) == kFinalShift) {
            QV::SmartPtr<QV::Dialog> dialog = dialogs::findOrCreateDialog(*this, kCreditsDialog);
            if (auto* credits = dynamic_cast<CreditsDialog*>(dialog.get())) {
                credits->setIsFinal(true);
                openDialog(dialog);
            } else {
                // Without credits the game would wait for an end that never comes.
                QV::log("GameScene: the dialog description \"credits\" makes no CreditsDialog; back to the menu\n");
                returnToMenu();
            }
            saveProfiles();
            return;
        }
        // The next level loads in this same scene.
        if (hasNext) {
            player->incLevel();
            loadLevel();
            saveProfiles();
            return;
        }
    }
    if (finished->playEndLevelSound) {
        QV::Application* app = QV::Application::instance();
        if (QV::SoundManager* sounds = app ? app->getSoundManager() : nullptr) {
            sounds->silenceStreams();
            sounds->setStreamVolumeTimed(0.0f, kSilenceFadeMs);
        }
    }
    // Advanced, with no next level and not the final shift, means back to the menu with the level
    // count still stepped.
    if (!advanced) {
        showLevelDone();
    } else {
        returnToMenu();
        if (player) player->incLevel();
    }
    saveProfiles();
}

void GameScene::showLevelDone() {
    // The level-done dialog goes on the current scene, or on this one if there is none.
    QV::SceneManager* scenes = getSceneManager() ? getSceneManager() : QV::getApplicationSceneManager();
    QV::SmartPtr<QV::Scene> current = scenes ? scenes->getCurrentScene() : nullptr;
    if (!current) current = this;
    QV::SmartPtr<QV::Dialog> dialog = dialogs::findOrCreateDialog(*current, kLevelDoneDialog);
    auto* done = dynamic_cast<LevelDoneDialog*>(dialog.get());
    if (!done) {
        QV::log("GameScene: the dialog description \"levelDone\" makes no LevelDoneDialog\n");
    } else {
        KavPlayer* player = Level::currentProfile();
        done->endLevelInfo = player ? player->lastEndLevelInfo : nullptr;
        current->openDialog(dialog);
    }
    if (level) level->startStory(true, true);
}

void GameScene::restartLevel(int32_t episode, int32_t shift) {
    QV::SmartPtr<GameScene> self(this);
    if (level) level->incPaused();
    if (KavPlayer* player = Level::currentProfile()) {
        player->selectLevel(episode, shift, 1);
        saveProfiles();
    } else {
        QV::log("GameScene: no current profile to restart a shift of\n");
    }
    closeAllDialogs();
    // The scene and the level are suspended before the "game" scene is entered again.
    setSuspended(true);
    if (level) level->setSuspended(true);
    enterScene("game", "ingameTransition");
}

void GameScene::retryShift() {
    KavPlayer* player = Level::currentProfile();
    if (!player) {
        QV::log("GameScene: no current profile to retry a shift of\n");
        return;
    }
    // The current episode and shift index are passed, so the current shift starts over at level 1.
    restartLevel(player->episode, player->shiftIndex(player->shift));
}

void GameScene::returnToMenu() {
    // The level is paused before the menu scene is entered.
    if (level) level->incPaused();
    enterScene("menu", "defaultTransition");
}

void GameScene::enterScene(const char* sceneName, const char* transition) {
    dialogs::goToScene(sceneName, transition, getSceneManager());
}

void GameScene::switchScene(QV::SceneManager* scenes, const char* sceneName, const char* transition) {
    if (scenes) dialogs::goToScene(sceneName, transition, scenes);
}

void GameScene::saveProfiles() {
    if (QV::PlayerManager* store = KavPlayer::store()) store->save(true);
}
