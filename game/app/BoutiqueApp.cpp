#include "game/app/BoutiqueApp.h"

#include "engine/core/LuaState.h"
#include "engine/core/LuaTableRef.h"
#include "engine/core/LuaVar.h"
#include "engine/core/Platform.h"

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

bool BoutiqueApp::acceptsEntry(const QV::LuaVar& table) { return !table.getField("onlyDev").toBool(); }

QV::utf8string BoutiqueApp::getBuildType() { return kBuildType; }

void BoutiqueApp::onInitialized() {
    QV::log("Boutique: started without a window; Ctrl+C ends the program.\n");
}

void BoutiqueApp::onTasksStarted() {}
