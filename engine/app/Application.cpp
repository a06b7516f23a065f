// Application: construction, start-up, the main loop, messages, shutdown and the release order.
// The component list is in ApplicationComponents.cpp, the Lua functions in ApplicationLua.cpp.
#include "engine/app/Application.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/iMessageListener.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/DataGatherer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/saves/SavesHost.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "engine/window/WindowPump.h"
#include "platform/gfx/System.h"
#include "platform/system/Clock.h"
#include "platform/system/SingleInstance.h"
#include "platform/window/Video.h"

namespace QV {
namespace {

constexpr uint32_t kIdleSleepMs = 40;
// The arrow with the hourglass, shown while the component list is built.
constexpr int32_t kStartCursorId = 5;
// How long shutdown waits for each uploader thread.
constexpr int64_t kUploaderWaitMs = 8000;

Application* gInstance = nullptr;

// Written by signal handlers, so it must be lock-free; read and cleared on the main thread.
std::atomic<bool> gQuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the quit flag is set from signal handlers");

// The process's shared generator; it holds no Lua value, so a static owner is safe.
std::unique_ptr<Random> gRandom;

InputFocusNotifier gFocusNotifier = nullptr;

// The engine's accessors answer from the live application.
LuaState* applicationLuaState() { return gInstance ? gInstance->getLuaState() : nullptr; }
ArchiveManager* applicationArchiveManager() { return gInstance; }
ObjectFactory* applicationObjectFactory() { return gInstance ? gInstance->getObjectFactory() : nullptr; }
Renderer* applicationRenderer() { return gInstance ? gInstance->getRenderer() : nullptr; }
ResourceManager* applicationResourceManager() { return gInstance ? gInstance->getResourceManager() : nullptr; }
AnimTree* applicationAnimTree() { return gInstance ? gInstance->getAnimTree() : nullptr; }
DataManager* applicationDataManager() { return gInstance ? gInstance->getDataManager() : nullptr; }
SceneManager* applicationSceneManager() { return gInstance ? gInstance->getSceneManager() : nullptr; }
MessageSender* applicationSender() { return gInstance; }
utf8string applicationDeviceId() {
    PlayerManager* players = gInstance ? gInstance->getPlayerManager() : nullptr;
    return players ? players->getUniqueDeviceId() : utf8string();
}

// The accessors that were installed before the application: put back by its destructor, so a
// test's own accessors survive an application made inside it.
struct SavedAccessors {
    LuaStateAccessor luaState = nullptr;
    ArchiveManagerAccessor archiveManager = nullptr;
    NodeFactoryAccessor nodeFactory = nullptr;
    AnimTreeAccessor animTree = nullptr;
    DataManagerAccessor dataManager;
    SceneManagerAccessor sceneManager = nullptr;
    SenderAccessor sender;
    DeviceIdAccessor deviceId = nullptr;
    RendererAccessor renderer = nullptr;
    ResourceManagerAccessor resourceManager = nullptr;
    SavesHost savesHost;
    DefaultCloseAction closeAction = nullptr;
    InputFocusHost focusHost;
    InputFocusNotifier focusNotifier = nullptr;
    ButtonEventTracker buttonTracker;
};
SavedAccessors gSaved;

// The window's default close, for a window without a close handler of its own.
void stopApplication() {
    if (gInstance) gInstance->setRunning(false);
}

}  // namespace

InputFocusNotifier setInputFocusNotifier(InputFocusNotifier notifier) { return std::exchange(gFocusNotifier, notifier); }


Application::Application(const utf8string& scriptPath)
    : scriptPath(scriptPath), startCursor(std::make_unique<CursorHandle>(kStartCursorId)) {
    luaState = boost::make_shared<LuaState>();
    std::srand(getTimeMs());
    // The HTTP library is loaded by the first connection, not here: most runs never connect.
    if (!gInstance) {
        gInstance = this;
        gSaved.luaState = setApplicationLuaStateAccessor(&applicationLuaState);
        gSaved.archiveManager = setArchiveManagerAccessor(&applicationArchiveManager);
        gSaved.nodeFactory = setNodeFactoryAccessor(&applicationObjectFactory);
        gSaved.animTree = setApplicationAnimTreeAccessor(&applicationAnimTree);
        gSaved.dataManager = setApplicationDataManagerAccessor(&applicationDataManager);
        gSaved.sceneManager = setApplicationSceneManagerAccessor(&applicationSceneManager);
        gSaved.sender = setApplicationSenderAccessor(&applicationSender);
        gSaved.deviceId = setUniqueDeviceIdAccessor(&applicationDeviceId);
        gSaved.renderer = setApplicationRendererAccessor(&applicationRenderer);
        gSaved.resourceManager = setApplicationResourceManagerAccessor(&applicationResourceManager);
        SavesHost host;
        host.savedDataDirectory = [] { return gInstance ? gInstance->getSavedDataDirectory() : utf8string(); };
        host.objectFactory = &applicationObjectFactory;
        host.random = []() -> Rand* { return Application::getRandom(); };
        host.sender = &applicationSender;
        gSaved.savesHost = setSavesHost(host);
        gSaved.closeAction = setDefaultCloseAction(&stopApplication);
        // Text fields take and give up the application's one focus, and hear when it moves.
        InputFocusHost focus;
        focus.take = [](InputLabel* field) {
            if (gInstance) gInstance->setFocusedInputLabel(field);
        };
        focus.drop = [](InputLabel* field) {
            if (gInstance) gInstance->clearFocusedInputLabel(field);
        };
        focus.sender = []() -> MessageSender* { return gInstance; };
        gSaved.focusHost = setInputFocusHost(focus);
        gSaved.focusNotifier = setInputFocusNotifier(&InputLabel::applicationFocusNotifier);
        // Button clicks go to the tracker while there is one.
        gSaved.buttonTracker = setButtonEventTracker(
            [](const utf8string& category, const utf8string& action, const utf8string& label) {
                AnalyticsTracker* tracker = gInstance ? gInstance->getAnalyticsTracker() : nullptr;
                if (tracker) tracker->trackEvent(category, action, label);
            });
    } else {
        log("Application: another application exists already; this one is not the instance\n");
    }
}

Application::~Application() {
    // Only when start-up ended without shutdown and releaseComponents (an application destroyed
    // right after init): otherwise the holders are empty by now.
    if (playerManager) playerManager->save(true);
    if (gameSettings) {
        gameSettings->markShutdownCorrect();
        gameSettings->save();
    }
    Application::releaseComponents();
    releaseInstanceLock();
    startCursor->release();
    focusedInputLabel = nullptr;
    if (gInstance == this) {
        setButtonEventTracker(std::move(gSaved.buttonTracker));
        setInputFocusNotifier(gSaved.focusNotifier);
        setInputFocusHost(gSaved.focusHost);
        setDefaultCloseAction(gSaved.closeAction);
        setSavesHost(gSaved.savesHost);
        setApplicationResourceManagerAccessor(gSaved.resourceManager);
        setApplicationRendererAccessor(gSaved.renderer);
        setUniqueDeviceIdAccessor(gSaved.deviceId);
        setApplicationSenderAccessor(std::move(gSaved.sender));
        setApplicationSceneManagerAccessor(gSaved.sceneManager);
        setApplicationDataManagerAccessor(std::move(gSaved.dataManager));
        setApplicationAnimTreeAccessor(gSaved.animTree);
        setNodeFactoryAccessor(gSaved.nodeFactory);
        setArchiveManagerAccessor(gSaved.archiveManager);
        setApplicationLuaStateAccessor(gSaved.luaState);
        gSaved = SavedAccessors();
        gInstance = nullptr;
    }
}

Application* Application::instance() { return gInstance; }

void Application::destroyInstance() {
    // The destructor clears the pointer itself.
    delete gInstance;
    gInstance = nullptr;
}

void Application::requestQuit() { gQuitRequested.store(true); }

bool Application::takeQuitRequest() {
    if (!gQuitRequested.exchange(false)) return false;
    running = false;
    return true;
}

Random* Application::getRandom() { return gRandom.get(); }

void Application::replaceRandom(std::unique_ptr<Random> generator) { gRandom = std::move(generator); }

// ---- Start-up

void Application::run() {
    init();
    if (running) {
        mainLoop();
        shutdown();
    }
    // Also after a failed start-up: whatever was created is released.
    finish();
}

void Application::init() {
    if (!findWorkingDirectory("main.dat") && !findWorkingDirectory(scriptPath)) {
        log("Error: Couldn't find '" + scriptPath + "' nor 'main.dat'\n");
        running = false;
    }
    // The window's GL loads meanwhile: the scripts and the settings below need none of it.
    if (running) platform::window::warmUpGl();
    // Once for the whole run; without a display the window component fails on its own. Started
    // right after the warm-up: SDL's start loads a library of its own first, and the loader lets
    // one thread load at a time, so started later it would wait for the whole GL driver's load
    // and then run after it instead of alongside it.
    if (running) platform::window::initVideo();
    // Also without a working folder: the Lua functions and tables exist in every case.
    registerLuaFunctions();
    if (running) runApplicationScript();
    if (running) startTasks();
    if (running) onInitialized();
}

void Application::finish() { releaseComponents(); }

bool Application::findWorkingDirectory(const utf8string& fileName) {
    const utf8string remembered = getCurrentDirectory();
    const utf8string programFolder = getModuleDirectory();
    setCurrentDirectory(programFolder);
    for (const utf8string& candidate : {remembered, programFolder}) {
        // A starting folder that no longer exists has no name; the program's folder is then
        // the only candidate.
        if (candidate.empty()) continue;
        workDirectory = candidate;
        setCurrentDirectory(candidate);
        if (isFile(fileName)) return true;
    }
    setCurrentDirectory(remembered);
    return false;
}

void Application::registerLuaFunctions() {
    LuaState* lua = luaState.get();
    if (!lua || !lua->isOpen()) {
        log("Error: the Lua interpreter could not be started\n");
        running = false;
        return;
    }
    bindEngineFunctions();
    LuaVar globals = lua->getGlobals();
    for (const char* table : {"texts", "setups", "scenes", "dialogs", "blueprints"}) globals[table].ensureTable();

    mountPackages();
    if (!exists("engine/core.lua")) {
        log("Error: Couldn't find 'engine/core.lua'\n");
        running = false;
        return;
    }
    lua->runFile("engine/core.lua", true);
    objectFactory = boost::make_shared<ObjectFactory>(lua);
    registerClasses();
    lua->runFile("engine/sprites.lua", true);
    lua->runFile("engine/modifiers.lua", true);
    LuaObject::registerLuaClass(lua);
}

void Application::mountPackages() {
    registerArchive("main_pkg", "main.dat", false);
    const utf8string base = workDirectory.empty() ? utf8string() : workDirectory + "/";
    registerArchive("work_main_pkg", base + "main.dat", false);
    registerArchive("work", workDirectory, false);
}

void Application::mountLocalisedPackages() {
    utf8string language = "English";
    if (luaState) {
        LuaVar global = luaState->getGlobals().getField("language");
        if (global.isString()) language = global.toString();
    }
    registerArchive("main_pkg_loc", "main.dat", false, language + ".lproj");
    const utf8string base = workDirectory.empty() ? utf8string() : workDirectory + "/";
    // The archive manager turns "%l" into the language followed by ".lproj".
    registerArchive("loc1", base + "%l", false);
    registerArchive("loc2", base + "localization/%l", false);
    if (!base.empty()) registerArchive("loc3", "localization/%l", false);
}

void Application::registerClasses() {
    if (objectFactory) registerEngineClasses(*objectFactory, luaState.get());
}

bool Application::checkInstance() {
    // A second "CheckInstance" entry: this process is the instance already.
    if (instanceLock && instanceLock->role() == platform::sys::SingleInstance::Role::first) return false;
    auto lock = std::make_unique<platform::sys::SingleInstance>();
    switch (lock->acquire(gameId.str())) {
        case platform::sys::SingleInstance::Role::first:
            instanceLock = std::move(lock);
            // Later starts connect while this one runs; the pump reads them between messages.
            previousMessageSource = setExtraWindowMessageSource([this] { return pollHandOver(); });
            return false;
        case platform::sys::SingleInstance::Role::second:
            // The running instance takes over whether or not the text arrives (logged if not).
            lock->handOver(platform::sys::SingleInstance::ownCommandLine());
            return true;
        case platform::sys::SingleInstance::Role::none:
        case platform::sys::SingleInstance::Role::unavailable: break;
    }
    return false;
}

bool Application::pollHandOver() {
    std::vector<std::string> texts;
    if (!instanceLock || instanceLock->poll(texts) == 0) {
        // Held by copy: the source may be replaced while it runs.
        std::function<bool()> previous = previousMessageSource;
        return previous && previous();
    }
    for (std::string& text : texts) {
        // The user started the game again: the running one comes to the front.
        if (auto* window = dynamic_cast<GameWindowWin32*>(gameWindow.get())) window->restoreAndRaise();
        // Any local program of this user can send it: listeners must treat it as untrusted.
        Message message(kMessageCommandLine, new TemplateMessageData<utf8string>(utf8string(std::move(text))));
        send(&message, 2);
    }
    return true;
}

void Application::releaseInstanceLock() {
    if (!instanceLock) return;
    setExtraWindowMessageSource(std::move(previousMessageSource));
    previousMessageSource = nullptr;
    instanceLock.reset();
}

void Application::onInitialized() {}

void Application::onTasksStarted() {}

// ---- Main loop

void Application::mainLoop() {
    while (running) {
        if (takeQuitRequest()) break;
        // Window messages are drained before any frame work.
        if (pumpWindowMessage()) continue;
        // A frame needs a window that shows it: none while it is minimised or the session is
        // locked, but the messages above still flow.
        if (gameWindow && gameWindow->canRunFrame() && taskManager) {
            taskManager->tick();
        } else {
            platform::sys::sleepMs(kIdleSleepMs);
        }
    }
}

// ---- Messages

void Application::dispatch(Message* message, QVVector<iMessageListener*>* emptyEntries) {
    MessageSender::dispatch(message, emptyEntries);
    if (!message) return;
    if (message->type == kMessageRelayout) {
        if (!gameTree) return;
        // Held for the walk: a layout may run scripts that replace the tree.
        SmartPtr<GameTree> root = gameTree;
        GameNode::findFirst(root.get(), [](GameNode* node) {
            node->layout();
            return 0;
        });
    } else if (message->type == kMessageStringPair) {
        if (auto* pair = message->getPayloadAs<StringPairMessage>()) onStringPairMessage(pair);
    }
}

void Application::onStringPairMessage(StringPairMessage*) {}

void Application::externalRequest(int32_t, const utf8string&) {}

bool Application::isExternalSession() { return false; }

utf8string Application::getBuildType() { return {}; }

utf8string Application::getSavedDataDirectory() { return composeSavedDataDirectory(gameId); }

// ---- Properties

void Application::setBuiltFor(int32_t width, int32_t height) {
    builtForWidth = width;
    builtForHeight = height;
    if (gameWindow) gameWindow->setBuiltFor(width, height);
}

void Application::setFocusedInputLabel(InputLabel* label) {
    if (label == focusedInputLabel) return;
    if (InputLabel* previous = std::exchange(focusedInputLabel, nullptr)) {
        if (gFocusNotifier) gFocusNotifier(previous, false);
    }
    focusedInputLabel = label;
}

void Application::clearFocusedInputLabel(InputLabel* label) {
    if (!label || label != focusedInputLabel) return;
    focusedInputLabel = nullptr;
    if (gFocusNotifier) gFocusNotifier(label, false);
}

void Application::trackLevelScreen(int32_t episode, int32_t day, int32_t level) {
    if (analyticsTracker) analyticsTracker->trackLevelScreen(episode, day, level);
}

// ---- Shutdown

void Application::shutdown() {
    if (playerManager) playerManager->save(true);
    if (gameSettings) {
        gameSettings->markShutdownCorrect();
        gameSettings->save();
    }
}

void Application::releaseComponents() {
    // A start-up that ended before its window waits for the GL warm-up here.
    platform::window::endGlWarmUp();
    // 1. The scenes leave the screen while everything they may call in their callbacks lives.
    if (sceneManager) sceneManager->hideScenes();
    // 2.
    releaseGameWindow();
    // 3.
    dataManager.reset();
    playerManager.reset();
    if (resourceManager) removeListener(resourceManager.get());
    resourceManager.reset();
    objectFactory.reset();
    // 4. The renderer lets its device objects go; it is dropped in step 9. A device the hardware
    //    check kept for a renderer that never came goes now.
    checkedSystem.reset();
    releaseRenderer();
    // 5. The task manager goes before the tasks it lists, so they are told (onRemove) while
    //    their references still hold. The tooltip leaves first, its box before the tree goes.
    releaseTooltip();
    particleManager.reset();
    taskManager.reset();
    renderTask.reset();
    tickTask.reset();
    purgeTask.reset();
    releaseInputHandler();
    soundManager.reset();
    gameSettings.reset();
    cheatManager.reset();
    sceneManager.reset();
    animTree.reset();
    gameTree = nullptr;
    // 6-7. The telemetry and analytics uploaders get up to 8 s each to finish; a wait that times
    //      out stops the upload, which aborts its transfer.
    if (dataGatherer) dataGatherer->waitForUploader(kUploaderWaitMs);
    dataGatherer.reset();
    if (analyticsTracker) analyticsTracker->waitForUploaders(kUploaderWaitMs);
    analyticsTracker.reset();
    // 8-9. The generator is the process's, so only the instance lets it go.
    if (gInstance == this) gRandom.reset();
    renderer.reset();
    // 10. Last: everything above may still hold Lua values.
    if (luaState) {
        luaState->close();
        closedLuaState = std::move(luaState);
    }
}

}  // namespace QV
