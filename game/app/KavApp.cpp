#include "game/app/KavApp.h"

#include <cstdio>

#include "engine/app/TaskManager.h"
#include "engine/core/Platform.h"
#include "engine/files/FileSystem.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/app/GameClasses.h"
#include "game/app/KavGameFlow.h"
#include "game/app/SplashScene.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/level/Level.h"

namespace {

// A Lua global as a number; 0 when it is missing or not a number.
double numberGlobal(QV::LuaState* lua, const char* name) {
    QV::LuaVar value = lua->getGlobals().getField(name);
    return value.isNumber() ? value.toNumber() : 0.0;
}

// Every byte outside the unreserved characters (letters, digits, "-", ".", "_", "~") as "%XX":
// the value cannot end the address's part it stands in or start another.
QV::utf8string percentEncoded(const QV::utf8string& text) {
    std::string out;
    for (unsigned char c : text.str()) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return QV::utf8string(std::move(out));
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Why a folder named by a script may not be listed; empty when it may.
const char* folderRefusal(const std::string& folder) {
    if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\')) return "it is absolute";
    if (folder.size() > 1 && folder[1] == ':') return "it names a drive";
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find_first_of("/\\", start);
        if (end == std::string::npos) end = folder.size();
        if (folder.compare(start, end - start, "..") == 0 && end - start == 2) return "it leaves the data folder";
        start = end + 1;
    }
    return nullptr;
}

uint64_t systemClock() { return static_cast<uint64_t>(QV::systemFrameClock().now()); }

}  // namespace

// The dialogs reach the game flow through this application from the start.
KavApp::KavApp(const QV::utf8string& scriptPath) : QV::Application(scriptPath) { installGameFlow(*this); }

KavApp::~KavApp() {
    // Non-virtual on purpose: the derived parts are gone by now.
    KavApp::releaseComponents();
    uninstallGameFlow(*this);
}

QV::utf8string KavApp::getEditionName() { return kEditionName; }

void KavApp::registerLuaFunctions() {
    if (QV::LuaState* lua = getLuaState()) {
        QV::LuaVar globals = lua->getGlobals();
        globals["isWindows"] = QV::LuaVar::fromBool(lua, true);
        globals["isWin32"] = QV::LuaVar::fromBool(lua, true);
    }
    QV::Application::registerLuaFunctions();
}

void KavApp::registerClasses() {
    QV::Application::registerClasses();
    QV::ObjectFactory* registry = getObjectFactory();
    if (!registry) return;
    registerGameFactories(*registry);
}

bool KavApp::acceptsEntry(const QV::LuaVar& table) { return !table.getField("onlyDev").toBool(); }

QV::utf8string KavApp::getBuildType() { return kBuildType; }

void KavApp::onInitialized() {
    bindGameFunctions();
    if (sceneManager && !showFirstScene()) {
        QV::log(QV::utf8string("Error: the first scene \"") + kFirstScene +
                "\" could not be made (no such scene description, or not a scene); the program ends\n");
        firstSceneFailed = true;
        return;
    }
    if (analyticsTracker) analyticsTracker->trackEvent("OSType", QV::getPlatformName() + "." + brandName());
    QV::log("Boutique: started; closing the window or Ctrl+C ends the program.\n");
}

bool KavApp::showFirstScene() { return dialogs::goToScene(kFirstScene, QV::utf8string(), sceneManager.get()); }

void KavApp::mainLoop() {
    if (firstSceneFailed) {
        quit();
        return;
    }
    QV::Application::mainLoop();
}

void KavApp::createSettings(const QV::LuaVar& entry) {
    QV::Application::createSettings(entry);
    QV::LuaState* lua = getLuaState();
    if (!gameSettings || !lua || !lua->isOpen()) return;
    // Set as fields, not through setNumber: the marks of the defaults stay. Stored as 32-bit
    // floats, as the settings keep them.
    QV::LuaVar settings = gameSettings->getSettings();
    if (!settings.isTable()) return;
    const float music = static_cast<float>(numberGlobal(lua, "defaultMusicVolume"));
    const float sound = static_cast<float>(numberGlobal(lua, "defaultSoundVolume"));
    settings.setNamedField("musicvolume", QV::LuaVar::fromNumber(lua, music));
    settings.setNamedField("soundvolume", QV::LuaVar::fromNumber(lua, sound));
}

void KavApp::createTaskManager(const QV::LuaVar& entry) {
    QV::Application::createTaskManager(entry);
    if (taskManager && playerManager && playerManager->current) playerManager->current->setActive(true);
}

void KavApp::hideScenesAndSave() {
    if (sceneManager) sceneManager->hideScenes();
    // The running level ends while its scripts and the scene can still see it go.
    Level::unloadCurrent();
    if (playerManager) playerManager->save(true);
}

void KavApp::releaseComponents() {
    hideScenesAndSave();
    QV::Application::releaseComponents();
}

void KavApp::showQuitMessage() {
    const uint64_t now = clock ? clock() : systemClock();
    QV::Scene* scene = sceneManager ? sceneManager->getCurrentScene() : nullptr;
    // Nothing to ask on the splash: the program has not begun yet.
    if (!scene || dynamic_cast<SplashScene*>(scene)) {
        quit();
        return;
    }
    if (scene->findDialog(kQuitQuestion)) {
        if (quitQuestionDeadline != 0 && now > quitQuestionDeadline) {
            removeDialogByName(scene, kQuitQuestion);
            quit();
        }
        return;
    }
    QV::SmartPtr<YesNoDialog> question = showYesNoQuestion(kQuitQuestion, kQuitHeader, scene);
    if (!question) {
        // Nothing to answer: asking again would fail the same way, so the request is granted.
        QV::log("KavApp: the quit question could not be made; quitting\n");
        quit();
        return;
    }
    quitQuestionDeadline = now + kQuitQuestionPatienceMs;
    dialogs::setClickAction(question->getYesButton(), [this] { quit(); });
    scene->openDialog(QV::SmartPtr<QV::Dialog>(question.get()));
}

void KavApp::openURLFromSetting(const QV::utf8string& globalName) {
    QV::LuaState* lua = getLuaState();
    QV::utf8string address = lua ? lua->getGlobals().getField(globalName).toString() : QV::utf8string();
    address.replace("%LANG%", percentEncoded(QV::getLanguage()), true);
    address.replace("%BRANDNAME%", percentEncoded(brandName()), true);
    address.replace("%PLATFORM%", percentEncoded(QV::getPlatformName()), true);
    if (address.empty()) {
        QV::log("KavApp: the web address \"" + globalName + "\" is empty; nothing opened\n");
        return;
    }
    if (!startsWithNoCase(address.str(), "http://") && !startsWithNoCase(address.str(), "https://")) {
        QV::log("KavApp: the web address \"" + globalName + "\" is not an http(s) address; nothing opened\n");
        return;
    }
    const bool opened = urlLauncher ? urlLauncher(gameWindow.get(), address) : QV::shellOpen(gameWindow.get(), address);
    if (!opened) QV::log("KavApp: the web address \"" + globalName + "\" could not be opened\n");
}

QV::QVVector<QV::utf8string> KavApp::shiftFiles(const QV::utf8string& prefix, const QV::utf8string& folder) {
    QV::QVVector<QV::utf8string> taken;
    if (const char* why = folderRefusal(folder.str())) {
        QV::log("KavApp: getShiftFiles does not list \"" + folder + "\": " + why + "\n");
        return taken;
    }
    // An empty folder is the working folder, listed with bare names.
    const bool bare = folder.empty();
    QV::QVVector<QV::utf8string> paths;
    if (!QV::listDirectory(bare ? QV::utf8string(".") : folder, paths, false, false)) return taken;
    const std::string& wanted = prefix.str();
    for (const QV::utf8string& path : paths) {
        std::string text = path.str();
        if (bare && text.rfind("./", 0) == 0) text.erase(0, 2);
        const size_t slash = text.find_last_of('/');
        const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
        if (name.compare(0, wanted.size(), wanted) == 0 && name.size() >= wanted.size()) {
            taken.push_back(QV::utf8string(std::move(text)));
        }
    }
    return taken;
}

QV::utf8string KavApp::brandName() { return QV::kStudioName; }

void KavApp::setClock(Clock value) { clock = std::move(value); }

void KavApp::setUrlLauncher(UrlLauncher value) { urlLauncher = std::move(value); }

int runApplication(const std::function<std::unique_ptr<KavApp>()>& make) {
    // One application at a time: one that lives already belongs to someone else, who deletes it.
    if (QV::Application::instance()) {
        QV::log("Error: an application runs already; the game does not start a second one\n");
        return 1;
    }
    std::unique_ptr<KavApp> app = make ? make() : std::make_unique<KavApp>();
    if (!app) return 1;
    app->run();
    const bool failed = app->startFailed();
    // The application is the instance from its construction; destroying it clears the pointer.
    if (QV::Application::instance() == app.get()) {
        app.release();
        QV::Application::destroyInstance();
    }
    return failed ? 1 : 0;
}
