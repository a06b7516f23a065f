#pragma once
#include "engine/app/Application.h"

// The game's application until the game's own classes and scenes exist: the overrides the start-up
// needs now (the platform globals, the developer-entry filter, the build type). Created once by
// the program entry, which runs and destroys it. Main thread only.
class BoutiqueApp : public QV::Application {
public:
    static constexpr const char* kScriptPath = "script/Application.lua";
    static constexpr const char* kBuildType = "boutique-linux";

    explicit BoutiqueApp(const QV::utf8string& scriptPath = kScriptPath);
    ~BoutiqueApp() override;

    // QV::Application
    // Sets "isWindows" and "isWin32" (the content was written for that platform and tests these
    // globals), then the engine's functions.
    void registerLuaFunctions() override;
    // Entries marked onlyDev = true are for developer builds only.
    bool acceptsEntry(const QV::LuaVar& table) override;
    QV::utf8string getBuildType() override;
    // Says that the program is up: without a window there is nothing else to show.
    void onInitialized() override;
    void onTasksStarted() override;
};
