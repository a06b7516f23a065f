// The game application's own services in-process, on small component lists without a window: the
// first scene and what a start without it does, the launch event, the quit question on an
// injected clock, the files of a folder, web addresses from Lua globals, the seeded volumes and
// the order of the end.
#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/saves/AbstractPlayer.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/dialogs/YesNoDialog.h"
#include "platform/system/Log.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Fixture on the shared work folder with a plain KavApp, an injected clock and helpers to reach
// the current scene and its quit question; `now` lives here so the tests move time by changing it.
class KavAppServicesTest : public kavtest::WorkFolderTest<> {
protected:
    // Started on the scene components, the clock at `now`, frames run until "splash" is current.
    void startOnSplash() {
        startWith(kavtest::kSceneComponents);
        ASSERT_TRUE(app->isRunning());
        // The lambda reads `now` on each call, so later changes to `now` are what the application
        // sees when it sets or checks the quit question's deadline.
        app->setClock([this] { return now; });
        // Two 16 ms frames: the start only makes "splash" pending, and it becomes current during
        // the frames (the test below shows it is still null before them).
        frames(2);
        ASSERT_NE(currentScene(), nullptr);
    }
    QV::Scene* currentScene() { return app->getSceneManager()->getCurrentScene(); }
    YesNoDialog* question() {
        // dynamic_cast on the found dialog gives null when no dialog under kQuitQuestion exists or
        // it is not a YesNoDialog; callers must have a current scene, which startOnSplash asserts.
        return dynamic_cast<YesNoDialog*>(currentScene()->findDialog(KavApp::kQuitQuestion).get());
    }

    // Starting time of the injected clock; it is not reset between cases, and every check uses it
    // relative to the first ask.
    uint64_t now = 50000;
};

TEST_F(KavAppServicesTest, StartsOnTheSplashSceneAndReportsThePlatform) {
    // A Tracker entry with an empty uploaders list makes the tracker exist, so the events it keeps
    // can be read back below.
    startWith(std::string(kavtest::kSceneComponents) + ", { name = 'Tracker', uploaders = {} }");
    ASSERT_TRUE(app->isRunning());
    EXPECT_FALSE(app->startFailed());
    QV::SceneManager* scenes = app->getSceneManager();
    // Right after init the splash scene is only pending; it turns current on the first frame.
    ASSERT_NE(scenes->getPendingScene(), nullptr);
    EXPECT_EQ(scenes->getPendingScene(), scenes->findScene("splash"));
    ASSERT_NE(app->getAnalyticsTracker(), nullptr);
    std::string launch;
    // Joins each part of the launch event with a "|" after it, so the event's three parts give
    // "customEvent|OSType|WIN.Orlumen|".
    for (const auto& event : app->getAnalyticsTracker()->getEvents()) {
        if (event.size() > 1 && event[1] == "OSType") {
            for (const QV::utf8string& part : event) launch += part.str() + "|";
        }
    }
    // Category and action only: an empty label is not sent.
    EXPECT_EQ(launch, "customEvent|OSType|WIN.Orlumen|");
    EXPECT_EQ(app->getEditionName(), "premium");
    // Each of the three services must be registered as a function on the QV table.
    for (const char* name : {"showQuitMessage", "getMouseCursorPos", "getShiftFiles"}) {
        EXPECT_TRUE(lua(std::string("return type(QV.") + name + ") == 'function'").toBool()) << name;
    }
    EXPECT_TRUE(lua("local p = QV.getMouseCursorPos() return type(p.x) == 'number' and type(p.y) == 'number'").toBool());
}

// A start that cannot make its first scene is a failure: it says why, still ends through the
// shutdown and its saves, and the entry answers 1.
TEST_F(KavAppServicesTest, WithoutTheSplashSceneTheStartFailsCleanly) {
    // "splash" names a Layer, not a Scene, so the first scene cannot be made; "other" is a valid
    // Scene and must not be used in its place.
    write("script/scenes.lua", "scenes.other = { class = 'Scene' } scenes.splash = { class = 'Layer' }");
    write("script/Application.lua", std::string("return { ") + kavtest::kSceneComponents + ", { name = 'SettingsManager' } }");
    // The entry starts in the current folder, so the work folder is made current first; TearDown
    // returns to the starting folder.
    fs::current_path(dir.path());
    platform::sys::ScopedLogCapture log;
    const int result = runApplication();
    EXPECT_EQ(result, 1);
    EXPECT_NE(log.text().find("the first scene \"splash\" could not be made"), std::string::npos) << log.text();
    // The started message must never appear when the first scene failed.
    EXPECT_EQ(log.text().find("Boutique: started"), std::string::npos);
    // The shutdown saved the settings and marked the end as correct.
    bool savedSettings = false;
    // The search is recursive because only the root of saved data is fixed, not the subfolder that
    // holds registry.lua.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() + "/data-home")) {
        savedSettings = savedSettings || entry.path().filename() == "registry.lua";
    }
    EXPECT_TRUE(savedSettings);
    // After the entry returns, no application instance remains.
    EXPECT_EQ(QV::Application::instance(), nullptr);
}

TEST_F(KavAppServicesTest, QuitWithoutACurrentSceneQuitsAtOnce) {
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    ASSERT_EQ(currentScene(), nullptr) << "the first scene waits for the first frame";
    // With no current scene there is nowhere to show the question, so the request quits at once.
    app->showQuitMessage();
    EXPECT_FALSE(app->isRunning());
}

TEST_F(KavAppServicesTest, TheQuestionIgnoresEarlyRepeatsAndGivesWayToLateOnes) {
    struct Case {
        uint64_t later;
        bool stillAsked;
    };
    // Each case asks, moves the clock by `later` and asks again; the cases put the deadline
    // between 3000 and 3500 ms after the first ask, so the repeats at 1000 and 3000 are ignored
    // and the one at 3500 quits.
    for (const Case c : {Case{1000, true}, Case{3000, true}, Case{3500, false}}) {
        SCOPED_TRACE(c.later);
        startOnSplash();
        // An ASSERT failing inside startOnSplash only leaves that helper, so the test must stop
        // here itself.
        if (HasFatalFailure()) return;
        app->showQuitMessage();
        YesNoDialog* asked = question();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->getDialogState(), QV::Dialog::kShown);
        EXPECT_EQ(asked->getMessageLabel()->getText(), "Leave the shop?");
        EXPECT_EQ(asked->getHeaderLabel()->getText(), "Closing");
        // The deadline is fixed at the first ask: the clock value plus the patience.
        EXPECT_EQ(app->getQuitQuestionDeadline(), now + KavApp::kQuitQuestionPatienceMs);
        EXPECT_TRUE(app->isRunning());
        now += c.later;
        app->showQuitMessage();
        EXPECT_EQ(question() != nullptr, c.stillAsked);
        EXPECT_EQ(app->isRunning(), c.stillAsked);
        // Ends this case's application before the next case starts a fresh one.
        app.reset();
    }
}

TEST_F(KavAppServicesTest, YesQuitsAndNoClosesUntilTheNextRequest) {
    startOnSplash();
    if (HasFatalFailure()) return;
    app->showQuitMessage();
    ASSERT_NE(question(), nullptr);
    // Simulates a click on No.
    question()->getNoButton()->fireEvent("onClick");
    EXPECT_EQ(question(), nullptr) << "no closes the question";
    EXPECT_TRUE(app->isRunning());

    // Only 500 ms later, well inside the old deadline: after No this counts as a new request, not
    // an ignored repeat.
    now += 500;
    app->showQuitMessage();
    ASSERT_NE(question(), nullptr) << "asked again";
    EXPECT_EQ(app->getQuitQuestionDeadline(), now + KavApp::kQuitQuestionPatienceMs) << "with a new deadline";
    // No removed the first dialog, so the second ask does not stack a second one.
    EXPECT_EQ(currentScene()->getDialogs().size(), 1u);
    question()->getYesButton()->fireEvent("onClick");
    EXPECT_FALSE(app->isRunning());
}

TEST_F(KavAppServicesTest, ShiftFilesListsMatchingFilesBelowTheWorkFolderOnly) {
    write("shifts/shift1.lua", "");
    write("shifts/shift2.lua", "");
    write("shifts/other.lua", "");
    // A folder whose name starts with the prefix: the expected lists show that folders and their
    // contents are not listed.
    write("shifts/shiftFolder/inner.lua", "");
    write("top.lua", "");
    fs::current_path(dir.path());
    struct Case {
        const char* prefix;
        const char* folder;
        std::vector<std::string> paths;
        bool refused;
    };
    // Trailing slash or not gives the same list; an empty prefix matches every file; a prefix
    // longer than any name matches none; an empty folder means the work folder; a missing folder
    // gives nothing without refusal; absolute paths and any path that climbs out through ".." are
    // refused with a log.
    const Case cases[] = {
        {"shift", "shifts", {"shifts/shift1.lua", "shifts/shift2.lua"}, false},
        {"shift", "shifts/", {"shifts/shift1.lua", "shifts/shift2.lua"}, false},
        {"", "shifts", {"shifts/other.lua", "shifts/shift1.lua", "shifts/shift2.lua"}, false},
        {"shift1.lua.longer", "shifts", {}, false},
        {"top", "", {"top.lua"}, false},
        {"shift", "missing", {}, false},
        {"", "/etc", {}, true},
        {"", "../", {}, true},
        {"", "shifts/../..", {}, true},
        {"", "..", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " in " + c.folder);
        platform::sys::ScopedLogCapture log;
        std::vector<std::string> found;
        for (const QV::utf8string& path : KavApp::shiftFiles(c.prefix, c.folder)) found.push_back(path.str());
        // Sorted because the tests do not rely on the listing order.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.paths);
        // A refusal is seen only through its log line, since a refused and a missing folder both
        // return empty lists.
        EXPECT_EQ(log.text().find("does not list") != std::string::npos, c.refused) << log.text();
    }
}

TEST_F(KavAppServicesTest, ShiftFilesReachLuaAsAnArray) {
    write("shifts/shift1.lua", "");
    startWith(kavtest::kSceneComponents);
    // The Lua result is a 1-based array, so `#t` is the count and `t[1]` the first path.
    EXPECT_EQ(lua("local t = QV.getShiftFiles('shift', 'shifts') return #t .. ' ' .. t[1]").toString(), "1 shifts/shift1.lua");
    // "/" is absolute, so the request is refused and Lua gets an empty array.
    EXPECT_EQ(lua("return #QV.getShiftFiles('x', '/')").toNumber(), 0);
}

TEST_F(KavAppServicesTest, WebAddressesFromGlobalsAreFilledEncodedAndOnlyHttp) {
    struct Case {
        const char* script;
        const char* opened;  // null: refused, the launcher not called
    };
    // Every %LANG% is replaced by the language global, and %BRANDNAME% and %PLATFORM% are filled
    // too; only the substituted value is percent-encoded ("Pt & Br" gives Pt%20%26%20Br, the
    // address's own ? and = stay); numbers, nil, empty strings and non-http schemes are refused.
    const Case cases[] = {
        {"url = 'https://shop.example/%LANG%/x?l=%LANG%'", "https://shop.example/English/x?l=English"},
        {"url = 'http://shop.example/plain'", "http://shop.example/plain"},
        {"url = 'https://shop.example/%BRANDNAME%-%PLATFORM%'", "https://shop.example/Orlumen-WIN"},
        {"url = 'https://shop.example/?l=%LANG%' language = 'Pt & Br'", "https://shop.example/?l=Pt%20%26%20Br"},
        {"url = 42", nullptr},
        {"url = nil", nullptr},
        {"url = ''", nullptr},
        {"url = 'file:///etc/passwd'", nullptr},
        {"url = 'javascript:alert(1)'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A bare application without init, on which the script's globals are set directly.
        app = std::make_unique<KavApp>();
        std::vector<std::string> launched;
        // Replaces the real launcher so nothing opens; it records each address and reports
        // success.
        app->setUrlLauncher([&launched](QV::GameWindow*, const QV::utf8string& address) {
            launched.push_back(address.str());
            return true;
        });
        lua(c.script);
        platform::sys::ScopedLogCapture log;
        // The argument is the name of the Lua global holding the address.
        app->openURLFromSetting("url");
        if (c.opened) {
            EXPECT_EQ(launched, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(launched.empty());
            EXPECT_NE(log.text().find("nothing opened"), std::string::npos) << log.text();
        }
        app.reset();
    }
}

TEST_F(KavAppServicesTest, NewSettingsTakeTheDefaultVolumesUntilSavedOnesLoad) {
    const std::string defaults = "defaultMusicVolume = 0.7 defaultSoundVolume = 0.8";
    // The second argument runs before the component list, so the defaults are globals when the
    // settings are made.
    startWith("{ name = 'SettingsManager' }", defaults);
    QV::GameSettings* settings = app->getGameSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->getMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(settings->getSoundVolume(), 0.8f);
    settings->setNumber("musicvolume", 0.2f, true);
    ASSERT_TRUE(settings->save());
    app.reset();

    startWith("{ name = 'SettingsManager' }", defaults);
    EXPECT_FLOAT_EQ(app->getGameSettings()->getMusicVolume(), 0.2f) << "the saved value wins";
    EXPECT_FLOAT_EQ(app->getGameSettings()->getSoundVolume(), 0.8f);
    app.reset();

    // Removing the saved data makes the third start a new install again, so only defaults apply.
    fs::remove_all(dir.path() + "/data-home");
    fs::create_directories(dir.path() + "/data-home");
    // A default that is not a number gives 0, and so does a missing one, as the sound volume
    // shows.
    startWith("{ name = 'SettingsManager' }", "defaultMusicVolume = 'loud'");
    EXPECT_FLOAT_EQ(app->getGameSettings()->getMusicVolume(), 0.0f) << "not a number";
    EXPECT_FLOAT_EQ(app->getGameSettings()->getSoundVolume(), 0.0f) << "missing";
}

// The end: the scenes leave the screen while the profiles are still unsaved and Lua is open, then
// the profiles are written, then the engine lets everything go.
TEST_F(KavAppServicesTest, TheEndHidesTheScenesThenSavesThenReleases) {
    // On hide the scene records whether the players file is still absent, that is whether the
    // final save has not happened yet.
    write("script/scenes.lua", std::string(kavtest::kScenesScript) +
                                   "scenes.splash.onHide = function() record(io.open(playersFile) == nil) end");
    startWith(std::string(kavtest::kSceneComponents) + ", { name = 'PlayerManager' }");
    ASSERT_TRUE(app->isRunning());
    frames(2);
    const fs::path players = fs::path(app->getSavedDataDirectory().str()) / "players.dtt";
    // Removes the file saved earlier, so its presence later can only come from the final save.
    fs::remove(players);
    std::vector<std::string> order;
    QV::LuaState* state = app->getLuaState();
    QV::LuaTableRef record = state->getGlobals()["record"];
    // The C++ lambda is pushed on the Lua stack and then assigned into the global "record", which
    // the onHide handler calls.
    QV::pushLuaFunction(state, boost::function<void(bool)>([&order](bool unsaved) {
                            order.push_back(unsaved ? "hidden before the save" : "hidden after the save");
                        }));
    record.assignFromStack();
    lua("playersFile = '" + players.string() + "'");
    app->releaseComponents();
    // Exactly one hide, and it came while the players file did not exist yet.
    EXPECT_EQ(order, std::vector<std::string>{"hidden before the save"});
    EXPECT_TRUE(fs::exists(players)) << "the final save";
    EXPECT_EQ(app->getLuaState(), nullptr) << "the engine's release";
}

}  // namespace

namespace {

// A profile that notes, each time it is made current, whether the task manager exists yet.
class RecordingProfile : public QV::AbstractPlayer {
public:
    RecordingProfile() { setLuaClass(kClass); }
    // Only activations are recorded; each notes whether the application already has a task
    // manager.
    void setActive(bool active) override {
        if (!active) return;
        QV::Application* app = QV::Application::instance();
        activations.push_back(app && app->getTaskManager() ? "with tasks" : "without tasks");
    }
    void save(QV::LuaVar& table) override {
        QV::AbstractPlayer::save(table);
        // Writing the class name lets loading make a RecordingProfile again through the factory
        // registered in RecordingKavApp.
        table.setNamedField("class", QV::LuaVar::fromString(table.getState(), kClass));
    }
    static void registerLuaClass(QV::LuaState* state) {
        // The base class is registered only when the state does not have it yet, then the new
        // class is made to derive from it.
        if (!QV::isLuaClassDefined(state, "AbstractPlayer")) QV::AbstractPlayer::registerLuaClass(state);
        QV::createCppClass(state, kClass, "AbstractPlayer");
    }
    static constexpr const char* kClass = "RecordingProfile";
    // Static so it outlives each application; the tests clear it before each start.
    static inline std::vector<std::string> activations;
};

class RecordingKavApp : public KavApp {
public:
    void registerClasses() override {
        KavApp::registerClasses();
        // Adds the factory after the base registrations, so saved profiles of this class can be
        // loaded.
        getObjectFactory()->registerSharedFactory(RecordingProfile::kClass,
                                                  boost::make_shared<QV::PlayerFactory<RecordingProfile>>());
    }
};

using KavAppProfileTest = kavtest::WorkFolderTest<RecordingKavApp>;

// The current profile is made active again once the task manager exists, so that what it adds to
// the tasks (the game's trophy task) has somewhere to go.
TEST_F(KavAppProfileTest, TheCurrentProfileIsActivatedOnceTheTasksExist) {
    startWith("{ name = 'PlayerManager' }");
    ASSERT_NE(app->getPlayerManager(), nullptr);
    app->getPlayerManager()->addPlayer(boost::make_shared<RecordingProfile>(), false);
    // The first run only writes a profile of this class to disk.
    ASSERT_TRUE(app->getPlayerManager()->save(true));
    app.reset();

    RecordingProfile::activations.clear();
    // The second start loads it with a TaskManager: the last activation must see the tasks, and
    // only one may.
    startWith("{ name = 'PlayerManager' }, { name = 'TaskManager' }");
    ASSERT_NE(app->getPlayerManager()->current, nullptr);
    ASSERT_FALSE(RecordingProfile::activations.empty());
    EXPECT_EQ(RecordingProfile::activations.back(), "with tasks");
    EXPECT_EQ(std::count(RecordingProfile::activations.begin(), RecordingProfile::activations.end(), "with tasks"), 1);
    app.reset();

    RecordingProfile::activations.clear();
    // Without a TaskManager no activation can see tasks.
    startWith("{ name = 'PlayerManager' }");
    EXPECT_EQ(std::count(RecordingProfile::activations.begin(), RecordingProfile::activations.end(), "with tasks"), 0);
}

}  // namespace

namespace {

// An application that lives already is someone else's: the entry neither runs nor deletes it.
TEST_F(KavAppServicesTest, TheEntryLeavesALivingApplicationAlone) {
    startWith(kavtest::kSceneComponents);
    ASSERT_EQ(QV::Application::instance(), app.get());
    platform::sys::ScopedLogCapture log;
    bool made = false;
    // The factory must not be called while another application lives; the entry answers 1.
    EXPECT_EQ(runApplication([&made] {
                  made = true;
                  return std::make_unique<KavApp>();
              }),
              1);
    EXPECT_FALSE(made);
    // The living application stays the instance and is not deleted.
    EXPECT_EQ(QV::Application::instance(), app.get());
    EXPECT_NE(log.text().find("an application runs already"), std::string::npos) << log.text();
}

}  // namespace
