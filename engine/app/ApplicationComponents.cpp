// Application: the component list of the application script, component creation and the wiring
// of the created components into the task manager and the message sender.
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/weak_ptr.hpp>

#include <memory>
#include <string>
#include <utility>

#include "engine/app/Application.h"
#include "engine/app/ApplicationComponents.h"
#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskRender.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/input/CheatManager.h"
#include "engine/input/InputHandler.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/DataGatherer.h"
#include "engine/net/GoogleAnalyticsUploader.h"
#include "engine/net/ReportFacts.h"
#include "engine/particles/ParticleManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/HardwareCheck.h"
#include "engine/render/RendererD3D.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceShader.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/scene/GameTree.h"
#include "engine/sound/ResourceSound.h"
#include "engine/sound/ResourceStream.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Layer.h"
#include "engine/ui/ResourceFont.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "engine/ui/Tooltip.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindowComponent.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/WindowPump.h"
#include "platform/gfx/System.h"

namespace QV {

// Hooks the window's fullscreen key to the tracker through a weak pointer, so the window never
// keeps the tracker alive; once the tracker is gone, a key press reports nothing.
void reportFullscreenKeys(GameWindowWin32& window, const boost::shared_ptr<AnalyticsTracker>& tracker) {
    boost::weak_ptr<AnalyticsTracker> weak = tracker;
    window.setFullscreenKeyHook([weak](bool toFullscreen) {
        if (auto live = weak.lock()) live->trackDisplaySwitch(toFullscreen);
    });
}

// Each argument may be null: without a handler nothing happens, and a missing task manager or
// sender only skips that registration.
void startInputHandler(const boost::shared_ptr<InputHandler>& handler, TaskManager* tasks, MessageSender* sender) {
    if (!handler) return;
    if (tasks) tasks->addTask(handler);
    if (sender) sender->addListener(handler.get());
}

namespace {

// Names the component list may hold that do nothing here, or whose components are not part of
// this program yet: they are accepted, unlike misspelt names, which are logged.
constexpr const char* kInertComponents[] = {
    "AppStartCursor", "DebugMenu", "ComponentMover", "Log", "PhysicsManager", "iCloud",
};

// Exact, case-sensitive comparison against each inert name in turn; "log" or "Log " is not inert
// and gets logged as unknown.
bool isInertComponent(const utf8string& name) {
    for (const char* inert : kInertComponents) {
        if (name == inert) return true;
    }
    return false;
}

}  // namespace

// Builds the components in the order the returned list's iteration yields them. After each
// accepted entry the window messages are drained, so a window made by an earlier entry keeps
// answering during a long start-up. The start cursor is switched off even when start-up stopped
// early.
bool Application::runApplicationScript() {
    if (!luaState) return false;
    LuaVar list = luaState->runFile(scriptPath, true);
    if (!list.isTable()) {
        log("Error: '" + scriptPath + "' gave no component list\n");
        return false;
    }
    for (const auto& pair : list) {
        const LuaVar& entry = pair.value();
        if (acceptsEntry(entry)) {
            initComponent(entry);
            // The empty body is intended: pumpWindowMessage handles one message per call, and the
            // loop stops at the first false or once an entry cleared running.
            while (running && pumpWindowMessage()) {
            }
        }
        // Checked after every entry, rejected ones included, so a signal received during start-up
        // stops it before the next component.
        takeQuitRequest();
        if (!running) break;
    }
    startCursor->setActive(false);
    return true;
}

// Accepts everything here; a game's override can filter entries, and it is also asked about the
// "Random" seed table and each file entry of "Lua".
bool Application::acceptsEntry(const LuaVar&) { return true; }

// Dispatches on the entry's "name" string through one if-chain. For example, an entry with name
// "TaskManager" reaches createTaskManager; an entry with a name that matches no branch and is not
// inert is only logged. Many branches depend on components made by earlier entries, so the list's
// order matters.
void Application::initComponent(const LuaVar& entry) {
    const utf8string name = entry.getField("name").toString();
    LuaState* lua = luaState.get();

    if (name == "Application") {
        // gameId is taken even without a Lua state; the globals below need one.
        gameId = entry.getField("gameId").toString();
        if (!lua) return;
        LuaVar globals = lua->getGlobals();
        // Copied as it is, so a missing "language" sets the global to nil; "gameVersion" is only
        // copied when it is a string.
        globals["language"] = entry.getField("language");
        LuaVar version = entry.getField("gameVersion");
        if (version.isString()) globals["gameVersion"] = version;
    } else if (name == "CheckInstance") {
        // checkInstance true means another instance took the command line; clearing running ends
        // start-up after this entry.
        if (checkInstance()) running = false;
    } else if (name == "GameTree") {
        // The tooltip factory below holds only a weak pointer to this tree, so it does not keep it
        // alive.
        gameTree = new GameTree(lua);
        // Tooltips are made over the tree as it is when their entry comes.
        if (objectFactory) {
            objectFactory->registerSharedFactory(
                "Tooltip", boost::make_shared<TooltipFactory<Tooltip, GameTree>>(WeakPtr<GameTree>(gameTree)));
        }
    } else if (name == "Tooltip") {
        createTooltipComponent(entry);
    } else if (name == "AnimTree") {
        if (!objectFactory) return;
        // Made through the factory by name; if that fails or is not an AnimTree the cast gives
        // null and no engine table entry is set.
        animTree = boost::dynamic_pointer_cast<AnimTree>(objectFactory->createSharedByName("AnimTree"));
        if (!animTree) return;
        // The tree gets a shared pointer to itself.
        animTree->setTree(animTree);
        if (lua) lua->getEngineTable()["animTree"] = animTree->getLuaTable();
    } else if (name == "Random") {
        LuaVar seed = entry.getField("seed");
        int64_t value = 0;
        // A truthy, accepted "seed" table gives the seed from its "value" field: seed = { value =
        // 42 } makes Random(42). A missing seed, false, or a rejected table seeds from the clock
        // in milliseconds.
        if (seed.toBool() && acceptsEntry(seed)) {
            value = luaNumberToInteger<int64_t>(seed.getField("value").toNumber());
        } else {
            value = getTimeMs();
        }
        // The data manager lets go of the old generator before it is destroyed.
        auto generator = std::make_unique<Random>(value);
        // Pointed at the new generator before replaceRandom destroys the old one, so the data
        // manager never holds a freed generator.
        if (dataManager) dataManager->setRandom(generator.get());
        replaceRandom(std::move(generator));
    } else if (name == "SettingsManager") {
        createSettings(entry);
        // An override of createSettings may leave no settings; then nothing is loaded or exposed.
        if (!gameSettings) return;
        gameSettings->load();
        if (lua) lua->getEngineTable()["settings"] = gameSettings->getSettings();
    } else if (name == "PlayerManager") {
        createPlayerManager(entry);
    } else if (name == "DataGatherer") {
        createDataGathererComponent(entry);
    } else if (name == "Tracker") {
        createTrackerComponent(entry);
    } else if (name == "ResourceManager") {
        createResourceManagerComponent(entry);
    } else if (name == "SoundManager") {
        createSoundManagerComponent();
    } else if (name == "RunScripts") {
        // Needs the resource manager from an earlier "ResourceManager" entry; otherwise only
        // logged.
        if (resourceManager) {
            resourceManager->runScripts();
        } else {
            log("Application: \"RunScripts\" before \"ResourceManager\": no scripts run\n");
        }
    } else if (name == "AddLocalisedPackages") {
        mountLocalisedPackages();
    } else if (name == "TaskManager") {
        createTaskManager(entry);
    } else if (name == "ArchiveManager") {
        // The ArchiveManager base configures itself from this entry.
        configure(entry);
    } else if (name == "GameWindow") {
        createGameWindowComponent(entry);
    } else if (name == "HardwareCheck") {
        // Set before the check, so programs the test device links are cached with the same folder
        // the renderer later uses.
        keepShaderPrograms();
        // On the game window, so that the renderer can take over the tested device. What a
        // failing machine is told is the check's own message box.
        HardwareCheck::Host host;
        // Only a GameWindowWin32 gives a window id; without one the host keeps its default.
        if (auto* window = dynamic_cast<GameWindowWin32*>(gameWindow.get())) host.windowId = window->getWindowId();
        HardwareCheck check(lua, std::move(host));
        // A passing check keeps its system for the "Renderer" entry; a failing one ends start-up
        // after this entry.
        if (check.run(entry.getField("usingBuffering").toBool())) {
            checkedSystem = check.takeSystem();
        } else {
            running = false;
        }
    } else if (name == "Renderer") {
        // The cache folder is set again in case no "HardwareCheck" entry came first.
        keepShaderPrograms();
        createRendererComponent(entry);
    } else if (name == "ParticleManager") {
        // Over the renderer as it is now: before "Renderer" no texture can be made (the device
        // logs that once) and particles draw untextured.
        particleManager = boost::make_shared<ParticleManager>();
        Random* random = getRandom();
        // The shared generator's 32 bits, or without "Random" the clock's low 32 bits, widened to
        // 64: a clock of 0x100000005 ms gives seed 5.
        const auto seed = static_cast<uint64_t>(static_cast<uint32_t>(random ? random->next(32) : getTimeMs()));
        particleManager->createLibrary(renderer.get(), seed);
        // Registered as the manager the particle code reaches globally; a second entry replaces
        // it.
        ParticleManager::setApplicationManager(particleManager);
    } else if (name == "InputHandler") {
        // Over the window and the tree as they are now; either may still be missing.
        releaseInputHandler();
        inputHandler = createInputHandlerComponent(gameWindow, gameTree);
    } else if (name == "SceneManager") {
        createSceneManagerComponent();
    } else if (name == "activateScene") {
        activateSceneComponent(entry);
    } else if (name == "CheatManager") {
        // Before "SceneManager" it gets none, and cheats then run without a target.
        cheatManager = createCheatManagerComponent(inputHandler, sceneManager.get());
    } else if (name == "Lua") {
        // The data manager is made even without a Lua state; only the files need one.
        createDataManager(entry);
        if (!lua) return;
        LuaVar files = entry.getField("files");
        // A missing or non-table "files" gives a count of zero and runs nothing.
        const int count = files.isTable() ? files.length() : 0;
        for (int i = 1; i <= count; ++i) {
            LuaVar file = files.getIndex(i);
            if (!acceptsEntry(file)) continue;
            const utf8string path = file.getField("file").toString();
            if (path.empty()) {
                log("Application: entry " + utf8string(std::to_string(i)) + " of the files of \"Lua\" names no file\n");
                continue;
            }
            LuaVar reloadable = file.getField("reloadable");
            // Runs with true unless "reloadable" is exactly the boolean false: reloadable = false
            // passes false, while a missing value, nil or the string "false" pass true.
            lua->runFile(path, !(reloadable.isBoolean() && !reloadable.toBool()));
        }
    } else if (!isInertComponent(name)) {
        log("Application: unknown component \"" + name + "\" ignored\n");
    }
}

// The old tooltip is released first even when no new one can be made, so a failing second entry
// leaves the game with none.
void Application::createTooltipComponent(const LuaVar& entry) {
    releaseTooltip();
    if (!objectFactory) return;
    // The shared "Tooltip" factory exists only after "GameTree"; its absence is logged.
    if (!objectFactory->findSharedFactory("Tooltip")) {
        log("Application: \"Tooltip\" before \"GameTree\": no tooltips\n");
        return;
    }
    // A failed creation or a non-Tooltip result leaves tooltip null.
    tooltip = boost::dynamic_pointer_cast<Tooltip>(objectFactory->createShared("Tooltip", entry));
}

// Out of the tasks and global listeners before its renderer link is cut, so no update or event
// reaches it afterwards; then dropped.
void Application::releaseTooltip() {
    if (!tooltip) return;
    if (taskManager) taskManager->removeTask(tooltip);
    if (inputHandler) inputHandler->removeGlobalListener(tooltip.get());
    tooltip->setRenderer(nullptr);
    tooltip.reset();
}

void Application::createSceneManagerComponent() {
    // Held so the old manager stays alive for the comparison below; its address cannot be reused
    // by the new one while held.
    boost::shared_ptr<SceneManager> previousManager = sceneManager;
    // The data manager is looked up at each use (null here): a later "Lua" entry replaces it.
    sceneManager = boost::make_shared<SceneManager>(gameTree.get(), animTree.get(), luaState.get(), nullptr,
                                                    objectFactory.get());
    // The tracker is looked up at each report, so one made by a later "Tracker" entry is used too.
    sceneManager->setScreenViewReporter([this](const utf8string& screenName) {
        if (analyticsTracker) analyticsTracker->trackScreen(screenName);
    });
    // A cheat manager made before this entry must not keep asking the manager it replaces.
    if (cheatManager && previousManager && cheatManager->getScenes() == previousManager.get()) {
        cheatManager->setScenes(sceneManager.get());
    }
    if (!objectFactory) return;
    SceneManager* made = sceneManager.get();
    // Replaces earlier factories of these names; they now make nodes bound to the new manager.
    objectFactory->registerFactory("Dialog", boost::make_shared<NodeFactory<Dialog, SceneManager>>(made));
    objectFactory->registerFactory("Scene", boost::make_shared<NodeFactory<Scene, SceneManager>>(made));
    objectFactory->registerFactory("SceneTransition",
                                   boost::make_shared<NodeFactory<SceneTransition, SceneManager>>(made));
    // Layers are made without a scene manager.
    objectFactory->registerFactory("Layer", boost::make_shared<NodeFactory<Layer>>());
}

// The scene is added with an empty second argument when the manager does not know it, then
// requested; the switch itself happens at the manager's first update.
void Application::activateSceneComponent(const LuaVar& entry) {
    const utf8string name = entry.getField("scene").toString();
    if (!sceneManager) {
        log("Application: \"activateScene\" before \"SceneManager\": no scene started\n");
        return;
    }
    if (!sceneManager->findScene(name)) sceneManager->addScene(name, utf8string());
    sceneManager->gotoSceneByName(name);
}

void Application::createGameWindowComponent(const LuaVar& entry) {
    bool settingsFullscreen = false;
    // Without settings no fullscreen choice is passed, so the setup decides from the entry alone.
    if (gameSettings) settingsFullscreen = gameSettings->getBool("fullscreen");
    // The current built-for size is passed in and the setup's values replace it, as does the
    // fullscreen choice later applied by startTasks.
    const GameWindowSetup setup = readGameWindowSetup(entry, luaState.get(), builtForWidth, builtForHeight,
                                                      gameSettings ? &settingsFullscreen : nullptr);
    builtForWidth = setup.builtForWidth;
    builtForHeight = setup.builtForHeight;
    fullScreen = setup.fullScreen;
    // A second entry replaces the window; the first one closes instead of staying on screen.
    releaseGameWindow();
    boost::shared_ptr<GameWindowWin32> window = createGameWindow(setup, this);
    gameWindow = window;
    // The failed window object is still stored in gameWindow; later code tests windowExists rather
    // than null.
    if (!window->windowExists()) {
        // Nothing could be shown and nothing could close the program: start-up ends here.
        log("Error: Couldn't open the game window\n");
        running = false;
        return;
    }
    // The cursor accessor holds the window weakly, returning null once the window is dropped.
    boost::weak_ptr<GameWindow> weak = gameWindow;
    setCursorsAccessor([weak]() -> WindowCursors* {
        boost::shared_ptr<GameWindow> w = weak.lock();
        return w ? &w->getCursors() : nullptr;
    });
    // Shown only once a window exists; runApplicationScript turns it off at the end.
    startCursor->setActive(true);
    bindWindowFunctions();
}

void Application::keepShaderPrograms() {
    // Beside the saved data: a later start loads the linked programs instead of compiling them.
    const utf8string saved = getSavedDataDirectory();
    // Saved data at "D" gives "D/shaders"; an empty saved-data folder passes an empty path.
    platform::gfx::setProgramCacheFolder(saved.empty() ? std::string() : saved.str() + "/shaders");
}

void Application::createRendererComponent(const LuaVar& entry) {
    LuaState* lua = luaState.get();
    // Registers the Lua class once; later entries see it defined and skip this.
    if (lua && !isLuaClassDefined(lua, "Renderer")) Renderer::registerLuaClass(lua);
    // A second entry replaces the renderer; the first one lets its device go first.
    releaseRenderer();
    auto made3d = boost::make_shared<RendererD3D>(gameWindow.get(), this);
    if (checkedSystem) {
        // The hardware check's GL and device, once; a later start of this renderer opens its own.
        auto handed = std::make_shared<std::unique_ptr<platform::gfx::System>>(std::move(checkedSystem));
        made3d->setSystemOpener([handed](platform::gfx::OpenError& error) -> std::unique_ptr<platform::gfx::System> {
            // The first open gets the checked system and empties the holder; each later open goes
            // back to opening GL.
            if (!*handed) return platform::gfx::openGlSystem(error);
            error = platform::gfx::OpenError::none;
            return std::move(*handed);
        });
    }
    renderer = made3d;
    renderer->setup(entry);
    const int32_t code = renderer->init();
    // A failure shows the error text with its code, e.g. code 3 gives "<text> [3].", and ends
    // start-up after this entry.
    if (code != 0) {
        showMessageBox(Renderer::getErrorText(code) + " [" + utf8string(std::to_string(code)) + "].",
                       "Graphics initialization failed");
        running = false;
    }
    // On failure or without a factory, the image, font and shader resource kinds stay
    // unregistered.
    if (code != 0 || !objectFactory) return;
    // The resource kinds the renderer makes.
    Renderer* made = renderer.get();
    objectFactory->registerSharedFactory("Image", boost::make_shared<ResourceFactory<ResourceImage, Renderer>>(made));
    objectFactory->registerSharedFactory("Font", boost::make_shared<ResourceFactory<ResourceFont, Renderer>>(made));
    objectFactory->registerSharedFactory("PixelShader",
                                         boost::make_shared<ResourceFactory<ResourcePixelShader, Renderer>>(made));
    objectFactory->registerSharedFactory("VertexShader",
                                         boost::make_shared<ResourceFactory<ResourceVertexShader, Renderer>>(made));
}

void Application::createSoundManagerComponent() {
    // A second entry replaces the manager; the first one leaves the tasks and listeners first.
    if (soundManager) {
        if (taskManager) taskManager->removeTask(soundManager);
        removeListener(soundManager.get());
        soundManager.reset();
    }
    // The window is fetched at each call, so a window replaced later is the one the manager sees.
    soundManager = boost::make_shared<SoundManager>(luaState.get(), [this]() { return gameWindow.get(); });
    applySettingsVolumes();
    if (!objectFactory) return;
    SoundManager* made = soundManager.get();
    objectFactory->registerSharedFactory("Stream",
                                         boost::make_shared<ResourceFactory<ResourceStream, SoundManager>>(made));
    objectFactory->registerSharedFactory("Sound", boost::make_shared<ResourceFactory<ResourceSound, SoundManager>>(made));
}

void Application::applySettingsVolumes() {
    // Both the manager and the settings are needed; otherwise volumes stay as they are.
    if (!soundManager || !gameSettings) return;
    soundManager->setMusicVolume(gameSettings->getMusicVolume());
    soundManager->setSoundVolume(gameSettings->getSoundVolume());
}

void Application::createResourceManagerComponent(const LuaVar& entry) {
    createResourceManager(entry);
    if (!resourceManager) return;
    utf8string file;
    // Up to three lists are added in order: the compiled list (must be a valid Lua file), the
    // localised one and the plain "file" (both must exist).
    if (entry.tryGetStringField("compiledFile", file) && !file.empty() && luaState && luaState->isValidFile(file)) {
        resourceManager->addResourceList(file);
    }
    if (entry.tryGetStringField("localizedCompiledFile", file) && !file.empty() && exists(file)) {
        resourceManager->addResourceList(file);
    }
    // Overwritten here, so a value left from the optional fields above is never reused.
    file = entry.getField("file").toString();
    if (!file.empty() && exists(file)) resourceManager->addResourceList(file);
    resourceManager->loadResourceLists();
    // A list may have changed the built-for size the window scales by.
    if (gameWindow && renderer) gameWindow->updateSize();
}

void Application::createResourceManager(const LuaVar& entry) {
    // The old manager leaves the listeners before being replaced; startTasks adds the current one.
    if (resourceManager) removeListener(resourceManager.get());
    resourceManager = boost::make_shared<ResourceManager>(luaState.get(), objectFactory.get());
    utf8string sku;
    if (entry.tryGetStringField("sku", sku)) resourceManager->setSku(sku);
    resourceManager->setWorkFolder(workDirectory);
    // Lists that set a built-for size update this application through setBuiltFor.
    resourceManager->setBuiltForHandler([this](int32_t width, int32_t height) { setBuiltFor(width, height); });
}

void Application::releaseRenderer() {
    if (!renderer) return;
    removeListener(renderer.get());
    // The renderer object stays; only its device objects go, and it no longer receives messages.
    renderer->release();
}

void Application::releaseGameWindow() {
    if (!gameWindow) return;
    // Order matters: the window is closed and its cursors emptied before the accessor is cleared
    // and the window dropped.
    gameWindow->destroyWindow();
    gameWindow->releaseCustomCursors();
    // Requests made of this window (the start-up cursor among them) go with it.
    startCursor->release();
    setCursorsAccessor({});
    gameWindow.reset();
}

void Application::releaseInputHandler() {
    if (!inputHandler) return;
    if (taskManager) taskManager->removeTask(inputHandler);
    releaseInputHandlerComponent(inputHandler, this);
    inputHandler.reset();
}

// Qualified to call the free function; unqualified, the name would resolve to this member and
// recurse.
void Application::createTaskManager(const LuaVar& entry) { taskManager = QV::createTaskManager(entry); }

void Application::createPlayerManager(const LuaVar&) {
    playerManager = boost::make_shared<PlayerManager>(luaState.get(), true);
    // Loaded at once, so profiles exist for every later entry.
    playerManager->load();
}

void Application::createSettings(const LuaVar&) { gameSettings = boost::make_shared<GameSettings>(luaState.get()); }

void Application::createDataManager(const LuaVar&) {
    dataManager = boost::make_shared<DataManager>(objectFactory.get(), luaState.get());
    // Null when "Random" comes later; that entry then sets the generator.
    dataManager->setRandom(getRandom());
}

void Application::createDataGathererComponent(const LuaVar& entry) {
    utf8string url;
    // A missing "datagatherUrl" leaves the url empty.
    entry.tryGetStringField("datagatherUrl", url);
    const auto interval = static_cast<int32_t>(luaNumberToInteger<int64_t>(entry.getField("uploadInterval").toNumber()));
    dataGatherer = boost::make_shared<DataGatherer>(interval, url, luaState.get());
    ApplicationFacts facts;
    // False when no window exists yet, so this reports what the list built before this entry.
    facts.fullscreen = gameWindow && gameWindow->isFullscreen();
    facts.buildType = getBuildType();
    facts.title = getReportedGameName(luaState.get());
    dataGatherer->start(facts, MachineFacts::query());
    LuaVar settings = dataGatherer->getSettingsData();
    // The language is added only when the gatherer gives a settings table.
    if (settings.isTable()) settings.setNamedField("language", LuaVar::fromString(luaState.get(), getLanguage()));
}

void Application::createTrackerComponent(const LuaVar& entry) {
    const auto interval = static_cast<int32_t>(luaNumberToInteger<int64_t>(entry.getField("uploadInterval").toNumber()));
    analyticsTracker = boost::make_shared<AnalyticsTracker>(interval);
    LuaVar names = entry.getField("uploaders");
    // A non-table "uploaders" leaves a tracker with no uploaders.
    if (!names.isTable()) return;
    const utf8string title = getReportedGameName(luaState.get());
    for (int i = 1; i <= names.length(); ++i) {
        LuaVar name = names.getIndex(i);
        // No endpoint of ours: such an uploader keeps and sends nothing.
        if (name.isString() && name.toString() == "GoogleAnalytics") {
            analyticsTracker->addUploader(boost::make_shared<GoogleAnalyticsUploader>(
                GoogleAnalyticsUploader::kDefaultEndpoint, GoogleAnalyticsUploader::kDefaultPropertyId, title));
        }
    }
}

// Called once after the component list. Order of addTask and addListener sets the order tasks and
// listeners run each frame.
void Application::startTasks() {
    // The scene manager comes first among the tasks and the listeners: a switch it makes is
    // seen by the input, the tick and the drawing of the same frame.
    if (sceneManager) {
        if (taskManager) taskManager->addTask(sceneManager);
        addListener(sceneManager.get());
    }
    startInputHandler(inputHandler, taskManager.get(), this);
    // After the input handler, so the pointer it saw this frame is the one searched; first among
    // the global listeners, though it never takes a message, so it sees every move.
    if (tooltip) {
        if (taskManager) taskManager->addTask(tooltip);
        if (inputHandler) inputHandler->addGlobalListener(tooltip.get(), true);
    }
    // Made even without a task manager, though then it is never added.
    tickTask = boost::make_shared<TaskTickUpdate>(gameTree, animTree, this);
    if (taskManager) taskManager->addTask(tickTask);
    if (renderer) {
        renderTask = boost::make_shared<TaskRender>(gameTree, renderer.get());
        if (taskManager) taskManager->addTask(renderTask);
    }
    if (soundManager) {
        if (taskManager) taskManager->addTask(soundManager);
        addListener(soundManager.get());
    }
    if (taskManager) {
        // Made only with a task manager; the renderer pointer may be null when no renderer was
        // made.
        purgeTask = boost::make_shared<TaskPurge>(gameTree, animTree, renderer.get());
        taskManager->addTask(purgeTask);
        if (playerManager) taskManager->addTask(playerManager);
        if (dataGatherer) taskManager->addTask(dataGatherer);
        if (analyticsTracker) taskManager->addTask(analyticsTracker);
    }
    // Fullscreen key reporting needs both a GameWindowWin32 and a tracker.
    if (auto* window = dynamic_cast<GameWindowWin32*>(gameWindow.get()); window && analyticsTracker) {
        reportFullscreenKeys(*window, analyticsTracker);
    }
    if (renderer) addListener(renderer.get());
    if (gameSettings) {
        // The settings' cursor choice reaches the window before the settings start listening.
        if (gameWindow) gameWindow->setCustomCursorsEnabled(gameSettings->getBool("customcursors"));
        addListener(gameSettings.get());
    }
    // Uses the fullscreen value the window setup chose, or true when no "GameWindow" entry ran.
    if (gameWindow) gameWindow->applyFullscreen(fullScreen);
    if (resourceManager) addListener(resourceManager.get());
    // The settings may have changed since the manager was made.
    applySettingsVolumes();
    // Text functions are bound after every component is in place; onTasksStarted is the game's
    // last hook.
    bindTextFunctions();
    onTasksStarted();
}

}  // namespace QV
