#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/MessageSender.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/files/ArchiveManager.h"

namespace platform::gfx {
class System;
}
namespace platform::sys {
class SingleInstance;
}

namespace QV {
class AnalyticsTracker;
class AnimTree;
class CheatManager;
class CursorHandle;
class DataGatherer;
class DataManager;
class GameSettings;
class GameTree;
class GameWindow;
class InputHandler;
class InputLabel;
class LuaState;
class LuaVar;
class ObjectFactory;
class ParticleManager;
class PlayerManager;
class Random;
class Renderer;
class ResourceManager;
class SceneManager;
class SoundManager;
class StringPairMessage;
class TaskManager;
class TaskPurge;
class TaskRender;
class TaskTickUpdate;
class Tooltip;

// The root object of the running program: owns the Lua interpreter and every engine component,
// builds the components from the list the application script returns, runs the main loop and
// releases everything in a fixed order, Lua last. One exists at a time; the game derives its own
// class and overrides the virtual steps. Also keeps the game to one running instance per user
// (checkInstance). Main thread only, except requestQuit.
class Application : public ArchiveManager, public MessageSender {
public:
    // Message kinds the application handles itself after the listeners had them.
    static constexpr int32_t kMessageRelayout = 519;    // the window's view changed size
    static constexpr int32_t kMessageStringPair = 2307;  // payload: a StringPairMessage

    // Creates the Lua state, seeds the C library's rand() from the clock and becomes the
    // instance when there is none. From here until its destructor the instance answers the
    // engine's accessors (Lua state, archive manager behind openFile, node factory, animation
    // tree, data manager, sender of dying listeners); the destructor puts back the ones it found.
    explicit Application(const utf8string& scriptPath);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application from its construction until its destruction; null outside.
    static Application* instance();
    // Deletes the instance, if any, through its virtual destructor.
    static void destroyInstance();

    // Asks the running application to quit as "exitApp" does. Async-signal-safe: it only sets a
    // flag, which the component walk and the main loop read on the main thread.
    static void requestQuit();

    // ---- The frame's steps; the game overrides some of them.
    virtual void run();
    // Finds the working folder, binds the Lua functions, starts the window layer (the window
    // component asks for the screen before a window exists), builds the component list and
    // starts the tasks; stops early once running is cleared.
    virtual void init();
    virtual void finish();
    // Inert here: nothing outside the program asks for external sessions.
    virtual void externalRequest(int32_t code, const utf8string& key);
    virtual bool isExternalSession();
    // Reported by the session telemetry; empty here.
    virtual utf8string getBuildType();
    // The edition reported with the session; empty here.
    virtual utf8string getEditionName() { return {}; }
    // Where profiles and settings are written (created); empty when the user has no data folder.
    virtual utf8string getSavedDataDirectory();
    virtual void onStringPairMessage(StringPairMessage* message);
    // The engine's classes, in their fixed order; the game registers its own after calling this.
    virtual void registerClasses();
    // Makes the first folder of (starting folder, program folder) that holds fileName the current
    // folder and workDirectory; false, with the starting folder current again, when neither does.
    virtual bool findWorkingDirectory(const utf8string& fileName);
    // Runs the application script and creates one component per entry of the list it returns.
    // False when the script returns no table.
    virtual bool runApplicationScript();
    // Creates the component an entry names (exact, case-sensitive names); others are ignored.
    virtual void initComponent(const LuaVar& entry);
    // Adds the created components to the task manager and the message sender, applies the
    // settings' cursor choice and the window mode, then binds the text functions.
    virtual void startTasks();
    virtual void registerLuaFunctions();
    virtual void mountPackages();
    virtual void mountLocalisedPackages();
    virtual void onInitialized();
    // Until running is cleared: one window message per turn; a frame when the window exists and
    // is neither minimised nor in a locked session; otherwise a 40 ms sleep.
    virtual void mainLoop();
    virtual void onTasksStarted();
    // Saves the profiles (final save), then marks the shutdown correct and saves the settings.
    virtual void shutdown();
    // Releases every component in a fixed order, the Lua state last. Safe to call again.
    virtual void releaseComponents();
    virtual void createTaskManager(const LuaVar& entry);
    virtual void createDataManager(const LuaVar& entry);
    // The profile store (scrambled saves), loaded at once.
    virtual void createPlayerManager(const LuaVar& entry);
    // "DataGatherer" and "Tracker": the session telemetry and the usage analytics.
    void createDataGathererComponent(const LuaVar& entry);
    void createTrackerComponent(const LuaVar& entry);
    // The settings store with its defaults; the caller loads it. Overrides must leave one.
    virtual void createSettings(const LuaVar& entry);
    // The resource manager on the Lua state and the class registry, with the entry's "sku", the
    // work folder and the built-for size as its lists set it; the caller adds and loads the lists.
    virtual void createResourceManager(const LuaVar& entry);
    // Filters component entries, the "Random" seed table and the file entries of "Lua".
    virtual bool acceptsEntry(const LuaVar& table);

    // MessageSender: the listeners first, then the kinds above.
    void dispatch(Message* message, QVVector<iMessageListener*>* emptyEntries) override;

    // True when another instance of the game (same gameId, same user) runs: this start then hands
    // its command line to it and should end. The first instance keeps a per-user lock and reads
    // later starts' command lines from the window pump; each arrives once as message 1028
    // (untrusted UTF-8 text) and brings the window back to the front. False as well, logged,
    // when no private folder for the lock exists: the game then runs unchecked.
    bool checkInstance();

    // Clearing ends start-up after the current component, or the main loop at its next test.
    void setRunning(bool value) { running = value; }
    bool isRunning() const { return running; }
    void quit() { running = false; }

    // The size in pixels the content was designed for; passed on to the window when it exists.
    void setBuiltFor(int32_t width, int32_t height);
    int32_t getBuiltForWidth() const { return builtForWidth; }
    int32_t getBuiltForHeight() const { return builtForHeight; }

    // At most one text-input label holds the keyboard focus. Giving it to another label first
    // tells the previous one that it lost it; the label that already has it is not told anything.
    // Labels are borrowed: a label must clear itself before it dies.
    void setFocusedInputLabel(InputLabel* label);
    void clearFocusedInputLabel(InputLabel* label);
    InputLabel* getFocusedInputLabel() const { return focusedInputLabel; }

    // Reports a level's screen to the usage analytics; nothing without them.
    void trackLevelScreen(int32_t episode, int32_t day, int32_t level);
    // Where engine and game code report usage events; null without the component "Tracker".
    AnalyticsTracker* getAnalyticsTracker() const { return analyticsTracker.get(); }
    DataGatherer* getDataGatherer() const { return dataGatherer.get(); }

    // Components; each may be empty. Borrowed pointers live until releaseComponents.
    LuaState* getLuaState() const { return luaState.get(); }
    ObjectFactory* getObjectFactory() const { return objectFactory.get(); }
    DataManager* getDataManager() const { return dataManager.get(); }
    TaskManager* getTaskManager() const { return taskManager.get(); }
    PlayerManager* getPlayerManager() const { return playerManager.get(); }
    GameSettings* getGameSettings() const { return gameSettings.get(); }
    GameWindow* getGameWindow() const { return gameWindow.get(); }
    Renderer* getRenderer() const { return renderer.get(); }
    InputHandler* getInputHandler() const { return inputHandler.get(); }
    CheatManager* getCheatManager() const { return cheatManager.get(); }
    SceneManager* getSceneManager() const { return sceneManager.get(); }
    ResourceManager* getResourceManager() const { return resourceManager.get(); }
    SoundManager* getSoundManager() const { return soundManager.get(); }
    TaskTickUpdate* getTickTask() const { return tickTask.get(); }
    TaskPurge* getPurgeTask() const { return purgeTask.get(); }
    AnimTree* getAnimTree() const { return animTree.get(); }
    GameTree* getGameTree() const { return gameTree.get(); }
    Tooltip* getTooltip() const { return tooltip.get(); }
    // The process's shared random generator, made by the component "Random"; null before it and
    // after releaseComponents.
    static Random* getRandom();

    const utf8string& getGameId() const { return gameId; }
    const utf8string& getScriptPath() const { return scriptPath; }
    const utf8string& getWorkDirectory() const { return workDirectory; }

protected:
    // The interpreter after the release closed it, kept until this object goes (first member,
    // so destroyed last): values and nodes their owners still hold read nil and release nothing
    // instead of reaching a freed state.
    boost::shared_ptr<LuaState> closedLuaState;
    boost::shared_ptr<PlayerManager> playerManager;
    boost::shared_ptr<ObjectFactory> objectFactory;
    boost::shared_ptr<ResourceManager> resourceManager;
    boost::shared_ptr<TaskManager> taskManager;
    boost::shared_ptr<GameWindow> gameWindow;
    boost::shared_ptr<InputHandler> inputHandler;
    boost::shared_ptr<SoundManager> soundManager;
    boost::shared_ptr<GameSettings> gameSettings;
    boost::shared_ptr<Renderer> renderer;
    boost::shared_ptr<CheatManager> cheatManager;
    boost::shared_ptr<ParticleManager> particleManager;
    boost::shared_ptr<SceneManager> sceneManager;
    boost::shared_ptr<TaskRender> renderTask;
    boost::shared_ptr<TaskTickUpdate> tickTask;
    boost::shared_ptr<TaskPurge> purgeTask;
    boost::shared_ptr<LuaState> luaState;
    boost::shared_ptr<DataGatherer> dataGatherer;
    boost::shared_ptr<AnalyticsTracker> analyticsTracker;
    InputLabel* focusedInputLabel = nullptr;
    boost::shared_ptr<DataManager> dataManager;
    boost::shared_ptr<AnimTree> animTree;
    SmartPtr<GameTree> gameTree;
    boost::shared_ptr<Tooltip> tooltip;
    utf8string workDirectory;
    utf8string scriptPath;
    utf8string gameId = "<untitled>";
    bool fullScreen = true;
    bool running = true;
    int32_t builtForWidth = 0;
    int32_t builtForHeight = 0;
    // Held while this instance runs (checkInstance); released by the destructor.
    std::unique_ptr<platform::sys::SingleInstance> instanceLock;
    // The cursor shown while the component list is built (id 5).
    std::unique_ptr<CursorHandle> startCursor;

private:
    // The component "GameWindow" (in ApplicationComponents.cpp).
    void createGameWindowComponent(const LuaVar& entry);
    // The "SceneManager" entry: the manager over the game tree and the animation tree, and the
    // node factories "Dialog", "Scene", "SceneTransition" and "Layer" bound to it (replacing
    // earlier ones). A second entry replaces the manager.
    void createSceneManagerComponent();
    // The "activateScene" entry: the scene of the entry's "scene" name, added from "scenes" when
    // the manager does not know it, is requested (switched at the manager's first update).
    void activateSceneComponent(const LuaVar& entry);
    // Closes the window, empties its cursors and drops it; nothing without a window.
    void releaseGameWindow();
    // The "Renderer" entry: the renderer on the window, set up from the entry and started; a
    // failure is shown in a message box and ends the start-up.
    void createRendererComponent(const LuaVar& entry);
    // Tells the GL layer where linked shader programs are kept between runs (the saved data's
    // "shaders" folder; nowhere without one).
    void keepShaderPrograms();
    // The "ResourceManager" entry: the manager, its list files added and loaded, then the window
    // resized for the built-for size a list may have set.
    void createResourceManagerComponent(const LuaVar& entry);
    // The "SoundManager" entry: the manager with the settings' volumes, and the resource kinds
    // "Stream" and "Sound" it plays.
    void createSoundManagerComponent();
    // The settings' music and sound-effect volumes to the sound manager; nothing without both.
    void applySettingsVolumes();
    // Out of the listeners, its device objects released; the object itself stays until the end.
    void releaseRenderer();
    // Takes the input handler out of the task manager and the message sender and drops it.
    void releaseInputHandler();
    // The "Tooltip" entry: the component through the registry's shared factory "Tooltip" (which
    // "GameTree" registers), with the entry as its description. A second entry replaces it.
    void createTooltipComponent(const LuaVar& entry);
    // Takes the tooltip out of the tasks and the input handler's global listeners, lets its box
    // go while the game tree still holds it, and drops it; nothing without one.
    void releaseTooltip();
    // Binds QV.getUnitWidth and QV.getUnitHeight to the window (in ApplicationLua.cpp).
    void bindWindowFunctions();
    // The window pump's extra source while this instance holds the lock: delivers the command
    // lines of later starts. Whether it delivered anything.
    bool pollHandOver();
    // Puts the pump's previous extra source back and drops the instance lock.
    void releaseInstanceLock();
    // Binds the general functions of the table "QV" (in ApplicationLua.cpp).
    void bindEngineFunctions();
    // Binds "getText", "hasText", "toNumberString" and "computerName" (in ApplicationLua.cpp).
    void bindTextFunctions();
    // Clears running when a quit was requested from outside (a signal); true when it did.
    bool takeQuitRequest();
    // The "Random" component's generator replaces the previous one.
    static void replaceRandom(std::unique_ptr<Random> generator);

    // The pump's extra source that the hand-over replaced; polled after it.
    std::function<bool()> previousMessageSource;
    // What a passing "HardwareCheck" opened, its test device kept on the game window, until the
    // "Renderer" entry takes it over instead of opening GL and making a device again.
    std::unique_ptr<platform::gfx::System> checkedSystem;
};

// How a text-input label hears that it lost the keyboard focus: the label class installs its
// notifier; without one nothing is told. Returns the notifier it replaces. Main thread only.
using InputFocusNotifier = void (*)(InputLabel* label, bool focused);
InputFocusNotifier setInputFocusNotifier(InputFocusNotifier notifier);

// The Lua function "hashPositive": 32-bit FNV-1 over the low byte of each code point of the text
// (for ASCII text the plain FNV-1 of its bytes).
uint32_t hashPositive(const utf8string& text);

}  // namespace QV
