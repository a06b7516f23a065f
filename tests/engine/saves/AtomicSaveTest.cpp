// Atomic saving of the profile and settings files: round trips through the loader, the backup
// of the last loadable file, unreadable files kept aside, refusals and failed writes that leave
// the old files, owner-only rights whatever the umask, and saves killed at random moments.
#include "engine/saves/AtomicSave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/engine/saves/SavedDataTestSupport.h"

namespace {

using QV::LuaVar;
using QV::SavedDataLoader;
using QV::SavedDataResult;
using QV::SaveTarget;
using QV::utf8string;
using savedtest::killRepeatedSaves;
using savedtest::padLength;
using testsupport::readFile;
using testsupport::rightsOf;
using testsupport::writeFile;

// Names of temporary files left in a folder.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    // Any name holding ".tmp-" counts, whatever file it belongs to, so leftovers of either target
    // or of a stranger show up.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

class AtomicSaveTest : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before any case runs when the temporary folder could
        // not be made.
        ASSERT_TRUE(temp.made());
        dir = temp.path();
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("serializeTable").isCallable()) << "core.lua did not load";
        // deepEqual treats two NaNs as equal, since NaN never equals itself, and walks the keys
        // both ways, so a key present on one side only fails; keys are looked up by value, so
        // [true] and [1.5] must come back as the same keys.
        exec(R"(
            function deepEqual(a, b)
                if a ~= a and b ~= b then return true end
                if type(a) ~= "table" or type(b) ~= "table" then return a == b end
                for k, v in pairs(a) do if not deepEqual(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end)");
    }

    // As the profile store saves: a file that does not load is kept aside; settings keep none.
    SaveTarget profiles(bool scramble = true) const {
        // Fields in order: folder, current file, backup, the variable the file assigns,
        // scrambling, and a trailing true that turns on keeping an unloadable file aside.
        return {dir, "players.dtt", "players.dat", "playerManager", scramble, true};
    }
    SaveTarget settings(bool scramble = true) const {
        return {dir, "registry.lua", "registry.lua.bak", "QV.registry", scramble};
    }

    std::string pathOf(const utf8string& name) const { return dir + "/" + name.str(); }

    // The file's value in the application's state; nil when it does not load.
    LuaVar load(const std::string& path, const utf8string& variable) {
        return SavedDataLoader(&state).loadFile(utf8string(path), variable).value;
    }
    double numberIn(const std::string& path, const utf8string& variable) {
        LuaVar v = load(path, variable);
        // -1 stands for a value that is not a table, which no save here writes as n, so a file
        // that fails to load never passes for a saved one.
        return v.isTable() ? v.getField("n").toNumber() : -1;
    }
    bool saveN(const SaveTarget& target, int n) {
        // The table is built from Lua text, so saveN(target, 3) saves the value of "{ n = 3 }".
        return QV::saveTableAtomically(eval("{ n = " + std::to_string(n) + " }"), target);
    }

    testsupport::TempDir temp{"qv-atomic-save"};
    std::string dir;
    platform::sys::ScopedLogCapture logged;
};

TEST_F(AtomicSaveTest, HostileStringsRoundTripUnchanged) {
    // The table gathers what a serialiser can get wrong: quotes and backslashes, long-bracket
    // closers, control bytes including NUL, a leading ESC as in the "\27Lua" header of precompiled
    // chunks, UTF-8, infinities, NaN, 2^53, tiny and repeating fractions, and boolean and
    // fractional keys.
    exec(R"(
        original = {
            players = {
                { _name = 'Ann "the" \\ best', properties = { note = "ends ]]", brackets = "]]]=]] [[ ]" } },
                { _name = "two\nlines\r\nand\ttab", properties = { bytes = "\0\1\7\27\31\127 nul and esc" } },
                { _name = "\27Lua at the start", properties = { utf8 = "caf\195\169 \226\130\172" } },
            },
            revisions = { ['ann "the" \\ best'] = 3, ["]]"] = 1, ["\0key"] = 2 },
            numbers = { 1/0, -1/0, 0/0, 0.1, -0.5, 2^53, 1e-300, 1/3 },
            flags = { [true] = false, [false] = true, [1.5] = "one and a half" },
        })");
    LuaVar original = state.getGlobals().getField("original");
    struct Case {
        SaveTarget target;
        const char* name;
    };
    const Case cases[] = {
        {profiles(true), "profiles, scrambled"},
        {profiles(false), "profiles, plain"},
        {settings(true), "settings, scrambled"},
        {settings(false), "settings, plain"},
    };
    // All four targets write into one folder; the second profiles and settings saves overwrite the
    // first and turn it into the backup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QV::saveTableAtomically(original, c.target)) << logged.text();
        std::string bytes = readFile(pathOf(c.target.fileName));
        // Scrambled, the file is not plain text: the variable's name is nowhere in it.
        EXPECT_EQ(bytes.find(c.target.variable.str()) == std::string::npos, c.target.scramble);
        SavedDataResult result =
            SavedDataLoader(&state).loadFile(utf8string(pathOf(c.target.fileName)), c.target.variable);
        ASSERT_TRUE(result.ok()) << result.reason.str();
        // The loader tells whether it had to unscramble, and that must match the target's switch.
        EXPECT_EQ(result.scrambled, c.target.scramble);
        expose("restored", result.value);
        // Compared in Lua, where NaN values and boolean or fractional keys can be walked directly.
        EXPECT_TRUE(eval("deepEqual(restored, original)").toBool());
    }
}

TEST_F(AtomicSaveTest, TheBackupIsThePreviousLoadableFile) {
    for (const SaveTarget& target : {profiles(), settings()}) {
        SCOPED_TRACE(target.fileName.str());
        std::string main = pathOf(target.fileName);
        std::string backup = pathOf(target.backupName);

        ASSERT_TRUE(saveN(target, 1));
        EXPECT_EQ(numberIn(main, target.variable), 1);
        EXPECT_FALSE(std::filesystem::exists(backup)) << "a first save has nothing to keep";

        ASSERT_TRUE(saveN(target, 2));
        EXPECT_EQ(numberIn(main, target.variable), 2);
        // The second save turns the first file into the backup.
        EXPECT_EQ(numberIn(backup, target.variable), 1);

        // A damaged file (a hand edit, an old half-written save) never replaces a good backup,
        // nor does one that loads but holds no table; a target that asks keeps it aside.
        for (const std::string& damaged : {std::string("playerManager = { n = 99 "), target.variable.str() + " = 99"}) {
            SCOPED_TRACE(damaged);
            writeFile(main, damaged);
            // Cleared so the log check below sees only this save.
            logged.clear();
            ASSERT_TRUE(saveN(target, 3));
            EXPECT_EQ(numberIn(main, target.variable), 3);
            EXPECT_EQ(numberIn(backup, target.variable), 1);
            EXPECT_NE(logged.text().find("does not load"), std::string::npos) << logged.text();
            // Compared with the empty string for a target that keeps nothing aside.
            EXPECT_EQ(readFile(main + ".unreadable"), target.keepUnreadable ? damaged : "");
            // Removed so the next damaged text is checked against its own kept copy only.
            std::filesystem::remove(main + ".unreadable");
        }

        ASSERT_TRUE(saveN(target, 4));
        // The main file is good again after the damaged rounds, so this save turns n = 3 into the
        // backup.
        EXPECT_EQ(numberIn(backup, target.variable), 3);
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    }
}

TEST_F(AtomicSaveTest, RefusalsLeaveTheOldFilesInPlace) {
    // Two saves first, so that both the current file and the backup exist to be compared
    // afterwards.
    ASSERT_TRUE(saveN(profiles(), 1));
    ASSERT_TRUE(saveN(profiles(), 2));
    const std::string mainBefore = readFile(pathOf("players.dtt"));
    const std::string backupBefore = readFile(pathOf("players.dat"));
    writeFile(dir + "/plainfile", "x");
    std::filesystem::create_directory(dir + "/folder.dtt");

    SaveTarget noFolder = profiles();
    noFolder.folder = "";
    SaveTarget escaping = profiles();
    // A name with a parent step would write outside the folder.
    escaping.fileName = "../players.dtt";
    SaveTarget folderIsAFile = profiles();
    folderIsAFile.folder = dir + "/plainfile";
    SaveTarget targetIsAFolder = profiles();
    targetIsAFolder.fileName = "folder.dtt";
    struct Case {
        const char* name;
        SaveTarget target;
        const char* value;
        const char* logHas;
    };
    // Each refusal must log under the "AtomicSave: " prefix with its own phrase; a nil value fails
    // the load-back check, and a table holding itself is refused, each leaving both files
    // unchanged.
    const Case cases[] = {
        {"no saved-data folder", noFolder, "{ n = 3 }", "no saved-data folder"},
        {"a value holding a function", profiles(), "{ n = 3, f = print }", "function"},
        {"a value holding itself", profiles(), "(function() local t = {} t.t = t return t end)()", "itself"},
        {"a value that would not load back", profiles(), "nil", "would not load back"},
        {"a file name leaving the folder", escaping, "{ n = 3 }", "plain names"},
        {"the folder is a file", folderIsAFile, "{ n = 3 }", "not a folder"},
        {"the target is a folder", targetIsAFolder, "{ n = 3 }", "cannot replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        EXPECT_FALSE(QV::saveTableAtomically(eval(c.value), c.target));
        EXPECT_NE(logged.text().find("AtomicSave: "), std::string::npos);
        EXPECT_NE(logged.text().find(c.logHas), std::string::npos) << logged.text();
        EXPECT_EQ(readFile(pathOf("players.dtt")), mainBefore);
        EXPECT_EQ(readFile(pathOf("players.dat")), backupBefore);
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    }
    // Checked as a relative path, so it looks in the process's current folder.
    EXPECT_FALSE(std::filesystem::exists("players.dtt")) << "an empty folder must not mean the current one";
}

TEST_F(AtomicSaveTest, AFailedWriteLeavesTheOldFiles) {
    ASSERT_TRUE(saveN(profiles(), 1));
    ASSERT_TRUE(saveN(profiles(), 2));
    const std::string mainBefore = readFile(pathOf("players.dtt"));
    const std::string backupBefore = readFile(pathOf("players.dat"));

    // A disk that fills up: the child may write no file beyond 1 KiB.
    const std::string big = "playerManager = { s = \"" + std::string(64 * 1024, 'x') + "\" }\n";
    // Forked so the file size limit binds only the child, not the test process.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Ignoring SIGXFSZ turns a write past the limit into a failing call instead of a signal
        // that kills the child.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit both 1024 bytes, far below the 64 KiB text.
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        logged.clear();
        bool saved = QV::saveTextAtomically(big, profiles());
        bool reported = logged.text().find("players.dtt not saved") != std::string::npos;
        // The exit code packs two bits: 1 when the save claimed success, 2 when the log lacks the
        // message, so 0 means both behaved; _exit skips the atexit handlers and static destructors
        // the child inherited.
        _exit((saved ? 1 : 0) | (reported ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED rules out a child killed by a signal, whose status carries no exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the failed save was reported as success";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the failed save was not logged";
    EXPECT_EQ(readFile(pathOf("players.dtt")), mainBefore);
    EXPECT_EQ(readFile(pathOf("players.dat")), backupBefore);
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
}

TEST_F(AtomicSaveTest, AFileThatCannotBeKeptAsideIsNotReplaced) {
    const std::string damaged = "playerManager = { n = 99 ";
    struct Case {
        const char* what;
        const char* blocked;  // a damaged file whose ".unreadable" name a folder holds
        bool saved;
        int main;    // n in players.dtt afterwards; -1: the damaged bytes
        int backup;  // n in players.dat afterwards; -1: the damaged bytes
        const char* logHas;
    };
    // Blocking the current file makes the save fail and leaves both files as they were; blocking
    // only the backup still lets the save through with n = 3, and the damaged backup stays.
    const Case cases[] = {
        {"the current file", "players.dtt", false, -1, 1, "players.dtt not saved: players.dtt does not load and cannot"},
        {"the backup", "players.dat", true, 3, -1, "players.dat not updated: players.dat does not load and cannot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each case, so the other case's blocking folder is gone.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        writeFile(pathOf("players.dtt"), "playerManager = { n = 2 }");
        writeFile(pathOf("players.dat"), "playerManager = { n = 1 }");
        writeFile(pathOf(c.blocked), damaged);
        // A folder, with a subfolder so it is not empty, takes the ".unreadable" name; the end of
        // the case checks it is still there.
        std::filesystem::create_directories(pathOf(c.blocked) + ".unreadable/inside");
        logged.clear();
        EXPECT_EQ(saveN(profiles(), 3), c.saved) << logged.text();
        EXPECT_NE(logged.text().find(c.logHas), std::string::npos) << logged.text();
        // A negative n compares raw bytes, since a damaged file has no n to read.
        auto expect = [&](const char* name, int n) {
            if (n < 0) {
                EXPECT_EQ(readFile(pathOf(name)), damaged) << name;
            } else {
                EXPECT_EQ(numberIn(pathOf(name), "playerManager"), n) << name;
            }
        };
        expect("players.dtt", c.main);
        expect("players.dat", c.backup);
        EXPECT_TRUE(std::filesystem::exists(pathOf(c.blocked) + ".unreadable/inside"));
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    }
}

TEST_F(AtomicSaveTest, RightsAreOwnerOnlyWhateverTheUmask) {
    // 0277 would strip even the owner's write and execute bits, so owner-only results under all
    // three masks show the rights are set on each created entry, not left to the mask.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        testsupport::ScopedUmask scopedMask(mask);
        // to_string prints the mask in decimal, so 022 gives "mask18" and 0277 "mask191"; each
        // mask gets folders of its own.
        std::string base = dir + "/mask" + std::to_string(mask);
        SaveTarget target = profiles();
        target.folder = base + "/Orlumen/Games/Boutique";
        ASSERT_TRUE(saveN(target, 1)) << logged.text();
        ASSERT_TRUE(saveN(target, 2));
        // Every folder the save had to create is checked, not only the last.
        for (const std::string& folder : {base, base + "/Orlumen", base + "/Orlumen/Games", target.folder.str()}) {
            EXPECT_EQ(rightsOf(folder), 0700u) << folder;
        }
        std::string main = target.folder.str() + "/players.dtt";
        std::string backup = target.folder.str() + "/players.dat";
        EXPECT_EQ(rightsOf(main), 0600u);
        EXPECT_EQ(rightsOf(backup), 0600u);

        // A world-writable file is still read as data only, and the next save makes both
        // files owner-only again.
        ASSERT_EQ(chmod(main.c_str(), 0666), 0);
        ASSERT_EQ(numberIn(main, "playerManager"), 2);
        ASSERT_TRUE(saveN(target, 3));
        EXPECT_EQ(rightsOf(main), 0600u);
        EXPECT_EQ(rightsOf(backup), 0600u);
        // The world-writable n = 2 file became the backup and lost its extra rights.
        EXPECT_EQ(numberIn(backup, "playerManager"), 2);
    }
}

TEST_F(AtomicSaveTest, TemporariesOfKilledSavesAreRemoved) {
    // The stale names are the profile files' own with ".tmp-" and six letters or digits; a longer
    // suffix, another target's name or no marker at all must survive.
    const char* const stale[] = {"players.dtt.tmp-AbC123", "players.dat.tmp-xyz789"};
    const char* const others[] = {"players.dtt.tmp-not-one-of-ours", "registry.lua.tmp-abcdef", "notes.txt"};
    for (const char* name : stale) writeFile(dir + "/" + name, "half a save");
    for (const char* name : others) writeFile(dir + "/" + name, "someone else's");
    ASSERT_TRUE(saveN(profiles(), 1));
    ASSERT_TRUE(saveN(profiles(), 2));
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
    for (const char* name : others) EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
}

// The text a save of (round, seq) writes.
std::string killTestText(const utf8string& variable, int round, int seq) {
    // The pad length depends on round and seq, so a file mixing two saves shows a pad that does
    // not fit its own numbers.
    return variable.str() + " = { round = " + std::to_string(round) + ", seq = " + std::to_string(seq) + ", pad = \"" +
           std::string(padLength(round, seq), 'p') + "\" }\n";
}

TEST_F(AtomicSaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    constexpr int kRounds = 30;
    // A fixed seed makes the kill moments the same on every run.
    std::mt19937 random(20240611);
    for (const SaveTarget& target : {profiles(), settings()}) {
        SCOPED_TRACE(target.fileName.str());
        // A complete first save, so a loadable file exists before anything is killed.
        ASSERT_TRUE(QV::saveTextAtomically(killTestText(target.variable, 0, 0), target));
        int lastRound = 0;
        int lastSeq = 0;
        for (int round = 1; round <= kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            // ASSERT_NO_FATAL_FAILURE stops the test when the helper's own assertions fail; the
            // callable performs save number seq of this round.
            ASSERT_NO_FATAL_FAILURE(killRepeatedSaves(random, [&](int seq) {
                return QV::saveTextAtomically(killTestText(target.variable, round, seq), target);
            }));

            SavedDataResult result =
                SavedDataLoader(&state).loadFile(utf8string(pathOf(target.fileName)), target.variable);
            ASSERT_TRUE(result.ok()) << result.reason.str();
            int loadedRound = static_cast<int>(result.value.getField("round").toNumber());
            int loadedSeq = static_cast<int>(result.value.getField("seq").toNumber());
            EXPECT_EQ(result.value.getField("pad").toString().str(),
                      std::string(padLength(loadedRound, loadedSeq), 'p'));
            // This round's first save had finished: the file holds it or a later one of the round.
            EXPECT_EQ(loadedRound, round);
            EXPECT_GE(loadedSeq, 1);
            // Within a round the file never goes back to an earlier seq; across rounds the first
            // test suffices.
            EXPECT_TRUE(loadedRound > lastRound || loadedSeq >= lastSeq);
            lastRound = loadedRound;
            lastSeq = loadedSeq;
            // The backup, when one was being written, is whole as well.
            SavedDataResult backup =
                SavedDataLoader(nullptr).loadFile(utf8string(pathOf(target.backupName)), target.variable);
            EXPECT_TRUE(backup.ok() || backup.status == QV::SavedDataStatus::kNoFile) << backup.reason.str();
        }
        // The next ordinary save clears what the killed ones left behind.
        ASSERT_TRUE(QV::saveTextAtomically(killTestText(target.variable, kRounds + 1, 1), target));
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
    }
}

}  // namespace
