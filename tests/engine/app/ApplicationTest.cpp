/*
 * Tests for the engine's Application: starting from a working folder, walking the component list
 * from script/Application.lua, the Lua state, messages and input focus, the global accessors, and
 * the main loop with a real window. Each test builds files in a temporary folder through the
 * WorkFolderTest fixture's write and writeList, then either enters that folder and builds a
 * ProbeApp itself or gets one from startWith. ProbeApp records the steps it passes through, and
 * callText joins them with ", ". Only one application is the instance at a time, so tests that
 * loop over cases call app.reset() before starting the next one.
 */
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/iMessageListener.h"
#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/net/DataGatherer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/system/Log.h"
#include "platform/window/Events.h"
#include "support/TempDir.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;
using apptest::WorkFolderTest;
namespace fs = std::filesystem;

// ---- Start-up and the working folder

using ApplicationStartTest = WorkFolderTest;

// A full run is expected to pass through each listed component, then startTasks, onInitialized,
// mainLoop, shutdown and releaseComponents. The test folder stays both current and recorded as the
// work directory.
TEST_F(ApplicationStartTest, RunsTheStepsInOrderFromTheStartingFolder) {
    writeList("{ name = 'GameTree' }");
    enter();
    ProbeApp probe;
    probe.run();
    // Each list entry is recorded as "component" followed by its name, ahead of the fixed steps.
    EXPECT_EQ(probe.callText(),
              "component GameTree, startTasks, onInitialized, mainLoop, shutdown, releaseComponents");
    EXPECT_EQ(getCurrentDirectory(), utf8string(dir.path()));
    EXPECT_EQ(probe.getWorkDirectory(), utf8string(dir.path()));
    // Lua goes last, and with it everything.
    EXPECT_EQ(probe.getLuaState(), nullptr);
    // Releasing the Lua state also drops the game tree, so after run both read null.
    EXPECT_EQ(probe.getGameTree(), nullptr);
}

// A folder holding neither script/Application.lua nor main.dat is not used as a working folder.
// Run logs the error, never starts a component or the loop, and still releases.
TEST_F(ApplicationStartTest, WithoutScriptOrPackageItLogsSkipsTheLoopAndStillReleases) {
    fs::create_directories(fs::path(dir.path()) / "empty");
    fs::current_path(fs::path(dir.path()) / "empty");
    platform::sys::ScopedLogCapture log;
    ProbeApp probe;
    probe.run();
    // The only recorded step is the release. There is no startTasks, mainLoop or shutdown when
    // start-up fails.
    EXPECT_EQ(probe.callText(), "releaseComponents");
    EXPECT_NE(log.text().find("Error: Couldn't find 'script/Application.lua' nor 'main.dat'\n"), std::string::npos)
        << log.text();
    // The starting folder is current again, not the program's.
    EXPECT_EQ(getCurrentDirectory(), utf8string((fs::path(dir.path()) / "empty").string()));
}

// Without engine/core.lua, init stops before the component list: the app is not running, there is
// no object factory and nothing is recorded. The built-in Lua helpers and the texts and blueprints
// tables are still set up.
TEST_F(ApplicationStartTest, WithoutCoreScriptNothingIsRegisteredButTheFunctionsExist) {
    writeList("{ name = 'GameTree' }");
    fs::remove(fs::path(dir.path()) / "engine/core.lua");
    enter();
    platform::sys::ScopedLogCapture log;
    ProbeApp probe;
    probe.init();
    EXPECT_FALSE(probe.isRunning());
    EXPECT_EQ(probe.getObjectFactory(), nullptr);
    EXPECT_EQ(probe.callText(), "");
    EXPECT_NE(log.text().find("Couldn't find 'engine/core.lua'"), std::string::npos) << log.text();
    EXPECT_EQ(probe.lua("return QV.getFileNameOnly('a/b.txt')").toString(), "b.txt");
    EXPECT_TRUE(probe.lua("return type(texts) == 'table' and type(blueprints) == 'table'").toBool());
}

// findWorkingDirectory looks for a file with the given name. When the file is found beside the
// program, that folder becomes both the current folder and the recorded work directory.
TEST_F(ApplicationStartTest, FindsTheWorkingFolderBesideTheProgram) {
    // A file of this name exists only in the program's folder while the test runs.
    const std::string name = "qv-app-test-" + std::to_string(getpid()) + ".probe";
    const fs::path besideProgram = fs::path(getModuleDirectory().str()) / name;
    testsupport::writeFile(besideProgram, "x");
    // The destructor deletes the probe file when the test's scope ends, whatever the expectations
    // found.
    struct Remove {
        fs::path path;
        ~Remove() { fs::remove(path); }
    } remove{besideProgram};
    // Starting from the test folder, which lacks the file, makes the search move on to the
    // program's folder.
    enter();

    ProbeApp probe;
    EXPECT_TRUE(probe.findWorkingDirectory(name));
    EXPECT_EQ(getCurrentDirectory(), getModuleDirectory());
    EXPECT_EQ(probe.getWorkDirectory(), getModuleDirectory());

    // Found nowhere: the starting folder is current again; the last candidate stays recorded.
    enter();
    // A failed search returns false and goes back to the starting folder. The work directory keeps
    // the last folder it tried, which here is the program's folder.
    EXPECT_FALSE(probe.findWorkingDirectory(name + ".missing"));
    EXPECT_EQ(getCurrentDirectory(), utf8string(dir.path()));
    EXPECT_EQ(probe.getWorkDirectory(), getModuleDirectory());
    // A folder of that name is not the file.
    fs::create_directories(fs::path(dir.path()) / "main.dat");
    // Only a regular file counts, so a directory named main.dat is not found.
    EXPECT_FALSE(probe.findWorkingDirectory("main.dat"));
}

// With language 'French', AddLocalisedPackages mounts language folders on top of the work and root
// archives. A file under either French.lproj or localization/French.lproj then resolves by its
// path relative to that folder.
TEST_F(ApplicationStartTest, MountsTheWorkingFolderAndTheLanguageFolders) {
    write("French.lproj/script/texts.lua", "frenchTexts = true");
    write("localization/French.lproj/extra.txt", "x");
    ProbeApp& probe = startWith("{ name = 'Application', language = 'French' }, { name = 'AddLocalisedPackages' }");
    utf8string ids;
    for (const auto& archive : probe.getArchives()) ids += archive->getId() + " ";
    // Registered later, searched first; paths that name nothing register nothing.
    EXPECT_EQ(ids, "loc3 loc2 loc1 work root ");
    // Because the list is newest first, index 2 is loc1, the first language archive, rooted at
    // French.lproj with a trailing slash.
    EXPECT_EQ(probe.getArchives()[2]->getRootPath(), utf8string(dir.path() + "/French.lproj/"));
    EXPECT_TRUE(probe.exists("script/texts.lua"));
    EXPECT_TRUE(probe.exists("extra.txt"));
}

// gameId is turned into text, so the number 7 reads "7". The language and gameVersion globals stay
// nil when the key is absent or, in the numeric gameVersion case, not text. Without an Application
// entry the id is "<untitled>", while an entry without gameId gives "".
TEST_F(ApplicationStartTest, GameIdLanguageAndVersionComeFromTheApplicationEntry) {
    struct Case {
        const char* entries;
        const char* gameId;
        const char* language;  // the Lua global as text; "nil" when unset
        const char* version;
    };
    const Case cases[] = {
        {"{ name = 'Application', gameId = 'Shop', language = 'French', gameVersion = '1.2' }", "Shop", "French", "1.2"},
        {"{ name = 'Application' }", "", "nil", "nil"},
        {"{ name = 'Application', gameId = 7, gameVersion = 3 }", "7", "nil", "nil"},
        {"{ name = 'GameTree' }", "<untitled>", "nil", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        ProbeApp& probe = startWith(c.entries);
        EXPECT_EQ(probe.getGameId(), c.gameId);
        EXPECT_EQ(probe.lua("return tostring(language)").toString(), c.language);
        EXPECT_EQ(probe.lua("return tostring(gameVersion)").toString(), c.version);
        // Ending each case's application lets the next startWith create the single instance again.
        app.reset();
    }
}

// ---- The component list

using ApplicationComponentTest = WorkFolderTest;

// Component names must match exactly, case included. An unknown or missing name logs one line and
// is skipped, and the walk goes on to the GameTree entry. Every other name in the table is
// accepted without logging.
TEST_F(ApplicationComponentTest, OnlyExactNamesActAndTheWalkGoesOn) {
    struct Case {
        const char* what;
        const char* entries;
        const char* logged;  // expected in the log; empty: nothing logged
    };
    const Case cases[] = {
        {"another case", "{ name = 'gameTree' }, { name = 'GameTree' }", "unknown component \"gameTree\" ignored"},
        {"unknown name", "{ name = 'Nope' }, { name = 'GameTree' }", "unknown component \"Nope\" ignored"},
        {"no name", "{ }, { name = 'GameTree' }", "unknown component \"\" ignored"},
        {"names without effect",
         "{ name = 'AppStartCursor' }, { name = 'DebugMenu' }, { name = 'ComponentMover' }, { name = 'Log' }, "
         "{ name = 'PhysicsManager' }, { name = 'iCloud' }, { name = 'GameTree' }",
         ""},
        {"components to come",
         "{ name = 'SettingsManager' }, { name = 'PlayerManager' }, "
         "{ name = 'SceneManager' }, "
         "{ name = 'ResourceManager' }, { name = 'RunScripts' }, "
         "{ name = 'SoundManager' }, { name = 'ParticleManager' }, { name = 'DataGatherer' }, { name = 'Tracker' }, "
         "{ name = 'activateScene', scene = 'splash' }, { name = 'GameTree' }",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::sys::ScopedLogCapture log;
        ProbeApp& probe = startWith(c.entries);
        EXPECT_TRUE(probe.isRunning());
        EXPECT_NE(probe.getGameTree(), nullptr);
        EXPECT_NE(probe.callText().find("component GameTree, startTasks, onInitialized"), std::string::npos)
            << probe.callText();
        // An empty expected text means the log must stay completely empty for that list.
        if (*c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
        app.reset();
    }
}

TEST_F(ApplicationComponentTest, ExitAppDuringStartUpStopsTheListAfterTheCurrentEntry) {
    write("script/quit.lua", "QV.exitApp()");
    write("script/after.lua", "afterQuit = true");
    writeList(
        "{ name = 'Lua', files = { { file = 'script/quit.lua' }, { file = 'script/after.lua' } } }, "
        "{ name = 'GameTree' }");
    enter();
    {
        // The entry that quit finishes; nothing after it starts.
        ProbeApp probe;
        probe.init();
        // init records only the entry that quit; startTasks and onInitialized are never reached.
        EXPECT_EQ(probe.callText(), "component Lua");
        EXPECT_TRUE(probe.lua("return afterQuit").toBool());
        EXPECT_EQ(probe.getGameTree(), nullptr);
    }
    ProbeApp probe;
    probe.run();
    // After a quit during start-up, run skips startTasks, mainLoop and shutdown and goes straight
    // to the release.
    EXPECT_EQ(probe.callText(), "component Lua, releaseComponents");
}

TEST_F(ApplicationComponentTest, AQuitSignalStopsTheListAndTheMainLoop) {
    writeList("{ name = 'Random' }, { name = 'GameTree' }");
    enter();
    {
        ProbeApp probe;
        // The quit flag is static and already set before run, so the first entry completes and the
        // rest of the list and the loop are skipped.
        Application::requestQuit();
        probe.run();
        EXPECT_EQ(probe.callText(), "component Random, releaseComponents");
    }
    {
        // The real loop idles without a window until the flag is set from another thread.
        ProbeApp probe;
        // realMainLoop makes the probe use the application's own loop, which without a window only
        // idles until the quit flag is set.
        probe.realMainLoop = true;
        std::atomic<bool> started{false};
        // The signaller waits for started and then 60 ms more. This way the quit lands inside
        // mainLoop rather than during init, where it would cut the list short as in the block
        // above.
        std::thread signaller([&] {
            while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            Application::requestQuit();
        });
        probe.init();
        ASSERT_TRUE(probe.isRunning());
        // Set only after init has finished, so the running state checked above cannot be disturbed
        // by the signal.
        started = true;
        probe.mainLoop();
        signaller.join();
        EXPECT_FALSE(probe.isRunning());
    }
}

// An integer seed is used as given, 42.9 is truncated to 42, and -7 stays negative. A missing seed
// or seed = false falls back to a clock seed, which is only checked to exist.
TEST_F(ApplicationComponentTest, RandomSeedsFromTheEntryOrTheClock) {
    struct Case {
        const char* entries;
        std::optional<int64_t> seed;  // none: a clock seed
    };
    const Case cases[] = {
        {"{ name = 'Random', seed = { value = 42 } }", 42},
        {"{ name = 'Random', seed = { value = 42.9 } }", 42},
        {"{ name = 'Random', seed = { value = -7 } }", -7},
        {"{ name = 'Random' }", std::nullopt},
        {"{ name = 'Random', seed = false }", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        ProbeApp& probe = startWith(c.entries);
        ASSERT_NE(Application::getRandom(), nullptr);
        if (c.seed) {
            // A Rand built from the same seed must produce the same first 32-bit draw, for example
            // seed 42 on both sides.
            Rand expected(*c.seed);
            EXPECT_EQ(Application::getRandom()->next(32), expected.next(32));
        }
        // Releasing the components also clears the static random generator.
        probe.releaseComponents();
        EXPECT_EQ(Application::getRandom(), nullptr);
        app.reset();
    }
}

// The Lua entry runs its files in list order, so order builds "abc". Files run with reloadable =
// false are left out of the remembered runs. The value 0 is truthy in Lua, so c.lua stays
// remembered. An entry without a file, or one that is not a table, is logged by its position and
// skipped.
TEST_F(ApplicationComponentTest, LuaRunsItsFilesInOrderAndRemembersTheReloadableOnes) {
    write("script/a.lua", "order = (order or '') .. 'a'");
    write("script/b.lua", "order = (order or '') .. 'b'");
    write("script/c.lua", "order = (order or '') .. 'c'");
    platform::sys::ScopedLogCapture log;
    ProbeApp& probe = startWith(
        "{ name = 'Lua', files = { { file = 'script/a.lua' }, { file = 'script/b.lua', reloadable = false }, "
        "{ file = 'script/c.lua', reloadable = 0 }, { reloadable = true }, 'loose' } }");
    EXPECT_EQ(probe.lua("return order").toString(), "abc");
    ASSERT_NE(probe.getDataManager(), nullptr);
    utf8string remembered;
    // Only runs whose text starts with "script/" are compared, which includes the Application.lua
    // script that drove start-up.
    for (const LuaState::RunRecord& run : probe.getLuaState()->getRuns()) {
        if (run.text.startsWith("script/")) remembered += run.text + " ";
    }
    EXPECT_EQ(remembered, "script/Application.lua script/a.lua script/c.lua ");
    EXPECT_NE(log.text().find("entry 4 of the files of \"Lua\" names no file"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("entry 5 of the files"), std::string::npos) << log.text();
}

// Both compiled files are absent, so exactly one list is loaded, from resources.lua. With sku
// 'demo', an entry that skips that sku is not registered. A named entry is registered as
// id:section, as in "hit:menu". The list's builtForWidth and builtForHeight become the app's
// design size.
TEST_F(ApplicationComponentTest, ResourceManagerLoadsItsListsAndRunScriptsRunsTheirScripts) {
    write("script/resources.lua",
          "resourceList = { builtForWidth = 1600, builtForHeight = 900, "
          "['script/later.lua'] = { class = 'Lua', exeOrder = 2 }, "
          "first = { class = 'Lua', file = 'script/first.lua', exeOrder = 1 }, "
          "{ id = 'hit', class = 'Mask', bitMask = 'hit.png', sections = 'menu' }, "
          "{ id = 'demoOnly', class = 'Mask', sections = 'menu', skipSkus = { 'demo' } } }");
    write("script/first.lua", "ran = (ran or '') .. 'first '");
    write("script/later.lua", "ran = (ran or '') .. 'later '");
    ProbeApp& probe = startWith(
        "{ name = 'ResourceManager', sku = 'demo', compiledFile = 'script/absent.luac', "
        "  localizedCompiledFile = 'script/absent.lua', file = 'script/resources.lua' }, "
        "{ name = 'RunScripts' }, { name = 'RunScripts' }");
    ResourceManager* manager = probe.getResourceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getSku(), "demo");
    EXPECT_EQ(manager->getResourceLists().size(), 1);
    EXPECT_TRUE(manager->hasResource("hit:menu"));
    EXPECT_FALSE(manager->hasResource("demoOnly"));
    EXPECT_EQ(probe.getBuiltForWidth(), 1600);
    EXPECT_EQ(probe.getBuiltForHeight(), 900);
    // Each RunScripts entry runs the Lua-class resources by exeOrder: first (1), then later (2).
    // The keyed entry without a file runs the file named by its key. Two RunScripts entries give
    // the pair twice.
    EXPECT_EQ(probe.lua("return ran").toString(), "first later first later ");
    EXPECT_EQ(getApplicationResourceManager(), manager);
}

// RunScripts listed with no ResourceManager before it logs a warning and does not create a
// manager.
TEST_F(ApplicationComponentTest, RunScriptsWithoutAResourceManagerSaysSo) {
    platform::sys::ScopedLogCapture log;
    ProbeApp& probe = startWith("{ name = 'RunScripts' }");
    EXPECT_EQ(probe.getResourceManager(), nullptr);
    EXPECT_NE(log.text().find("\"RunScripts\" before \"ResourceManager\""), std::string::npos) << log.text();
}

// An ArchiveManager entry mounts each listed archive by id and absolute path. It becomes the first
// archive searched, so the later Lua entry finds a script that exists only there.
TEST_F(ApplicationComponentTest, ArchiveManagerEntryMountsItsArchives) {
    write("extra/script/only-here.lua", "onlyHere = true");
    ProbeApp& probe = startWith("{ name = 'ArchiveManager', archives = { { id = 'extra', path = '" + dir.path() +
                                "/extra' } } }, { name = 'Lua', files = { { file = 'script/only-here.lua' } } }");
    EXPECT_EQ(probe.getArchives()[0]->getId(), "extra");
    EXPECT_TRUE(probe.lua("return onlyHere").toBool());
}

TEST_F(ApplicationComponentTest, AnimTreeIsItsOwnTreeAndVisibleToScripts) {
    // maxFps = 60 gives a frame period of 16, which is 1000 / 60 truncated to milliseconds.
    ProbeApp& probe = startWith("{ name = 'GameTree' }, { name = 'AnimTree' }, { name = 'TaskManager', maxFps = 60 }");
    ASSERT_NE(probe.getAnimTree(), nullptr);
    // The anim tree is its own root, so getTree() of the AnimTree returns the AnimTree itself.
    EXPECT_EQ(probe.getAnimTree()->getTree().get(), probe.getAnimTree());
    EXPECT_EQ(getApplicationAnimTree(), probe.getAnimTree());
    // Scripts see the anim tree as QV.animTree, a table holding a raw __cpp field, and see the
    // game tree as the global gameTree.
    EXPECT_TRUE(probe.lua("return type(QV.animTree) == 'table' and rawget(QV.animTree, '__cpp') ~= nil").toBool());
    EXPECT_TRUE(probe.lua("return gameTree ~= nil").toBool());
    ASSERT_NE(probe.getTaskManager(), nullptr);
    EXPECT_EQ(probe.getTaskManager()->getFramePeriod(), 16);
}

// Values and nodes held past the release (by a test, a component's owner or a late destructor)
// read nil and release nothing: the closed interpreter outlives them with the application.
TEST_F(ApplicationComponentTest, LuaHandlesOutlivingTheReleaseReadNil) {
    // The test holds a Lua value and a node's Lua table across releaseComponents, which closes the
    // interpreter while the application object still exists.
    ProbeApp& probe = startWith("{ name = 'GameTree' }, { name = 'Lua' }");
    LuaVar value = probe.lua("return { answer = 42 }");
    ASSERT_TRUE(value.isTable());
    SmartPtr<GameNode> node(new GameNode());
    probe.getGameTree()->addChildShared(node);
    ASSERT_TRUE(node->getLuaTable().isTable());

    probe.releaseComponents();
    EXPECT_EQ(probe.getLuaState(), nullptr);
    // Once the state is closed, the held value is no longer a table and any field read on it gives
    // nil.
    EXPECT_FALSE(value.isTable());
    EXPECT_TRUE(value.getField("answer").isNil());
    value = LuaVar();
    node = nullptr;  // its table goes with a closed state
}

// StartTasks always creates the tick task. A task manager, when listed, gets InputHandler (only
// with that entry), UpdateTask and PurgeTask in that order. QV.getText and QV.hasText exist only
// when a Lua entry has created a data manager, while the general helpers exist in every case.
TEST_F(ApplicationComponentTest, StartTasksWiresWhatExists) {
    struct Case {
        const char* what;
        const char* entries;
        const char* tasks;  // the task manager's list; "none" without a manager
        bool purgeTask;
        bool textFunctions;
    };
    const Case cases[] = {
        {"everything built so far",
         "{ name = 'GameTree' }, { name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'Lua' }, "
         "{ name = 'InputHandler' }, { name = 'CheatManager' }",
         "InputHandler UpdateTask PurgeTask ", true, true},
        {"no task manager", "{ name = 'GameTree' }, { name = 'Lua' }", "none", false, true},
        {"no data manager", "{ name = 'TaskManager' }", "UpdateTask PurgeTask ", true, false},
        {"nothing", "", "none", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeApp& probe = startWith(c.entries);
        // The tick task exists in every case.
        ASSERT_NE(probe.getTickTask(), nullptr);
        // "none" marks a list without a task manager; otherwise the task names are joined, each
        // followed by a space.
        std::string tasks = "none";
        if (TaskManager* manager = probe.getTaskManager()) {
            tasks.clear();
            for (const auto& task : manager->getTasks()) tasks += task->getName().str() + " ";
        }
        EXPECT_EQ(tasks, c.tasks);
        EXPECT_EQ(probe.getPurgeTask() != nullptr, c.purgeTask);
        EXPECT_EQ(probe.lua("return type(QV.getText) == 'function' and type(QV.hasText) == 'function'").toBool(),
                  c.textFunctions);
        // With 0 decimals, 42.7 becomes "42", truncated rather than rounded.
        EXPECT_EQ(probe.lua("return QV.toNumberString(42.7, 0)").toString(), "42");
        EXPECT_EQ(probe.lua("return QV.computerName").toString(), getComputerName());
        app.reset();
    }
}

// An Application.lua that returns a string instead of a table makes runApplicationScript fail with
// a log line. init still starts, with only the tick task and no task manager.
TEST_F(ApplicationComponentTest, AListThatIsNoTableStartsWithTheTickTaskOnly) {
    platform::sys::ScopedLogCapture log;
    write("script/Application.lua", "return 'components'");
    enter();
    ProbeApp probe;
    EXPECT_FALSE(probe.runApplicationScript());
    EXPECT_NE(log.text().find("'script/Application.lua' gave no component list"), std::string::npos);
    probe.init();
    EXPECT_TRUE(probe.isRunning());
    EXPECT_NE(probe.getTickTask(), nullptr);
    EXPECT_EQ(probe.getTaskManager(), nullptr);
}

// ---- Messages, focus and the engine's accessors

using ApplicationServicesTest = WorkFolderTest;

// Records the type of every message it hears, in arrival order.
class CountingListener : public iMessageListener {
public:
    void onMessage(Message* message) override { types.push_back(message->type); }
    std::vector<int32_t> types;
};

// A relayout message reaches the listeners first. With a game tree, it then calls the Lua layout
// function of every node that has one. Here those are child and grandChild, giving 2.
TEST_F(ApplicationServicesTest, RelayoutLaysOutEveryNodeAfterTheListeners) {
    {
        ProbeApp& probe = startWith("{ name = 'Lua' }");
        CountingListener listener;
        probe.addListener(&listener);
        Message relayout(Application::kMessageRelayout);
        // Without a game tree, the listeners are the only ones to hear the relayout.
        probe.send(&relayout, 0);  // without a game tree only the listeners hear it
        EXPECT_EQ(listener.types, std::vector<int32_t>{Application::kMessageRelayout});
        probe.removeListener(&listener);
        app.reset();
    }
    ProbeApp& probe = startWith("{ name = 'GameTree' }");
    LuaVar counter = probe.lua("laidOut = 0; return function(self) laidOut = laidOut + 1 end");
    GameTree* tree = probe.getGameTree();
    GameNode* child = tree->addChild(new GameNode("child"));
    GameNode* grandChild = child->addChild(new GameNode("grandChild"));
    LuaVar(child->getLuaTable())["layout"] = counter;
    LuaVar(grandChild->getLuaTable())["layout"] = counter;
    Message relayout(Application::kMessageRelayout);
    probe.send(&relayout, 0);
    EXPECT_EQ(probe.lua("return laidOut").toNumber(), 2);
}

// A1's layout releases nodes while the walk is running. The walk must skip what is gone and not
// revisit anything.
TEST_F(ApplicationServicesTest, RelayoutSurvivesLayoutsThatReleaseNodes) {
    struct Case {
        const char* name;
        const char* layoutOfA1;  // the layout script of the node that acts
        double laidOut;
        const char* left;  // the tree's nodes after the walk, in pre-order
    };
    // Traces for the tree a(a1(a1x), a2), b, where every node except a1x counts. Case one: a and
    // a1 count, a1 drops a1 and a2, then b counts, giving 3. Case two: a1 empties the root after a
    // and a1, giving 2. Case three: a1 drops only a1x, so a, a1, a2 and b all count, giving 4.
    const Case cases[] = {
        {"its own list", "self:getParent():releaseChildren()", 3, "a b"},
        {"its parent's list", "self:getParent():getParent():releaseChildren()", 2, ""},
        {"its own children", "self:releaseChildren()", 4, "a a1 a2 b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeApp& probe = startWith("{ name = 'GameTree' }");
        GameTree* tree = probe.getGameTree();
        GameNode* a = tree->addChild(new GameNode("a"));
        GameNode* a1 = a->addChild(new GameNode("a1"));
        a1->addChild(new GameNode("a1x"));
        GameNode* a2 = a->addChild(new GameNode("a2"));
        GameNode* b = tree->addChild(new GameNode("b"));
        {
            LuaVar counting = probe.lua("laidOut = 0; return function(self) laidOut = laidOut + 1 end");
            for (GameNode* node : {a, a2, b}) LuaVar(node->getLuaTable())["layout"] = counting;
            LuaVar(a1->getLuaTable())["layout"] =
                probe.lua(std::string("return function(self) laidOut = laidOut + 1; ") + c.layoutOfA1 + " end");
        }
        Message relayout(Application::kMessageRelayout);
        probe.send(&relayout, 0);
        EXPECT_EQ(probe.lua("return laidOut").toNumber(), c.laidOut);
        std::string left;
        // The callback collects every name except the root's and returns 0 for each node, so the
        // walk covers the whole tree.
        GameNode::findFirst(tree, [&](GameNode* node) {
            if (node != tree) left += (left.empty() ? "" : " ") + node->getName().str();
            return 0;
        });
        EXPECT_EQ(left, c.left);
        app.reset();
    }
}

// DataGatherer and the analytics tracker join the task list right after PlayerManager. Only the
// GoogleAnalytics uploader is recognised and 'Other' is dropped. The 60-second interval becomes
// 60000 ms, and the gathered settings report the language as "English".
TEST_F(ApplicationServicesTest, TelemetryAndAnalyticsJoinTheTasksAfterTheProfiles) {
    ProbeApp& probe = startWith(
        "{ name = 'TaskManager' }, { name = 'PlayerManager' },"
        "{ name = 'DataGatherer', uploadInterval = 30 },"
        "{ name = 'Tracker', uploadInterval = 60, uploaders = { 'GoogleAnalytics', 'Other' } }");
    ASSERT_NE(probe.getAnalyticsTracker(), nullptr);
    EXPECT_EQ(probe.getAnalyticsTracker()->getUploaders().size(), 1) << "only the known uploader is added";
    EXPECT_EQ(probe.getAnalyticsTracker()->getIntervalMs(), 60000);
    ASSERT_NE(probe.getDataGatherer(), nullptr);
    EXPECT_EQ(probe.getDataGatherer()->getSettingsData().getField("language").toString(), "English");
    std::string tasks;
    for (const auto& task : probe.getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    EXPECT_NE(tasks.find("PlayerManager DataGatherer AnalyticsTracker"), std::string::npos) << tasks;

    // trackLevelScreen(1, 2, 3) records one event, and one of its parts is the screen name
    // "Level.1.2.3".
    probe.trackLevelScreen(1, 2, 3);
    const auto& events = probe.getAnalyticsTracker()->getEvents();
    ASSERT_EQ(events.size(), 1);
    bool named = false;
    for (const utf8string& part : events[0]) named = named || part == "Level.1.2.3";
    EXPECT_TRUE(named);
    app.reset();  // the uploaders are waited for and let go
}

// A string pair message with a payload reaches the app's handler, which the probe records in
// pairs. The same message type without a payload is ignored.
TEST_F(ApplicationServicesTest, StringPairMessagesReachTheirHandler) {
    ProbeApp& probe = startWith("");
    Message pair(Application::kMessageStringPair, new StringPairMessage("key", "value"));
    probe.send(&pair, 0);
    ASSERT_EQ(probe.pairs.size(), 1u);
    EXPECT_EQ(probe.pairs[0]->first, "key");
    Message empty(Application::kMessageStringPair);
    probe.send(&empty, 0);
    EXPECT_EQ(probe.pairs.size(), 1u);
}

// The focus notifier is a plain function, so the calls it receives are collected in a global that
// each step clears.
std::vector<std::pair<const void*, bool>> gFocusCalls;
void recordFocus(InputLabel* label, bool focused) { gFocusCalls.emplace_back(label, focused); }

// At most one label holds the focus. Only a label losing the focus is told, with false, and the
// label gaining it never is. Setting the holder again, clearing a label that lacks the focus, or
// clearing null changes nothing and tells no one.
TEST_F(ApplicationServicesTest, OneLabelHasTheFocusAndOnlyTheOneLosingItIsTold) {
    ProbeApp& probe = startWith("");
    InputFocusNotifier previous = setInputFocusNotifier(&recordFocus);
    gFocusCalls.clear();
    int first = 0;
    int second = 0;
    auto* a = reinterpret_cast<InputLabel*>(&first);
    auto* b = reinterpret_cast<InputLabel*>(&second);
    struct Step {
        const char* what;
        bool set;  // set or clear
        InputLabel* label;
        InputLabel* focused;
        std::vector<std::pair<const void*, bool>> told;
    };
    const Step steps[] = {
        {"a takes it", true, a, a, {}},
        {"a again: not told", true, a, a, {}},
        {"b takes it from a", true, b, b, {{a, false}}},
        {"clearing a, which lacks it", false, a, b, {}},
        {"clearing b", false, b, nullptr, {{b, false}}},
        {"clearing none", false, nullptr, nullptr, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        gFocusCalls.clear();
        if (s.set) {
            probe.setFocusedInputLabel(s.label);
        } else {
            probe.clearFocusedInputLabel(s.label);
        }
        EXPECT_EQ(probe.getFocusedInputLabel(), s.focused);
        EXPECT_EQ(gFocusCalls, s.told);
    }
    // Puts back the notifier that was installed before the test.
    setInputFocusNotifier(previous);
}

// The global accessors follow the live application. Before it exists, openFile reads straight from
// disk without an archive. While it runs, each accessor returns the app's own object and files
// come through an archive. After release and reset, they return what they returned before.
TEST_F(ApplicationServicesTest, TheEngineAccessorsAnswerFromTheLiveApplication) {
    write("loose.txt", "abc");
    enter();
    // Before: straight from the disk.
    ASSERT_EQ(Application::instance(), nullptr);
    std::shared_ptr<ArchiveFile> before = openFile("loose.txt");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getArchive(), nullptr);
    char bytes[4] = {};
    // Three items of one byte each are read. The fourth byte stays zero, so the buffer compares as
    // the text "abc".
    EXPECT_EQ(before->read(bytes, 1, 3), 3);
    EXPECT_STREQ(bytes, "abc");

    LuaState* stateBefore = getApplicationLuaState();
    ArchiveManager* managerBefore = getArchiveManager();
    {
        ProbeApp& probe = startWith("{ name = 'GameTree' }, { name = 'AnimTree' }, { name = 'Lua' }");
        EXPECT_EQ(Application::instance(), &probe);
        EXPECT_EQ(getApplicationLuaState(), probe.getLuaState());
        EXPECT_EQ(getArchiveManager(), &probe);
        EXPECT_EQ(getNodeFactory(), probe.getObjectFactory());
        EXPECT_EQ(getApplicationDataManager(), probe.getDataManager());
        EXPECT_EQ(getApplicationAnimTree(), probe.getAnimTree());
        std::shared_ptr<ArchiveFile> during = openFile("loose.txt");
        ASSERT_NE(during, nullptr);
        EXPECT_NE(during->getArchive(), nullptr);
        // Releasing the components clears the Lua state and data manager accessors while the app
        // is still the instance.
        probe.releaseComponents();
        EXPECT_EQ(getApplicationLuaState(), nullptr);
        EXPECT_EQ(getApplicationDataManager(), nullptr);
        app.reset();
    }
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(getApplicationLuaState(), stateBefore);
    EXPECT_EQ(getArchiveManager(), managerBefore);
}

// Creating a ProbeApp makes it the instance. A second one made while the first lives only logs and
// leaves the instance unchanged. destroyInstance deletes the instance and clears it, and a second
// call finds nothing to do.
TEST_F(ApplicationServicesTest, DestroyInstanceDeletesTheApplication) {
    enter();
    auto* probe = new ProbeApp();
    EXPECT_EQ(Application::instance(), probe);
    {
        // A second one while the first lives is not the instance.
        platform::sys::ScopedLogCapture log;
        ProbeApp second;
        EXPECT_EQ(Application::instance(), probe);
        EXPECT_NE(log.text().find("another application exists"), std::string::npos);
    }
    EXPECT_EQ(getApplicationLuaState(), probe->getLuaState());
    Application::destroyInstance();
    EXPECT_EQ(Application::instance(), nullptr);
    Application::destroyInstance();  // nothing left: nothing happens
}

// ---- The main loop with a window

using ApplicationMainLoopTest = WorkFolderTest;

// A small windowed game plus a task manager, so frames have tasks to run.
constexpr const char* kWindowAndTasks =
    "{ name = 'GameWindow', width = 320, height = 240, fullScreen = false }, { name = 'TaskManager' }";

// Counts the frames it runs in; onFrame hears each frame's number.
class FrameCounter : public iTask {
public:
    FrameCounter() : iTask("FrameCounter") {}
    // Called once per frame while the task manager runs its tasks. It counts the frame first, so
    // onFrame sees 1 on the first frame.
    void update(int32_t) override {
        ++frames;
        if (onFrame) onFrame(frames);
    }
    int frames = 0;
    std::function<void(int)> onFrame;
};

// Puts the pump's previous extra message source back when the test is done with its own.
class ScopedMessageSource {
public:
    // setExtraWindowMessageSource returns the source it replaces, and the destructor reinstalls
    // that one.
    explicit ScopedMessageSource(WindowMessageSource source)
        : previous(setExtraWindowMessageSource(std::move(source))) {}
    ~ScopedMessageSource() { setExtraWindowMessageSource(std::move(previous)); }

private:
    WindowMessageSource previous;
};

// Messages are delivered in every case. Frames run only while the window is shown and the session
// is open: minimising, locking or logging off stops them, and unlocking after a lock brings them
// back.
TEST_F(ApplicationMainLoopTest, FramesRunOnlyWhileTheWindowIsShownAndTheSessionOpen) {
    if (!videoReady()) GTEST_SKIP() << "SDL video cannot start here";
    constexpr int32_t kProbeMessage = 7001;
    struct Case {
        const char* what;
        std::vector<int32_t> sessionMessages;
        bool minimised;
        bool frames;
    };
    const Case cases[] = {
        {"shown", {}, false, true},
        {"minimised", {}, true, false},
        {"session locked", {kMessageSessionLocked}, false, false},
        {"logged off", {kMessageSessionLogoff}, false, false},
        {"locked, then unlocked", {kMessageSessionLocked, kMessageSessionUnlocked}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeApp& probe = startWith(kWindowAndTasks);
        ASSERT_TRUE(probe.isRunning());
        GameWindow* window = probe.getGameWindow();
        ASSERT_NE(window, nullptr);
        auto counter = boost::make_shared<FrameCounter>();
        probe.getTaskManager()->addTask(counter);
        // The flag alone, as the system's own notification sets it.
        if (c.minimised) window->GameWindow::setMinimised(true);
        for (int32_t type : c.sessionMessages) window->injectSessionMessage(type);

        // Three messages come in, then the loop is left alone for a few turns and stopped.
        CountingListener listener;
        probe.addListener(&listener);
        int turns = 0;
        // On turns 1 to 3 the source sends one probe message and returns true. After that it
        // returns false and, from turn 8 on, asks the app to quit, which ends the loop.
        ScopedMessageSource source([&] {
            ++turns;
            if (turns <= 3) {
                Message message(kProbeMessage);
                probe.send(&message, 2);
                return true;
            }
            if (turns >= 8) probe.quit();
            return false;
        });
        probe.realMainLoop = true;
        probe.mainLoop();
        probe.removeListener(&listener);
        // Exactly the three probe messages arrive, whether or not frames ran.
        EXPECT_EQ(std::count(listener.types.begin(), listener.types.end(), kProbeMessage), 3);
        EXPECT_EQ(counter->frames > 0, c.frames) << counter->frames << " frames";
        app.reset();
    }
}

// A close event from the system raises one close-requested message. Left alone, the program ends
// before frame 20. If a listener cancels it, the loop runs on until the counter quits at frame 20.
// Both ways end through shutdown, and the saved settings record shutdowncorrect.
TEST_F(ApplicationMainLoopTest, ClosingTheWindowEndsTheProgramWithItsSavesUnlessAListenerCancels) {
    if (!videoReady()) GTEST_SKIP() << "SDL video cannot start here";
    constexpr int kLastFrame = 20;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "closed");
        writeList(std::string("{ name = 'SettingsManager' }, ") + kWindowAndTasks);
        enter();
        ProbeApp probe;
        probe.realMainLoop = true;
        int closeRequests = 0;
        class CloseListener : public iMessageListener {
        public:
            explicit CloseListener(std::function<void(Message*)> hear) : hear(std::move(hear)) {}
            void onMessage(Message* message) override { hear(message); }
            std::function<void(Message*)> hear;
        } listener([&](Message* message) {
            if (message->type != kMessageCloseRequested) return;
            ++closeRequests;
            // Cancelling through the message's CancelMessage payload is what keeps the window
            // open.
            if (cancel) message->getPayloadAs<CancelMessage>()->cancel();
        });
        auto counter = boost::make_shared<FrameCounter>();
        counter->onFrame = [&](int frame) {
            if (frame == 1) {
                // The close button, as the system reports it.
                platform::window::WindowEvent close;
                close.kind = platform::window::WindowEvent::Kind::close;
                // Assumes the game window is a GameWindowWin32, whose window id the pushed event
                // must carry.
                close.windowId = dynamic_cast<GameWindowWin32*>(probe.getGameWindow())->getWindowId();
                ASSERT_TRUE(platform::window::pushEvent(close));
            }
            // The quit at frame 20 is reached only when the close was cancelled.
            if (frame == kLastFrame) probe.quit();
        };
        // The task manager is built by the component list, so the listener and counter are added
        // once start-up has finished.
        probe.whenInitialized = [&] {
            probe.addListener(&listener);
            probe.getTaskManager()->addTask(counter);
        };
        probe.run();
        EXPECT_EQ(closeRequests, 1);
        if (cancel) {
            EXPECT_EQ(counter->frames, kLastFrame);
        } else {
            EXPECT_LT(counter->frames, kLastFrame);
        }
        // Ended either way through shutdown: the settings say so in their file.
        EXPECT_NE(probe.callText().find("mainLoop, shutdown, releaseComponents"), std::string::npos)
            << probe.callText();
        std::string saved =
            testsupport::readFile((composeSavedDataDirectory(probe.getGameId()) + "/registry.lua").str());
        // The settings file is stored scrambled. The whole buffer is run through scrambleBuffer
        // from offset 0 before its text is searched.
        scrambleBuffer(reinterpret_cast<uint8_t*>(saved.data()), 0, static_cast<int64_t>(saved.size()));
        EXPECT_NE(saved.find("[\"shutdowncorrect\"] = true"), std::string::npos) << saved;
    }
}

}  // namespace
}  // namespace QV
