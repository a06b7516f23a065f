/*
 * Hooks the game into the engine's start-up and shut-down, each override running the engine's step
 * with the game's part placed before or after it. The platform globals are set before the engine's
 * Lua functions, and the game's classes are registered after the engine's. The fade transition is
 * registered only once the "SceneManager" entry has been set up. Settings get the volume defaults
 * after the engine creates them, the current profile is activated once the task manager exists,
 * and profiles are saved before the engine releases its components.
 */
#include "game/app/BoutiqueApp.h"

#include <boost/make_shared.hpp>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "game/progress/Player.h"

namespace {

// A Lua global as a number; 0 when it is missing or not a number.
double numberGlobal(QV::LuaState* lua, const char* name) {
    QV::LuaVar value = lua->getGlobals().getField(name);
    return value.isNumber() ? value.toNumber() : 0.0;
}

}  // namespace

BoutiqueApp::BoutiqueApp(const QV::utf8string& scriptPath) : QV::Application(scriptPath) {}

BoutiqueApp::~BoutiqueApp() = default;

void BoutiqueApp::registerLuaFunctions() {
    if (QV::LuaState* lua = getLuaState()) {
        QV::LuaVar globals = lua->getGlobals();
        globals["isWindows"] = QV::LuaVar::fromBool(lua, true);
        globals["isWin32"] = QV::LuaVar::fromBool(lua, true);
    }
    QV::Application::registerLuaFunctions();
}

void BoutiqueApp::registerClasses() {
    QV::Application::registerClasses();
    if (QV::ObjectFactory* registry = getObjectFactory()) Player::registerFactory(*registry);
}

void BoutiqueApp::initComponent(const QV::LuaVar& entry) {
    QV::Application::initComponent(entry);
    // Only the entry whose "name" field is "SceneManager" gets past here; every other entry gets
    // just the base's handling.
    if (entry.getField("name").toString() != "SceneManager") return;
    QV::ObjectFactory* registry = getObjectFactory();
    QV::SceneManager* manager = getSceneManager();
    if (!registry || !manager) return;
    // The factory is built with the scene manager present now, so the nodes it makes later use
    // this manager.
    registry->registerFactory(
        "FadeBlackTransition",
        boost::make_shared<QV::NodeFactory<QV::SceneTransitionFadeBlack, QV::SceneManager>>(manager));
}

bool BoutiqueApp::acceptsEntry(const QV::LuaVar& table) { return !table.getField("onlyDev").toBool(); }

QV::utf8string BoutiqueApp::getBuildType() { return kBuildType; }

void BoutiqueApp::onInitialized() {
    QV::log("Boutique: started; closing the window or Ctrl+C ends the program.\n");
}

void BoutiqueApp::onTasksStarted() {}

void BoutiqueApp::createSettings(const QV::LuaVar& entry) {
    QV::Application::createSettings(entry);
    QV::LuaState* lua = getLuaState();
    // Without settings or an open Lua state, the engine's defaults stay as they are.
    if (!gameSettings || !lua || !lua->isOpen()) return;
    // Set as fields, not through setNumber: the marks of the defaults stay.
    QV::LuaVar settings = gameSettings->getSettings();
    if (!settings.isTable()) return;
    settings.setNamedField("musicvolume", QV::LuaVar::fromNumber(lua, numberGlobal(lua, "defaultMusicVolume")));
    settings.setNamedField("soundvolume", QV::LuaVar::fromNumber(lua, numberGlobal(lua, "defaultSoundVolume")));
}

void BoutiqueApp::createTaskManager(const QV::LuaVar& entry) {
    QV::Application::createTaskManager(entry);
    // Nothing is activated when the task manager was not created or there is no current profile.
    if (taskManager && playerManager && playerManager->current) playerManager->current->setActive(true);
}

void BoutiqueApp::releaseComponents() {
    // The scenes are hidden here first once the scene manager exists.
    if (playerManager) playerManager->save(true);
    QV::Application::releaseComponents();
}
