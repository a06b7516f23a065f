// PlayerManager inside a running application: loading and the current profile, deletion and the
// revision count, letter case, the device identifier, round trips of unusual texts, hostile and
// damaged files, unreadable files kept aside, saves that keep failing, rights, the missing
// folder, the component wiring and merged profile texts.
#include "engine/saves/PlayerManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Message.h"
#include "engine/core/MutexWin32.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/iMessageListener.h"
#include "engine/files/ObservedFile.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/AbstractPlayer.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/engine/saves/SavedDataTestSupport.h"

namespace {

namespace fs = std::filesystem;
using QV::LuaVar;
using QV::utf8string;
using savedtest::precompiled;
using savedtest::scrambled;

// The component list every test starts with unless it passes its own; the Random seed of 42 is the
// one the device-identifier test replays draw by draw to predict the identifier.
constexpr const char* kComponents =
    "{ name = 'Random', seed = { value = 42 } }, { name = 'TaskManager' }, { name = 'SettingsManager' }, "
    "{ name = 'PlayerManager' }";

// A saved profile record of the tests' class; extra continues the table (", key = value").
std::string record(const std::string& name, int revision, const std::string& extra = "") {
    // The name goes between single quotes as given; record("Anna", 4, ", properties = { note =
    // 'new' }") gives "{ class = 'ProbeProfile', _name = 'Anna', _rev = 4, properties = { note =
    // 'new' } }". The class field matches the factory the test application registers, so such
    // records load as probe profiles.
    return "{ class = 'ProbeProfile', _name = '" + name + "', _rev = " + std::to_string(revision) + extra + " }";
}

// A profile file as the store writes it; more goes before "players" (", " separated keys).
std::string profileFile(const std::string& records, const std::string& more = "") {
    // more is pasted before "players" as it stands, so it must bring its own trailing comma:
    // profileFile(record("A", 1), "currentPlayer = 'A',") gives "playerManager = { currentPlayer =
    // 'A', players = { ... } }" followed by a newline.
    return "playerManager = { " + more + " players = { " + records + " } }\n";
}

// Every entry of a folder by name: a file's bytes, "<folder>" for a folder.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    // The ordered map makes two snapshots equal only when the same names hold the same bytes,
    // whatever order the directory iterator yields; the failing-save test compares one taken
    // before with one taken after.
    std::map<std::string, std::string> contents;
    // Only the top level is listed: a subfolder's contents are not read, so a change inside one
    // goes unseen.
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] =
            entry.is_directory() ? std::string("<folder>") : testsupport::readFile(entry.path());
    }
    return contents;
}

// How many times the text holds the part.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes after the end of each match, so matches do not overlap: "aaa" holds "aa"
    // once, and "ab ab" holds "ab" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Makes folder rights bind this process even when it runs as root: the user stays, the
// capabilities that pass over the rights go. Whether that took is for the caller to try.
void dropRightsOverride() {
    // A version-3 header with pid 0 addresses the calling process, and its capability sets come as
    // an array of 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // If the capabilities cannot be read nothing is changed, and the result of capset is not
    // checked either; the caller finds out by trying to create a file.
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Capability n lives in word n / 32 at bit n % 32; only the effective set is cleared, the
        // permitted set is left as read.
        data[capability / 32].effective &= ~(1u << (capability % 32));
    }
    syscall(SYS_capset, &header, data);
}

// A profile class of the tests' own, which remembers whether the store has it active.
class ProbeProfile : public QV::AbstractPlayer {
public:
    // The Lua class name set here, the class field written by save and the factory name in
    // StoreApp all read "ProbeProfile", which is what lets a saved record come back as this type.
    explicit ProbeProfile(const utf8string& name = {}) : AbstractPlayer(name) { setLuaClass("ProbeProfile"); }

    void save(LuaVar& table) override {
        // The base save fills the table first and the class field is set after it, so whatever
        // class the base wrote is replaced by the probe's.
        AbstractPlayer::save(table);
        table.setNamedField("class", LuaVar::fromString(table.getState(), "ProbeProfile"));
        // With a mutex to watch, its lock count is read in the middle of the save; the mutex test
        // expects 1 here and 0 once the save is over.
        if (watched) lockDepthWhileSaved = watched->getLockCount();
    }
    // Kept rather than passed on, so tests can check which profiles the store switched on or off.
    void setActive(bool value) override { active = value; }

    static void registerLuaClass(QV::LuaState* state) {
        // AbstractPlayer is registered only when absent, so a state that already knows the base
        // does not get it defined twice; the probe is then made a subclass of it.
        if (!QV::isLuaClassDefined(state, "AbstractPlayer")) QV::AbstractPlayer::registerLuaClass(state);
        QV::createCppClass(state, "ProbeProfile", "AbstractPlayer");
    }

    // Starts false and follows each setActive call, the last one winning.
    bool active = false;
    const QV::MutexWin32* watched = nullptr;  // its lock depth is noted while the profile is saved
    // -1 marks a profile never saved while watching a mutex, a value no lock count read during a
    // save gives.
    int32_t lockDepthWhileSaved = -1;
};

// An application that knows the probe profile class.
class StoreApp : public savedtest::SavedFolderApp {
public:
    using SavedFolderApp::SavedFolderApp;

    void registerClasses() override {
        // The base registration runs first; the probe factory is added only when the application
        // has an object factory, and without it probe records could not be built.
        Application::registerClasses();
        if (QV::ObjectFactory* registry = getObjectFactory()) {
            registry->registerSharedFactory("ProbeProfile", boost::make_shared<QV::PlayerFactory<ProbeProfile>>());
        }
    }
    // Runs code in the application's own interpreter, where the store's globals such as player and
    // QV.savePlayer are visible, and hands back its result as a LuaVar.
    LuaVar lua(const std::string& code) { return getLuaState()->runString(utf8string(code), false); }
};

// Records the kind and the flag of every message the application sends.
class MessageProbe : public QV::iMessageListener {
public:
    void onMessage(QV::Message* message) override {
        // Each message adds its numeric type, then " true" or " false" if its payload is a bool,
        // then ";", so two messages read like "2305 false;2305 true;" and no message leaves the
        // text empty.
        seen += std::to_string(message->type);
        if (auto* flag = message->getPayloadAs<QV::TemplateMessageData<bool>>()) seen += flag->value ? " true" : " false";
        seen += ";";
    }
    std::string seen;
};

class PlayerManagerTest : public savedtest::SavedDataAppTest<StoreApp> {
protected:
    // Every test of the fixture starts its application with kComponents unless it passes another
    // component list to startApp.
    PlayerManagerTest() : SavedDataAppTest("players", kComponents) {}

    // Dereferences without a check, so it may be called only while an application with a
    // PlayerManager component is running.
    QV::PlayerManager& players() { return *app->getPlayerManager(); }
    static ProbeProfile& probe(const boost::shared_ptr<QV::AbstractPlayer>& profile) {
        // A dynamic_cast to a reference throws std::bad_cast when the profile is of another class,
        // so a wrong class shows up as a test error.
        return dynamic_cast<ProbeProfile&>(*profile);
    }
    // A new profile as the game makes one: its revision continues a deleted namesake's.
    boost::shared_ptr<ProbeProfile> makeProfile(const std::string& name) {
        auto profile = boost::make_shared<ProbeProfile>(utf8string(name));
        // After Ben is deleted at count 1, revisionFor("Ben") gives 2, so the new profile starts
        // at 2 rather than at the default.
        profile->setRevision(players().revisionFor(utf8string(name)));
        return profile;
    }
    // The profiles in list order, "*" after the current one.
    std::string listing() {
        std::string text;
        // Profiles are compared with current by pointer, so a namesake that is a different object
        // gets no star; three profiles with B current give "A B* C".
        for (const auto& profile : players().players) {
            text += (text.empty() ? "" : " ") + profile->getName().str();
            if (profile == players().current) text += "*";
        }
        return text;
    }
    // The names a saved profile file holds, in list order, read as the store reads it.
    std::string namesIn(const std::string& name) {
        // A fresh interpreter reads the file apart from the application's, so the names come from
        // the bytes on disk and not from the store's memory.
        QV::LuaState scratch;
        QV::SavedDataResult loaded = QV::SavedDataLoader(&scratch).loadFile(saves + "/" + name, "playerManager");
        // A failed load returns the status name in angle brackets, which no profile name in these
        // tests looks like, so a mismatch shows why the file did not read.
        if (!loaded.ok()) return std::string("<") + QV::savedDataStatusName(loaded.status) + ">";
        std::string names;
        LuaVar list = loaded.value.getField("players");
        // The players list is a Lua sequence, numbered from 1 up to its length.
        for (int i = 1; i <= list.length(); ++i) {
            names += (i > 1 ? " " : "") + list.getIndex(i).getField("_name").toString().str();
        }
        return names;
    }
};

TEST_F(PlayerManagerTest, LoadingMakesTheNamedProfileCurrentOrElseTheLast) {
    struct Case {
        const char* what;
        const char* more;
        const char* listing;
        bool savedOnce;  // the load saved exactly once; false: not at all
    };
    const Case cases[] = {
        {"named", "currentPlayer = 'B',", "A B* C", true},
        {"not named", "", "A B C*", false},
        {"named, but no such profile", "currentPlayer = 'Zed',", "A B C*", true},
        {"named in another letter case", "currentPlayer = 'b',", "A B C*", true},
    };
    // Each case starts from an empty folder: the previous application is destroyed first, since
    // destruction saves, and only then is the folder cleared, so its files cannot leak into the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        fs::remove_all(saves);
        // Three profiles A, B and C at revision 1; only the text before "players" differs from
        // case to case.
        const std::string original = profileFile(record("A", 1) + ", " + record("B", 1) + ", " + record("C", 1), c.more);
        writeSaved("players.dtt", original);
        startApp();
        // B is current only when named exactly; a missing name, an unknown one and one in another
        // letter case all fall back to the last profile, C.
        EXPECT_EQ(listing(), c.listing);
        const auto current = players().current;
        ASSERT_TRUE(current);
        // The Lua global player is the very table of the current profile, and calling its name
        // method from Lua gives the same name.
        EXPECT_TRUE(app->getLuaState()->getGlobals().getField("player") == current->getLuaTable());
        EXPECT_EQ(app->lua("return player:name()").toString().str(), current->getName().str());
        // Only the profile that ended up current was left active.
        for (const auto& profile : players().players) {
            SCOPED_TRACE(profile->getName().str());
            EXPECT_EQ(probe(profile).active, profile == current);
        }
        // The first save keeps the file it replaces as the backup; a second would replace that.
        if (c.savedOnce) {
            EXPECT_EQ(savedFile("players.dat"), original);
            EXPECT_EQ(namesIn("players.dtt"), "A B C");
        } else {
            EXPECT_FALSE(savedExists("players.dat"));
            EXPECT_EQ(savedFile("players.dtt"), original);
        }
    }
}

TEST_F(PlayerManagerTest, DeletingTheCurrentProfileLeavesNoneAndRaisesItsRevision) {
    // The revision counts are keyed in lower case, and Ben starts current.
    writeSaved("players.dtt", profileFile(record("Ann", 1) + ", " + record("Ben", 1),
                                          "revisions = { ann = 1, ben = 1 }, currentPlayer = 'Ben',"));
    startApp();
    ASSERT_EQ(listing(), "Ann Ben*");
    auto ben = players().current;
    // Deleting by "BEN" removes "Ben", so deletion matches names regardless of letter case; it
    // also clears the current profile, unsets the Lua global player, raises Ben's count from 1 to
    // 2 and saves a file without Ben.
    players().deletePlayer("BEN");
    EXPECT_EQ(listing(), "Ann");
    EXPECT_FALSE(players().current);
    EXPECT_FALSE(probe(ben).active);
    ben.reset();  // a profile's Lua table must not outlive the application's interpreter
    EXPECT_TRUE(app->lua("return player == nil").toBool());
    EXPECT_FALSE(players().hasPlayer("Ben"));
    EXPECT_EQ(players().revisionFor("ben"), 2);
    EXPECT_EQ(namesIn("players.dtt"), "Ann");

    // An unknown name changes nothing and writes nothing.
    const std::string before = savedFile("players.dtt");
    {
        // The capture lives only for this call, so its text holds just what the unknown name
        // logged.
        platform::sys::ScopedLogCapture log;
        players().deletePlayer("Nobody");
        EXPECT_NE(log.text().find("no profile \"Nobody\" to delete"), std::string::npos) << log.text();
    }
    EXPECT_EQ(listing(), "Ann");
    EXPECT_EQ(savedFile("players.dtt"), before);

    // The count survives a restart, and a profile made again under the name continues it.
    startApp();
    EXPECT_EQ(players().revisionFor("Ben"), 2);
    auto again = makeProfile("Ben");
    EXPECT_EQ(again->getRevision(), 2);
    players().addPlayer(again, true);
    // Dropped before the next restart, for the same reason as the earlier reset: the profile's Lua
    // table must not outlive the interpreter.
    again.reset();
    // The explicit save writes the re-added Ben with revision 2; finding it after the restart by
    // "ben" shows both the profile and its count came back from disk.
    ASSERT_TRUE(players().save(false));
    startApp();
    EXPECT_EQ(listing(), "Ben Ann*");
    ASSERT_TRUE(players().findPlayer("ben"));
    EXPECT_EQ(players().findPlayer("ben")->getRevision(), 2);
}

TEST_F(PlayerManagerTest, FindingIgnoresLetterCaseSelectingDoesNot) {
    writeSaved("players.dtt", profileFile(record("Anna", 1) + ", " + record("Bob", 1)));
    startApp();
    ASSERT_EQ(listing(), "Anna Bob*");
    struct Case {
        const char* query;
        const char* found;  // "" for none
        bool has;
    };
    // Finding ignores letter case but not spaces or partial names: "Ann" is no prefix match and
    // "anna " with its trailing space finds nothing. The empty name finds the current profile,
    // Bob, yet hasPlayer reports false for it.
    const Case cases[] = {
        {"anna", "Anna", true}, {"ANNA", "Anna", true}, {"Bob", "Bob", true},
        {"", "Bob", false},  // the current profile's name
        {"Ann", "", false},     {"anna ", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.query + "\"");
        auto found = players().findPlayer(c.query);
        EXPECT_EQ(found ? found->getName().str() : "", c.found);
        EXPECT_EQ(players().hasPlayer(c.query), c.has);
    }
    // Selecting needs the exact name, and saves whether or not it found one.
    ASSERT_FALSE(savedExists("players.dat"));
    players().setCurrentPlayer("anna");
    EXPECT_EQ(listing(), "Anna Bob*");
    EXPECT_TRUE(savedExists("players.dat"));
    // Only the exact name selects; Anna, first in the list, becomes current.
    players().setCurrentPlayer("Anna");
    EXPECT_EQ(listing(), "Anna* Bob");
}

TEST_F(PlayerManagerTest, TheDeviceIdentifierIsMadeOnceAndReadBack) {
    startApp();
    const std::string id = players().getUniqueDeviceId().str();
    // Drawn from the application's generator, seeded 42 by the component list.
    QV::Rand replay(42);
    std::string expected;
    // Each of the 16 characters replays one 32-bit draw of a generator seeded 42, reduced by
    // positiveModulo to an index from 0 to 35 into the 36-character alphabet; the identifier
    // matches only if the store's draws are the first 16 such a generator gives.
    for (int i = 0; i < 16; ++i) expected += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[QV::positiveModulo(replay.next(32), 36)];
    EXPECT_EQ(id, expected);
    // The free function and the Lua registry field report the same identifier while the
    // application runs.
    EXPECT_EQ(QV::getUniqueDeviceId().str(), id);
    EXPECT_EQ(app->lua("return QV.registry.uniqueDeviceId").toString().str(), id);

    // Another start with another seed reads it back instead of making a new one.
    startApp("{ name = 'Random', seed = { value = 7 } }, { name = 'PlayerManager' }");
    EXPECT_EQ(players().getUniqueDeviceId().str(), id);
    // Once the application is gone, the free function returns an empty identifier.
    app.reset();
    EXPECT_EQ(QV::getUniqueDeviceId().str(), "");

    // A store made before the shared generator still makes a well-formed one.
    fs::remove_all(saves);
    startApp("{ name = 'PlayerManager' }");
    const std::string early = players().getUniqueDeviceId().str();
    ASSERT_EQ(early.size(), 16u);
    for (char c : early) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << early;
}

TEST_F(PlayerManagerTest, UnusualTextsComeBackUnchangedScrambledOrPlain) {
    // The texts carry quotes, line breaks, closing and opening long brackets, control bytes,
    // multi-byte UTF-8 and a NUL byte, kept by building that string with an explicit length of 8;
    // each text is used as a name, a property and a checkpoint.
    const std::string texts[] = {
        "O'Brien \"Bob\"", "two\nlines\r\n", "ends ]] and ]]]", std::string("ctl \x01\x02\x1b\x7f end"),
        "tab\there \\ back", "Zo\xC3\xAB \xE2\x9C\x93", std::string("nul\0byte", 8), "[==[long]==]"};
    for (bool scramble : {true, false}) {
        SCOPED_TRACE(scramble ? "scrambled" : "plain");
        discardApp();
        fs::remove_all(saves);
        // The application runs without a PlayerManager component; the store below is built by hand
        // on its interpreter with the scramble flag of this pass.
        startApp("{ name = 'Random', seed = { value = 1 } }");
        {
            // The store lives only inside this block, so it is destroyed before the file is read.
            QV::PlayerManager store(app->getLuaState(), scramble);
            for (const std::string& text : texts) {
                auto profile = boost::make_shared<ProbeProfile>(utf8string(text));
                profile->getProperties().setNamedField("note", LuaVar::fromString(app->getLuaState(), text));
                profile->addCheckpointReached(utf8string(text));
                profile->addCheckpointReached("day 2");
                profile->setRevision(3);
                store.addPlayer(profile, false);
            }
            ASSERT_TRUE(store.save(false));
        }
        const std::string file = savedFile("players.dtt");
        if (scramble) {
            // A scrambled file shows no plain "playerManager", and putting its bytes through
            // scrambled again yields the plain text, so that helper also undoes scrambling.
            EXPECT_EQ(file.find("playerManager"), std::string::npos);
            EXPECT_EQ(scrambled(file).rfind("playerManager = {", 0), 0u);
        } else {
            EXPECT_EQ(file.rfind("playerManager = {", 0), 0u);
        }

        discardApp();
        // Only PlayerManager is started now; the profiles must come back in the order they were
        // added, with their revision of 3 and both checkpoints in order.
        startApp("{ name = 'PlayerManager' }");
        ASSERT_EQ(players().players.size(), static_cast<int>(std::size(texts)));
        for (int i = 0; i < players().players.size(); ++i) {
            const auto& profile = players().players[i];
            const std::string& text = texts[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(profile->getName().str(), text);
            EXPECT_EQ(profile->getProperties().getField("note").toString().str(), text);
            ASSERT_EQ(profile->getCheckpointsReached().size(), 2);
            EXPECT_EQ(profile->getCheckpointsReached()[0].str(), text);
            EXPECT_EQ(profile->getCheckpointsReached()[1].str(), "day 2");
            EXPECT_EQ(profile->getRevision(), 3);
        }
    }
}

TEST_F(PlayerManagerTest, HostileProfileFilesRunNothingAndTheBackupIsUsed) {
    // Each hostile file ends with a valid record for Eve at revision 9, so had the text been run
    // rather than rejected, Eve would appear; the listing "Ann Ben*" shows the good backup in
    // players.dat was loaded instead.
    const std::string marker = home.path() + "/marker";
    const std::string good = profileFile(record("Ann", 1) + ", " + record("Ben", 1));
    const std::string evil = profileFile(record("Eve", 9));
    // As many bytes as the limit allows, placed inside a field, so the whole file exceeds
    // maxFileBytes by the text around them.
    const std::string oversized(static_cast<size_t>(QV::SavedDataLimits().maxFileBytes), 'x');
    struct Case {
        std::string what;
        std::string file;
        const char* listing;
        const char* logged;
    };
    const Case cases[] = {
        {"os.execute", "os.execute('touch " + marker + "') " + evil, "Ann Ben*", "players.dtt not loaded"},
        {"io.open, scrambled", scrambled("io.open('" + marker + "', 'w'):write('x') " + evil), "Ann Ben*",
         "players.dtt not loaded"},
        {"require, loadstring, dofile",
         "require('os') loadstring('os.exit()')() dofile('" + marker + "') " + evil, "Ann Ben*",
         "players.dtt not loaded"},
        {"a string method", "local s = ('x'):rep(2^30) " + evil, "Ann Ben*", "players.dtt not loaded"},
        {"an endless loop", "while true do end " + evil, "Ann Ben*", "players.dtt not loaded"},
        {"a huge string.rep, scrambled", scrambled("local s = string.rep('x', 2^31) " + evil), "Ann Ben*",
         "players.dtt not loaded"},
        {"deep recursion", "local function f(n) return f(n + 1) + 1 end f(1) " + evil, "Ann Ben*",
         "players.dtt not loaded"},
        {"precompiled, scrambled", scrambled(precompiled("io.open('" + marker + "', 'w'):close() " + evil)), "Ann Ben*",
         "precompiled chunk"},
        {"an oversized file", profileFile(record("Eve", 9, ", s = '" + oversized + "'")), "Ann Ben*", "too large"},
        {"a function in a record", profileFile("{ class = 'ProbeProfile', _name = 'Eve', init = function() end }"),
         "Ann Ben*", "players.dtt not loaded"},
        {"records of other classes",
         profileFile(record("Ann", 1) +
                     ", { class = 'AnimTree', _name = 'Tree' }, { class = 'GameNode' }, { class = 'Nope' }, "
                     "{ _name = 'NoClass' }"),
         "Ann*", "which is not a profile class; skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous application is destroyed before the folder is cleared, so what its
        // destruction saved is removed too.
        app.reset();
        fs::remove_all(saves);
        writeSaved("players.dtt", c.file);
        writeSaved("players.dat", good);
        platform::sys::ScopedLogCapture log;
        startApp();
        EXPECT_EQ(listing(), c.listing);
        // The marker file is only created if a hostile call ran, so its absence shows none did.
        EXPECT_FALSE(fs::exists(marker));
        // Each case names the log text of its reason: most report the file as not loaded, the
        // precompiled chunk and the oversized file have their own, and the last loads Ann while
        // skipping the records of other classes.
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        // No case may reach a lookup that logs "Type not found".
        EXPECT_EQ(log.text().find("Type not found"), std::string::npos) << log.text();
    }
}

TEST_F(PlayerManagerTest, DamagedProfileFilesFallBackToTheBackupOrToNone) {
    // A real save gives a file in the store's own format, from which the damaged variants below
    // are cut.
    startApp();
    players().addPlayer(makeProfile("Ann"), false);
    players().addPlayer(makeProfile("Ben"), false);
    ASSERT_TRUE(players().save(false));
    const std::string saved = savedFile("players.dtt");
    // scrambled turns the saved bytes back into plain text; scrambling only the first half of that
    // text then gives a file that is half scrambled and half plain.
    const std::string plain = scrambled(saved);
    std::string halfScrambled = plain;
    QV::scrambleBuffer(reinterpret_cast<uint8_t*>(halfScrambled.data()), 0, static_cast<int64_t>(plain.size() / 2));
    std::string garbage;
    QV::Rand noise(5);
    // A fixed seed of 5 makes the 300 bytes of garbage the same on every run.
    for (int i = 0; i < 300; ++i) garbage += static_cast<char>(noise.next(8));
    discardApp();

    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"truncated", saved.substr(0, saved.size() / 2)},
        {"garbage", garbage},
        {"half scrambled", halfScrambled},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // Each damaged file is tried with a loadable backup, which must then be used, and alone,
        // which must leave no profiles; in both the damaged file is logged as not loaded.
        for (bool withBackup : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withBackup ? ", with backup" : ", alone"));
            discardApp();
            fs::remove_all(saves);
            writeSaved("players.dtt", c.file);
            if (withBackup) writeSaved("players.dat", profileFile(record("Old", 1)));
            platform::sys::ScopedLogCapture log;
            startApp();
            EXPECT_EQ(listing(), withBackup ? "Old*" : "");
            EXPECT_NE(log.text().find("players.dtt not loaded"), std::string::npos) << log.text();
        }
    }
}

TEST_F(PlayerManagerTest, UnreadableProfileFilesAreKeptAsideBeforeASaveReplacesThem) {
    using Bytes = std::optional<std::string>;
    // The closing braces of the players and playerManager tables are missing, so this text does
    // not parse.
    const std::string handEdited = "playerManager = { players = { " + record("Ann", 2) + "\n";  // braces lost
    // Parses, but playerManager is a string rather than a table.
    const std::string notATable = "playerManager = 'Ann'\n";
    std::string garbage;
    QV::Rand noise(7);
    for (int i = 0; i < 300; ++i) garbage += static_cast<char>(noise.next(8));
    // One byte over the size limit.
    const std::string oversized(static_cast<size_t>(QV::SavedDataLimits().maxFileBytes) + 1, 'x');
    const std::string loads = profileFile(record("Cur", 1));
    const std::string backup = profileFile(record("Old", 1));
    const Bytes none;
    struct Case {
        const char* what;
        Bytes dtt, dat;       // before the session; none: missing
        const char* listing;  // after loading
        Bytes keptDtt;        // players.dtt.unreadable after the first save, and after the second
        Bytes keptDat1;       // players.dat.unreadable after the first save
        Bytes keptDat2;       // and after the second
    };
    // players.dat is replaced only by a save that finds a loadable players.dtt: the second one
    // when the first found none.
    const Case cases[] = {
        {"both damaged", handEdited, garbage, "", handEdited, none, garbage},
        {"the current file damaged, the backup loads", garbage, backup, "Old*", garbage, none, none},
        {"the backup damaged, the current file loads", loads, notATable, "Cur*", none, notATable, notATable},
        {"no current file, the backup damaged", none, handEdited, "", none, none, handEdited},
        {"an oversized current file alone", oversized, none, "", oversized, none, none},
        {"both load", loads, backup, "Cur*", none, none, none},
    };
    // Returns the file's bytes when it exists and none when it does not, so a missing file and an
    // empty one compare differently.
    auto kept = [&](const char* name) -> Bytes {
        const std::string path = saves + "/" + name;
        return fs::exists(path) ? Bytes(testsupport::readFile(path)) : none;
    };
    // On a mismatch only sizes are printed, not the bytes, which may be 300 bytes of binary
    // garbage.
    auto size = [](const Bytes& bytes) { return bytes ? std::to_string(bytes->size()) + " bytes" : "none"; };
    // Worked through "both damaged": the first save finds no loadable players.dtt, so it moves
    // that file to players.dtt.unreadable and leaves the damaged players.dat alone; the second
    // save finds the players.dtt the first one wrote, replaces players.dat with it and moves the
    // garbage to players.dat.unreadable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        fs::remove_all(saves);
        if (c.dtt) writeSaved("players.dtt", *c.dtt);
        if (c.dat) writeSaved("players.dat", *c.dat);
        startApp();
        EXPECT_EQ(listing(), c.listing);
        // A new current profile is added before saving, so each save must write a loadable
        // players.dtt holding it.
        players().addPlayer(makeProfile("New"), true);
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(testing::Message() << "save " << save);
            platform::sys::ScopedLogCapture log;
            ASSERT_TRUE(players().save(false)) << log.text();
            EXPECT_EQ(namesIn("players.dtt").rfind("New", 0), 0u);
            const Bytes keptDat = save == 1 ? c.keptDat1 : c.keptDat2;
            EXPECT_TRUE(kept("players.dtt.unreadable") == c.keptDtt) << size(kept("players.dtt.unreadable"));
            EXPECT_TRUE(kept("players.dat.unreadable") == keptDat) << size(kept("players.dat.unreadable"));
            // The save that moved a file says where it went.
            const bool movedDtt = save == 1 && c.keptDtt;
            const bool movedDat = keptDat && (save == 1 || !c.keptDat1);
            EXPECT_EQ(log.text().find("kept as " + saves + "/players.dtt.unreadable") != std::string::npos, movedDtt)
                << log.text();
            EXPECT_EQ(log.text().find("kept as " + saves + "/players.dat.unreadable") != std::string::npos, movedDat)
                << log.text();
            // A damaged backup not yet replaced is still there as it was.
            if (save == 1 && c.dat && c.keptDat2 && !c.keptDat1) {
                EXPECT_EQ(savedFile("players.dat"), *c.dat);
            }
        }
    }

    // A later session with another damaged file replaces the older copy.
    discardApp();
    fs::remove_all(saves);
    // The folder is not cleared between these two sessions, so the second session's garbage must
    // overwrite the hand-edited copy left by the first.
    for (const std::string& damaged : {handEdited, garbage}) {
        discardApp();
        writeSaved("players.dtt", damaged);
        startApp();
        players().addPlayer(makeProfile("New"), true);
        ASSERT_TRUE(players().save(false));
        EXPECT_EQ(savedFile("players.dtt.unreadable"), damaged);
    }
}

TEST_F(PlayerManagerTest, SavesThatFailEveryTimeLoseNothingOnDisk) {
    // Lacks the closing braces of both tables, so it does not load and the backup must be used.
    const std::string damaged = "playerManager = { players = { " + record("Ann", 3) + "\n";
    const std::string backup = profileFile(record("Ann", 1) + ", " + record("Ben", 1));
    enum class Failure { fullDisk, readOnlyFolder };
    // What the session in the child reports, bit by bit, as its exit status.
    constexpr int kSavesWork = 1, kWrongListing = 2, kSaved = 4, kNotLogged = 8;
    // Every save of one session, each of which must fail and say so.
    auto failingSession = [&](Failure failure) {
        if (failure == Failure::readOnlyFolder) {
            // The probe file decides whether the read-only folder really binds this process; if it
            // could be created, the case cannot be tried and the child reports it for skipping.
            dropRightsOverride();
            const std::string probe = saves + "/probe";
            int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
                unlink(probe.c_str());
                return kSavesWork;
            }
        } else {
            // No file may grow beyond 16 bytes: every save's temporary file fails to fill.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{16, 16};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        int result = 0;
        // The capture starts before the application so the count of failed saves covers the whole
        // session up to the check.
        platform::sys::ScopedLogCapture log;
        startApp();
        if (listing() != "Ann Ben*") result |= kWrongListing;
        // Between the two direct saves the session also adds, selects and deletes profiles and
        // saves from Lua; the log must name players.dtt as not saved exactly five times, and
        // nothing of it may reach disk.
        if (players().save(false)) result |= kSaved;
        players().addPlayer(makeProfile("Cid"), true);
        players().setCurrentPlayer("Cid");
        players().deletePlayer("Ben");
        app->lua("QV.savePlayer()");
        if (players().save(true)) result |= kSaved;
        if (occurrences(log.text(), "players.dtt not saved") != 5) result |= kNotLogged;
        // Shutdown and destruction happen inside the child, so whatever they try to save meets the
        // same failure.
        app->shutdown();
        app.reset();
        return result;
    };
    struct Case {
        const char* what;
        Failure failure;
    };
    const Case cases[] = {{"a full disk", Failure::fullDisk}, {"a read-only folder", Failure::readOnlyFolder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        fs::remove_all(saves);
        writeSaved("players.dtt", damaged);
        writeSaved("players.dat", backup);
        // A first session leaves the settings files too, and the start-up script the child's
        // start then finds written already.
        startApp();
        discardApp();
        const auto before = folderContents(saves);
        if (c.failure == Failure::readOnlyFolder) {
            // Write permission on the folder is removed before the fork; the parent restores it as
            // soon as the child ends.
            ASSERT_EQ(chmod(saves.c_str(), 0500), 0);
        }
        // The session runs in a child process so the file-size limit and the dropped capabilities
        // stay there; _exit ends the child without running exit handlers or static destructors.
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) _exit(failingSession(c.failure));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Rights are restored before any assertion that could end the test early, so the folder
        // can always be cleared afterwards.
        ASSERT_EQ(chmod(saves.c_str(), 0700), 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the session died";
        const int result = WEXITSTATUS(status);
        if (result == kSavesWork) {
            GTEST_SKIP() << "this process cannot be kept from writing into a read-only folder (root whose "
                            "CAP_DAC_OVERRIDE cannot be dropped); the full-disk case ran";
        }
        EXPECT_EQ(result & kWrongListing, 0) << "the session did not load the backup's profiles";
        EXPECT_EQ(result & kSaved, 0) << "a save was reported done";
        EXPECT_EQ(result & kNotLogged, 0) << "not every failed save was logged";
        // Nothing on disk may differ from the snapshot: no file replaced, moved aside or left
        // behind.
        EXPECT_EQ(folderContents(saves), before);

        // Writable again: the next session finds the same profiles, and its first save keeps the
        // damaged file aside.
        startApp();
        EXPECT_EQ(listing(), "Ann Ben*");
        ASSERT_TRUE(players().save(false));
        EXPECT_EQ(namesIn("players.dtt"), "Ann Ben");
        EXPECT_EQ(savedFile("players.dtt.unreadable"), damaged);
        EXPECT_EQ(savedFile("players.dat"), backup);
    }
}

TEST_F(PlayerManagerTest, SavedFilesAndFoldersAreOwnerOnlyWhateverTheUmask) {
    // With an empty umask, any rights narrower than requested must come from the store itself.
    testsupport::ScopedUmask openMask(0);
    // std::nullopt keeps the program's own saved-data folder instead of a test folder, so the
    // folders created under home can be checked level by level.
    startApp(kComponents, std::nullopt);
    const std::string folder = app->getSavedDataDirectory().str();
    ASSERT_EQ(folder.rfind(home.path() + "/data/", 0), 0u) << folder;
    players().addPlayer(makeProfile("Ann"), true);
    // Two saves, so the copies a save makes of files it replaces exist as well and their rights
    // are checked below.
    app->lua("QV.savePlayer() QV.savePlayer()");
    // Each folder from the saved-data folder up to, but not including, home must be owner-only.
    for (fs::path level = folder; level.string() != home.path(); level = level.parent_path()) {
        SCOPED_TRACE(level.string());
        EXPECT_EQ(testsupport::rightsOf(level.string()), 0700u);
    }
    for (const char* name : {"players.dtt", "players.dat", "registry.lua", "registry.lua.bak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testsupport::rightsOf(folder + "/" + name), 0600u);
    }

    // A file anyone could write is still read as data, and the next save makes it owner-only.
    discardApp();
    testsupport::writeFile(folder + "/players.dtt", profileFile(record("Wide", 1)));
    ASSERT_EQ(chmod((folder + "/players.dtt").c_str(), 0666), 0);
    startApp(kComponents, std::nullopt);
    EXPECT_EQ(listing(), "Wide*");
    app->lua("QV.savePlayer()");
    EXPECT_EQ(testsupport::rightsOf(folder + "/players.dtt"), 0600u);
}

TEST_F(PlayerManagerTest, WithoutASavedDataFolderNothingIsWritten) {
    platform::sys::ScopedLogCapture log;
    // An empty folder name leaves the application without a saved-data folder; the store still
    // makes a well-formed identifier, but the save fails and logs why.
    startApp(kComponents, std::string());
    EXPECT_EQ(players().getUniqueDeviceId().str().size(), 16u);
    players().addPlayer(makeProfile("Ann"), true);
    EXPECT_FALSE(players().save(true));
    EXPECT_NE(log.text().find("there is no saved-data folder"), std::string::npos) << log.text();
    for (const char* name : {"players.dtt", "registry.lua"}) {
        SCOPED_TRACE(name);
        // Neither the working directory nor the root may receive the files, so the empty folder
        // name must not be taken as a relative or root path.
        EXPECT_FALSE(fs::exists(fs::path(work.path()) / name));
        EXPECT_FALSE(fs::exists(fs::path("/") / name));
    }
}

TEST_F(PlayerManagerTest, TheApplicationRunsPublishesAndSavesTheStore) {
    // The program's own folder: a test override of the folder is gone by the time the base
    // destructor saves.
    startApp(kComponents, std::nullopt);
    // Later reads go to the program's folder, which is where shutdown and destruction save.
    saves = app->getSavedDataDirectory().str();
    std::string tasks;
    for (const auto& task : app->getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    EXPECT_EQ(tasks, "UpdateTask PurgeTask PlayerManager ");

    players().addPlayer(makeProfile("Ann"), true);
    EXPECT_EQ(app->lua("return player:name()").toString().str(), "Ann");
    // QV.savePlayer returns nothing to Lua, yet the file it wrote holds Ann.
    EXPECT_EQ(app->lua("return select('#', QV.savePlayer())").toNumber(), 0);
    EXPECT_EQ(namesIn("players.dtt"), "Ann");

    // Shutdown saves; so does an application destroyed without its shutdown.
    players().addPlayer(makeProfile("Ben"), false);
    // Shutdown and destruction each write the profiles added since the last save.
    app->shutdown();
    EXPECT_EQ(namesIn("players.dtt"), "Ann Ben");
    players().addPlayer(makeProfile("Cid"), false);
    app.reset();
    EXPECT_EQ(namesIn("players.dtt"), "Ann Ben Cid");
}

TEST_F(PlayerManagerTest, SavingHoldsTheObservedFilesMutex) {
    startApp();
    // The lock count is readable only through MutexWin32, so the cast must succeed.
    auto* mutex = dynamic_cast<QV::MutexWin32*>(players().getObservedFile()->getMutex());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(mutex->getName().str(), "ObservedPlayerFile");
    auto ann = makeProfile("Ann");
    ann->watched = mutex;
    players().addPlayer(ann, true);
    ASSERT_TRUE(players().save(false));
    // Held exactly once during the save, not entered again, and released after it.
    EXPECT_EQ(ann->lockDepthWhileSaved, 1);
    EXPECT_EQ(mutex->getLockCount(), 0);
}

TEST_F(PlayerManagerTest, ReportedTextsMergeByRevision) {
    // Anna 3 (revision count 2), Bob 4 (count 3) current; "gone" was deleted at 5.
    const std::string file =
        profileFile(record("Anna", 3) + ", " + record("Bob", 4), "revisions = { anna = 2, bob = 3, gone = 5 },");
    // The three ways a text reaches the store: a change given as plain bytes, a conflicting copy
    // given scrambled, and a change reported from another thread.
    enum class Via { changed, conflictScrambled, otherThread };
    struct Case {
        const char* what;
        std::string text;
        Via via;
        const char* name;  // the profile looked at afterwards
        bool sameObject;
        int revision;
        const char* checkpoint;  // expected among its checkpoints; "" for none
        const char* note;        // its properties.note
        const char* listing;
        const char* message;
    };
    const Case cases[] = {
        {"a newer copy replaces another profile", profileFile(record("Anna", 4, ", properties = { note = 'new' }")),
         Via::changed, "Anna", false, 4, "", "new", "Anna Bob*", "2305 false;"},
        {"an equal copy merges into it", profileFile(record("Anna", 3, ", _checkpointReached = { 'x' }")),
         Via::conflictScrambled, "Anna", true, 3, "x", "", "Anna Bob*", "2305 false;"},
        {"an older copy is dropped", profileFile(record("Anna", 2, ", _checkpointReached = { 'x' }")), Via::changed,
         "Anna", true, 3, "", "", "Anna Bob*", "2305 false;"},
        {"a newer copy of the current profile merges into it",
         profileFile(record("Bob", 5, ", _checkpointReached = { 'y' }")), Via::otherThread, "Bob", true, 5, "y", "",
         "Anna Bob*", "2305 true;"},
        {"an older copy of the current profile is dropped",
         profileFile(record("Bob", 3, ", _checkpointReached = { 'y' }")), Via::changed, "Bob", true, 4, "", "",
         "Anna Bob*", "2305 true;"},
        {"a copy older than a deletion stays away", profileFile(record("Gone", 4)), Via::changed, "Bob", true, 4, "",
         "", "Anna Bob*", ""},
        {"a new name is appended", profileFile(record("Cleo", 1)), Via::changed, "Cleo", false, 1, "", "",
         "Anna Bob* Cleo", "2305 false;"},
        {"a text that is not data", "os.execute('true') " + profileFile(record("Cleo", 1)), Via::changed, "Bob", true,
         4, "", "", "Anna Bob*", ""},
    };
    // Revisions decide each case: Anna's copy at 4 beats 3 and replaces the object, at 3 it merges
    // into the existing one, at 2 it is dropped; Bob, the current profile, takes a newer copy into
    // the same object; Gone at 4 stays deleted since its count is 5; a new name is appended; a
    // text that is code changes nothing and sends nothing. The message flag is true only where Bob
    // is touched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        fs::remove_all(saves);
        writeSaved("players.dtt", file);
        startApp();
        ASSERT_EQ(listing(), "Anna Bob*");
        // Looked up before the text arrives, so whether the profile afterwards is the same object
        // can be checked.
        const auto before = players().findPlayer(c.name);
        MessageProbe messages;
        app->addListener(&messages);

        QV::ObservedPlayerFile* observed = players().getObservedFile();
        ASSERT_NE(observed, nullptr);
        EXPECT_EQ(observed->getPath().str(), saves + "/players.dtt");
        switch (c.via) {
            case Via::changed:
                observed->onContentsChanged(c.text.data(), static_cast<int64_t>(c.text.size()));
                break;
            case Via::conflictScrambled: {
                const std::string text = scrambled(c.text);
                observed->onConflictingContents(text.data(), static_cast<int64_t>(text.size()));
                break;
            }
            case Via::otherThread:
                // Joined before the checks, so the text has been handed over by the time update
                // runs.
                std::thread([&] { observed->onContentsChanged(c.text.data(), static_cast<int64_t>(c.text.size())); })
                    .join();
                break;
        }
        EXPECT_EQ(messages.seen, "");  // nothing happens until the frame's update
        // One update applies every queued text and empties the queue.
        players().update(16);
        EXPECT_FALSE(observed->hasPendingTexts());

        EXPECT_EQ(listing(), c.listing);
        const auto after = players().findPlayer(c.name);
        ASSERT_TRUE(after);
        // A newer copy of a profile that is not current replaces the object, while a merge keeps
        // the object the game already holds.
        EXPECT_EQ(after == before, c.sameObject);
        EXPECT_EQ(after->getRevision(), c.revision);
        if (*c.checkpoint) {
            EXPECT_TRUE(after->hasReachedCheckpoint(c.checkpoint));
        } else {
            EXPECT_TRUE(after->getCheckpointsReached().empty());
        }
        EXPECT_EQ(after->getProperties().getField("note").toString().str(), c.note);
        EXPECT_EQ(messages.seen, c.message);
        // The probe is local to this pass, so it is removed before it goes out of scope and the
        // application never holds it afterwards.
        app->removeListener(&messages);
    }
}

}  // namespace
