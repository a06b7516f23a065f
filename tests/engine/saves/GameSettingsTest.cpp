// GameSettings inside a running application: how a start depends on the previous run's end, the
// shutdown mark, the volatile marks, the device identifier kept across saves, display mode
// messages, damaged and hostile registry files with their backup, and saves killed at random.
// The loader's and the atomic save's own cases are in SavedDataLoaderTest and AtomicSaveTest;
// these go through the settings store's path.
#include "engine/saves/GameSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/PlayerManager.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"
#include "support/TempDir.h"
#include "tests/engine/saves/SavedDataTestSupport.h"

namespace {

namespace fs = std::filesystem;
using QV::LuaVar;
using QV::utf8string;
using savedtest::killRepeatedSaves;
using savedtest::padLength;
using savedtest::precompiled;
using savedtest::scrambled;

constexpr const char* kSettingsOnly = "{ name = 'SettingsManager' }";

// A registry file as the store writes it, holding these fields (", " separated).
std::string registryFile(const std::string& fields) { return "QV.registry = { " + fields + " }\n"; }

// The settings tests' application, whose state can be read back as text.
class SettingsApp : public savedtest::SavedFolderApp {
public:
    using SavedFolderApp::SavedFolderApp;

    // A value from the application's state as text ("nil" for none).
    std::string show(const std::string& expression) {
        return getLuaState()->runString(utf8string("return tostring(" + expression + ")"), false).toString().str();
    }
};

class GameSettingsTest : public savedtest::SavedDataAppTest<SettingsApp> {
protected:
    GameSettingsTest() : SavedDataAppTest("settings", kSettingsOnly) {}

    QV::GameSettings& settings() { return *app->getGameSettings(); }
    std::string show(const std::string& expression) { return app->show(expression); }
    void run(const std::string& code) { app->getLuaState()->runString(utf8string(code), false); }

    // A value of the registry a saved file holds, read as the store reads it, as text; "<...>"
    // when the file does not load.
    std::string inFile(const std::string& name, const std::string& expression) {
        QV::LuaState scratch;
        QV::SavedDataResult loaded = QV::SavedDataLoader(&scratch).loadFile(saves + "/" + name, "QV.registry");
        if (!loaded.ok()) return std::string("<") + QV::savedDataStatusName(loaded.status) + ">";
        scratch.getGlobals()["r"] = loaded.value;
        return scratch.runString(utf8string("return tostring(" + expression + ")"), false).toString().str();
    }
};

TEST_F(GameSettingsTest, AStartDependsOnHowThePreviousRunEnded) {
    const std::string ended = "fullscreen = true, soundvolume = 0.25, shutdowncorrect = ";
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nullopt: none
        const char* fullscreen;
        const char* soundvolume;
        bool rewritten;  // false: the file is left exactly as it was
    };
    const Case cases[] = {
        {"first start", std::nullopt, "true", "1", true},
        {"after a correct shutdown", registryFile(ended + "true"), "true", "0.25", true},
        {"after a correct shutdown, scrambled", scrambled(registryFile(ended + "true")), "true", "0.25", true},
        {"after a crash", registryFile(ended + "false"), "false", "0.25", false},
        {"after a crash, scrambled", scrambled(registryFile(ended + "false")), "false", "0.25", false},
        // Read as a truth value: numbers count when not 0, texts only when "true".
        {"the mark as the text true", registryFile(ended + "'true'"), "true", "0.25", true},
        {"the mark as 1", registryFile(ended + "1"), "true", "0.25", true},
        {"the mark as 0", registryFile(ended + "0"), "false", "0.25", false},
        {"the mark as the text yes", registryFile(ended + "'yes'"), "false", "0.25", false},
        {"a file without the mark", registryFile("fullscreen = false"), "false", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        fs::remove_all(saves);
        if (c.file) writeSaved("registry.lua", *c.file);
        startApp();
        ASSERT_NE(app->getGameSettings(), nullptr);
        EXPECT_TRUE(app->getLuaState()->getEngineTable().getField("settings") == settings().getSettings());
        EXPECT_EQ(show("QV.settings.fullscreen"), c.fullscreen);
        EXPECT_EQ(show("QV.settings.soundvolume"), c.soundvolume);
        EXPECT_FALSE(settings().getBool("shutdowncorrect"));
        if (c.rewritten) {
            // Saved at once with the mark cleared, so a run that never shuts down is seen as a
            // crash; the file it replaced, when there was one, became the backup.
            EXPECT_EQ(inFile("registry.lua", "r.shutdowncorrect"), "false");
            EXPECT_EQ(inFile("registry.lua", "r.soundvolume"), c.soundvolume);
            EXPECT_EQ(savedFile("registry.lua").find("QV.registry"), std::string::npos) << "not scrambled";
            if (c.file) {
                EXPECT_EQ(savedFile("registry.lua.bak"), *c.file);
            }
        } else {
            EXPECT_EQ(savedFile("registry.lua"), *c.file);
            EXPECT_FALSE(savedExists("registry.lua.bak"));
        }
    }
}

TEST_F(GameSettingsTest, OnlyAnOrderlyEndMarksTheRunCorrect) {
    enum class End { shutdown, destroyed, crashed };
    struct Case {
        const char* what;
        End end;
        const char* mark;             // in the file afterwards
        const char* nextFullscreen;   // after the next start
    };
    const Case cases[] = {
        {"shutdown", End::shutdown, "true", "true"},
        {"destroyed after start-up", End::destroyed, "true", "true"},
        {"ended without either", End::crashed, "false", "false"},
    };
    // The program's own folder: the base destructor saves there, not in a test's override.
    startApp(kSettingsOnly, std::nullopt);
    saves = app->getSavedDataDirectory().str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        fs::remove_all(saves);
        startApp(kSettingsOnly, std::nullopt);
        ASSERT_EQ(inFile("registry.lua", "r.shutdowncorrect"), "false");
        switch (c.end) {
            case End::shutdown:
                app->shutdown();
                EXPECT_TRUE(settings().getBool("shutdowncorrect"));
                discardApp();
                break;
            case End::destroyed: app.reset(); break;
            case End::crashed: discardApp(); break;
        }
        EXPECT_EQ(inFile("registry.lua", "r.shutdowncorrect"), c.mark);
        startApp(kSettingsOnly, std::nullopt);
        EXPECT_EQ(show("QV.settings.fullscreen"), c.nextFullscreen);
    }
}

TEST_F(GameSettingsTest, VolatileMarksFollowThePersistentFlag) {
    startApp();
    // The defaults: the promotion switches and the address do not persist, nor does the table of
    // marks itself.
    EXPECT_EQ(show("QV.settings.volatile.showmoregames and QV.settings.volatile.showpromos and "
                   "QV.settings.volatile.moregamesurl and QV.settings.volatile.volatile"),
              "true");
    for (const char* key : {"fullscreen", "usehints", "customcursors", "soundvolume", "musicvolume", "onlinescores",
                            "shutdowncorrect"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(show(std::string("QV.settings.volatile.") + key), "true");
    }

    settings().setBool("showpromos", false, false);
    settings().setNumber("soundvolume", 0.5f, true);
    settings().setString("moregamesurl", "https://example.org/more", true);
    settings().setBool("usehints", false, false);
    EXPECT_EQ(show("QV.settings.showpromos"), "false");
    EXPECT_EQ(show("QV.settings.volatile.showpromos"), "true");
    EXPECT_EQ(show("QV.settings.volatile.soundvolume"), "false");
    EXPECT_EQ(show("QV.settings.volatile.moregamesurl"), "false");
    EXPECT_EQ(show("QV.settings.volatile.usehints"), "true");
    // The typed setters leave the marks alone.
    settings().setUseHints(true);
    settings().setFullscreen(false);
    EXPECT_EQ(show("QV.settings.usehints"), "true");
    EXPECT_EQ(show("QV.settings.volatile.usehints"), "true");
    EXPECT_NE(show("QV.settings.volatile.fullscreen"), "true");
    EXPECT_FLOAT_EQ(settings().getSoundVolume(), 0.5f);

    // The marks go into the file with the values and come back with them.
    ASSERT_TRUE(settings().save());
    EXPECT_EQ(inFile("registry.lua", "r.volatile.showpromos"), "true");
    EXPECT_EQ(inFile("registry.lua", "r.volatile.soundvolume"), "false");
    app->shutdown();
    startApp();
    EXPECT_EQ(show("QV.settings.volatile.showpromos"), "true");
    EXPECT_EQ(show("QV.settings.volatile.soundvolume"), "false");
    EXPECT_EQ(show("QV.settings.moregamesurl"), "https://example.org/more");

    // A registry that left something else under "volatile" still takes new marks.
    run("QV.settings.volatile = 'broken'");
    settings().setBool("showpromos", true, true);
    EXPECT_EQ(show("QV.settings.volatile.showpromos"), "false");

    // The volumes as numbers, whatever scripts left there.
    struct Volume {
        const char* value;
        float expected;
    };
    const Volume volumes[] = {{"0.75", 0.75f}, {"'0.25'", 0.25f}, {"true", 1.0f}, {"false", 0.0f},
                              {"{}", 0.0f},    {"nil", 0.0f},     {"'loud'", 0.0f}};
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.value);
        run(std::string("QV.settings.soundvolume = ") + v.value + "; QV.settings.musicvolume = " + v.value);
        EXPECT_FLOAT_EQ(settings().getSoundVolume(), v.expected);
        EXPECT_FLOAT_EQ(settings().getMusicVolume(), v.expected);
    }
}

TEST_F(GameSettingsTest, SavingKeepsADeviceIdentifierOnlyTheFileHeld) {
    writeSaved("registry.lua",
               scrambled(registryFile("uniqueDeviceId = 'KEEPME0123456789', shutdowncorrect = false")));
    startApp();
    // Gone from memory: only the file still has it.
    run("QV.settings.uniqueDeviceId = nil; QV.registry = {}");
    settings().setNumber("soundvolume", 0.5f, true);
    ASSERT_TRUE(settings().save());
    EXPECT_EQ(inFile("registry.lua", "r.uniqueDeviceId"), "KEEPME0123456789");
    EXPECT_EQ(inFile("registry.lua", "r.soundvolume"), "0.5");

    // The profile store makes one after the settings loaded; the settings' saves keep it.
    discardApp();
    fs::remove_all(saves);
    startApp("{ name = 'Random', seed = { value = 3 } }, { name = 'SettingsManager' }, { name = 'PlayerManager' }");
    const std::string id = app->getPlayerManager()->getUniqueDeviceId().str();
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(inFile("registry.lua", "r.uniqueDeviceId"), id);
    EXPECT_EQ(inFile("registry.lua", "r.shutdowncorrect"), "false");
    app->shutdown();
    EXPECT_EQ(inFile("registry.lua", "r.uniqueDeviceId"), id);
    EXPECT_EQ(inFile("registry.lua", "r.shutdowncorrect"), "true");
    startApp("{ name = 'SettingsManager' }, { name = 'PlayerManager' }");
    EXPECT_EQ(QV::getUniqueDeviceId().str(), id);
}

TEST_F(GameSettingsTest, DisplayModeMessagesAreRememberedAndSaved) {
    writeSaved("registry.lua", registryFile("fullscreen = true, shutdowncorrect = false"));
    startApp();
    ASSERT_EQ(show("QV.settings.fullscreen"), "false");  // a start after a crash
    struct Case {
        const char* what;
        int32_t type;
        std::optional<bool> payload;  // nullopt: none
        const char* fullscreen;       // in the table and the file afterwards
        bool saved;
    };
    const Case cases[] = {
        {"to fullscreen", QV::GameSettings::kMessageDisplayModeChanged, true, "true", true},
        {"to a window", QV::GameSettings::kMessageDisplayModeChanged, false, "false", true},
        {"without its flag", QV::GameSettings::kMessageDisplayModeChanged, std::nullopt, "false", false},
        {"another kind", 513, true, "false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = savedFile("registry.lua");
        platform::sys::ScopedLogCapture log;
        QV::Message message(c.type, c.payload ? new QV::TemplateMessageData<bool>(*c.payload) : nullptr);
        app->send(&message, 0);
        EXPECT_EQ(show("QV.settings.fullscreen"), c.fullscreen);
        if (c.saved) {
            EXPECT_EQ(inFile("registry.lua", "r.fullscreen"), c.fullscreen);
        } else {
            EXPECT_EQ(savedFile("registry.lua"), before);
        }
        if (c.type == QV::GameSettings::kMessageDisplayModeChanged && !c.payload) {
            EXPECT_NE(log.text().find("without its flag"), std::string::npos) << log.text();
        }
    }
}

// A save whose file would come out byte for byte as it is leaves the file alone: no new file
// (its inode stays), no backup turned, no flush. One that changes a value still writes the new
// file and keeps the old one as the backup.
TEST_F(GameSettingsTest, ASaveThatChangesNothingLeavesTheFilesAlone) {
    const auto inode = [this](const std::string& name) {
        struct stat info {};
        return ::stat((saves + "/" + name).c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const auto sendDisplayMode = [this](bool fullscreen) {
        QV::Message message(QV::GameSettings::kMessageDisplayModeChanged, new QV::TemplateMessageData<bool>(fullscreen));
        app->send(&message, 0);
    };
    writeSaved("registry.lua", registryFile("fullscreen = true, shutdowncorrect = true"));
    startApp();
    // The start's crash mark is a change: written, the previous file now the backup.
    ASSERT_EQ(inFile("registry.lua", "r.shutdowncorrect"), "false");
    ASSERT_EQ(inFile("registry.lua.bak", "r.shutdowncorrect"), "true");
    const ino_t written = inode("registry.lua");
    const std::string file = savedFile("registry.lua");
    const std::string backup = savedFile("registry.lua.bak");

    // The window reports the mode the settings hold already, then a direct save of the same.
    sendDisplayMode(true);
    EXPECT_TRUE(settings().save());
    EXPECT_EQ(inode("registry.lua"), written);
    EXPECT_EQ(savedFile("registry.lua"), file);
    EXPECT_EQ(savedFile("registry.lua.bak"), backup);

    sendDisplayMode(false);
    EXPECT_NE(inode("registry.lua"), written);
    EXPECT_EQ(inFile("registry.lua", "r.fullscreen"), "false");
    EXPECT_EQ(savedFile("registry.lua.bak"), file);
}

TEST_F(GameSettingsTest, DamagedRegistryFilesFallBackToTheBackupOrTheDefaults) {
    const std::string good = registryFile("soundvolume = 0.5, shutdowncorrect = true");
    const std::string backup = scrambled(registryFile("soundvolume = 0.25, shutdowncorrect = true"));
    std::string garbage;
    QV::Rand noise(9);
    for (int i = 0; i < 300; ++i) garbage += static_cast<char>(noise.next(8));
    std::string halfScrambled = good;
    QV::scrambleBuffer(reinterpret_cast<uint8_t*>(halfScrambled.data()), 0, static_cast<int64_t>(good.size() / 2));
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"truncated", scrambled(good).substr(0, good.size() / 2)},
        {"garbage", garbage},
        {"half scrambled", halfScrambled},
        {"empty", ""},
        {"holding no table", "QV.registry = 5\n"},
        {"assigning something else", "QV.settings = { soundvolume = 0.5 }\n"},
    };
    for (const Case& c : cases) {
        for (bool withBackup : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withBackup ? ", with backup" : ", alone"));
            discardApp();
            fs::remove_all(saves);
            writeSaved("registry.lua", c.file);
            if (withBackup) writeSaved("registry.lua.bak", backup);
            platform::sys::ScopedLogCapture log;
            startApp();
            const char* volume = withBackup ? "0.25" : "1";
            EXPECT_EQ(show("QV.settings.soundvolume"), volume);
            EXPECT_NE(log.text().find("registry.lua not loaded"), std::string::npos) << log.text();
            // Replaced by a good file; a damaged one never becomes the backup.
            EXPECT_EQ(inFile("registry.lua", "r.soundvolume"), volume);
            if (withBackup) {
                EXPECT_EQ(savedFile("registry.lua.bak"), backup);
            } else {
                EXPECT_FALSE(savedExists("registry.lua.bak"));
            }
        }
    }
}

TEST_F(GameSettingsTest, HostileRegistryFilesRunNothing) {
    const std::string marker = home.path() + "/marker";
    // What dofile would run.
    testsupport::writeFile(marker + ".lua", "io.open('" + marker + "', 'w'):close()");
    const std::string tail = "\nQV.registry = { soundvolume = 0, fullscreen = false, shutdowncorrect = true }\n";
    const std::string touch = "io.open('" + marker + "', 'w'):close()";
    const std::string backup = registryFile("soundvolume = 0.25, shutdowncorrect = true");
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"os.execute", "os.execute('touch " + marker + "')" + tail},
        {"io.open", touch + tail},
        {"require", "require('io').open('" + marker + "', 'w'):close()" + tail},
        {"loadstring", "loadstring(\"" + touch + "\")()" + tail},
        {"dofile", "dofile('" + marker + ".lua')" + tail},
        {"a string method", "local open = ('').rep and io.open\nopen('" + marker + "', 'w'):close()" + tail},
        {"the string metatable", "getmetatable('').__index.rep('x', 10)" + tail},
        {"a huge string.rep", "local s = string.rep('x', 2^31)" + tail},
        {"a string doubled past the memory cap", "local s = 'xxxxxxxx'\nfor i = 1, 40 do s = s .. s end" + tail},
        {"an endless loop", "while true do end" + tail},
        {"deep recursion", "local function f(n) return f(n + 1) + 1 end\nf(1)" + tail},
        {"precompiled", precompiled(touch + tail)},
        {"a table holding a function", registryFile("soundvolume = 0, f = function() end")},
        {"an oversized file",
         registryFile("soundvolume = 0, s = '" +
                      std::string(static_cast<size_t>(QV::SavedDataLimits().maxFileBytes), 'x') + "'")},
    };
    for (const Case& c : cases) {
        for (bool scramble : {false, true}) {
            for (bool withBackup : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + (scramble ? ", scrambled" : ", plain") +
                             (withBackup ? ", with backup" : ", alone"));
                discardApp();
                fs::remove_all(saves);
                writeSaved("registry.lua", scramble ? scrambled(c.file) : c.file);
                if (withBackup) writeSaved("registry.lua.bak", backup);
                platform::sys::ScopedLogCapture log;
                startApp();
                EXPECT_FALSE(fs::exists(marker));
                EXPECT_NE(log.text().find("registry.lua not loaded"), std::string::npos) << log.text();
                EXPECT_EQ(show("QV.settings.soundvolume"), withBackup ? "0.25" : "1");
                EXPECT_EQ(show("QV.settings.fullscreen"), "true");
                EXPECT_EQ(show("QV.settings.f"), "nil");
                EXPECT_EQ(inFile("registry.lua", "r.soundvolume"), withBackup ? "0.25" : "1");
            }
        }
    }
}

TEST_F(GameSettingsTest, WithoutASavedDataFolderNothingIsWritten) {
    platform::sys::ScopedLogCapture log;
    startApp(kSettingsOnly, std::string());
    EXPECT_EQ(show("QV.settings.fullscreen"), "true");
    EXPECT_FALSE(settings().save());
    EXPECT_NE(log.text().find("registry.lua not saved: there is no saved-data folder"), std::string::npos)
        << log.text();
    EXPECT_FALSE(fs::exists(fs::path(work.path()) / "registry.lua"));
}

TEST_F(GameSettingsTest, ASettingsSaveKilledAtAnyMomentLeavesTheOldOrTheNewSettings) {
    constexpr int kRounds = 20;
    std::mt19937 random(20240612);
    startApp();
    int lastRound = 0;
    int lastSeq = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(killRepeatedSaves(random, [&](int seq) {
            settings().setNumber("round", static_cast<float>(round), true);
            settings().setNumber("seq", static_cast<float>(seq), true);
            settings().setString("pad", std::string(padLength(round, seq), 'p'), true);
            return settings().save();
        }));

        // The file itself loads, whole, from this round: its first save had finished.
        const std::string roundText = inFile("registry.lua", "r.round");
        const std::string seqText = inFile("registry.lua", "r.seq");
        ASSERT_TRUE(!roundText.empty() && roundText[0] != '<') << roundText;
        const int loadedRound = std::stoi(roundText);
        const int loadedSeq = std::stoi(seqText);
        EXPECT_EQ(inFile("registry.lua", "#r.pad"), std::to_string(padLength(loadedRound, loadedSeq)));
        EXPECT_EQ(loadedRound, round);
        EXPECT_GE(loadedSeq, 1);
        EXPECT_TRUE(loadedRound > lastRound || loadedSeq >= lastSeq);
        lastRound = loadedRound;
        lastSeq = loadedSeq;
        // And the store takes it in.
        ASSERT_TRUE(QV::GameSettings::loadRegistry(app->getLuaState(), saves));
        EXPECT_EQ(show("QV.registry.seq"), std::to_string(loadedSeq));
    }
    discardApp();
}

}  // namespace
