#pragma once
#include "engine/app/Application.h"

// The game's application until the game's own classes and scenes exist: the overrides the start-up
// needs now (the platform globals, the developer-entry filter, the build type, the game's
// classes, its volume defaults and its profile's activation). Created once by the program entry,
// which runs and destroys it. Main thread only.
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
    // The engine's classes, then the game's.
    void registerClasses() override;
    // Entries marked onlyDev = true are for developer builds only.
    // The base's component; after "SceneManager" the fade-to-black transition is registered
    // under the game's name for it, "FadeBlackTransition", with that scene manager.
    void initComponent(const QV::LuaVar& entry) override;
    bool acceptsEntry(const QV::LuaVar& table) override;
    QV::utf8string getBuildType() override;
    // Says that the program is up and how it ends: there are no scenes to show yet.
    void onInitialized() override;
    void onTasksStarted() override;
    // The engine's settings with the volumes of the Lua globals "defaultMusicVolume" and
    // "defaultSoundVolume" (0 when not numbers); their persistence marks stay as they were.
    void createSettings(const QV::LuaVar& entry) override;
    // The engine's task manager; then the current profile, if any, is activated.
    void createTaskManager(const QV::LuaVar& entry) override;
    // The profiles are saved (final save) before the engine releases everything.
    void releaseComponents() override;
};
