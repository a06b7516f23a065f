// Profiles through the engine's profile store: full profiles with hostile texts saved to
// "players.dtt" and loaded back equal, saves killed at random moments, damaged and hostile files
// falling back to "players.dat", and records that name no profile class.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <filesystem>
#include <random>
#include <string>

#include "ProgressTestSupport.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"

namespace {

namespace fs = std::filesystem;
using progresstest::describe;
using progresstest::ProgressTest;
using QV::LuaVar;
using QV::utf8string;

// Texts a save must carry unchanged: quotes, long-bracket ends, line breaks and control bytes.
const std::string kHostile = std::string("q\"u'o]]te]=]\n\r\t") + '\x01' + '\x1f' + '\x7f' + "\\end";

// Sets every stored field of a profile; tag tells two profiles apart.
void fill(KavPlayer& p, const std::string& tag) {
    p.setRevision(4);
    p.addCheckpointReached(utf8string("week " + tag));
    p.unlockedEpisode = 2;
    p.unlockedShift = 3;
    p.ssue = 7;
    p.skip = false;
    p.showHints = false;
    p.difficulty = 2;
    p.metaDifficulty = 0;
    p.losingStreak = 3;
    p.winningStreak = 5;
    // There are 5000 generated names plus the hostile one, 5001 in all, which the save test finds
    // in the written record. The tag keeps the two profiles' names distinct.
    for (int i = 0; i < 5000; ++i) p.seenAnimations.insert(utf8string("_anim" + std::to_string(i) + "_1_2_" + tag));
    p.seenAnimations.insert(utf8string(kHostile));
    auto& hat = p.upgrade(utf8string("hat" + kHostile));
    hat.selection = utf8string("upgrade" + kHostile);
    hat.ae = true;
    hat.status[utf8string("red")] = 2;
    hat.status[utf8string(kHostile)] = -3;
    // An upgrade with no selection and no status, so an empty entry must come back too.
    p.upgrade("empty");
    p.pru[utf8string("p" + kHostile)] = 11;
    p.pcs["c"] = -4;
    // The second gift has an empty v, and the empty list that follows must keep its place.
    p.giftsBought.push_back({{utf8string(kHostile), utf8string("v1")}, {utf8string("t2"), utf8string("")}});
    p.giftsBought.push_back({});
    p.postUnlocksSeen.push_back(utf8string("post" + kHostile));
    p.postUnlocksSeen.push_back("post2");
    p.lastPlayedLevel = 3;
    p.lastLevelUnlockAnimation = 4;
    // Each shift entry gets values that depend on its index, so a swap or shift between entries
    // changes the text.
    for (int i = 0; i < 4; ++i) {
        ShiftStatistics& s = p.shiftStatistics[static_cast<size_t>(i)];
        s.fms = i % 2 == 0;
        s.hcc = i == 1;
        s.hhs = 1000 + i;
        s.ntsf = i;
        s.cplvl = i - 1;
        s.hsghic = i == 3;
        s.hssa = 10 * i;
        s.sua = i == 2;
    }
    GameStatistics& g = p.gameStats;
    g.pixelsTraveled = 12345.25f;
    g.timesRegisterUsed = 1;
    g.levelsCleanBeforeEnd = 2;
    g.starScoreChain = 3;
    g.cheeseProductsServed = 4;
    g.numTimesQuickBonus = 5;
    g.tablesCleaned = 6;
    g.customersEntertained = 7;
    g.tablesWithCustomerWaitingCleaned = 8;
    g.choicesMade = {utf8string(kHostile), "choice"};
    g.hof.push_back(utf8string("vase" + kHostile));
    g.hof.push_back("lamp");
    p.seenIntroductionObjects = {"door", utf8string(kHostile)};
    p.hseuic = true;
    p.dfti = 9;
    p.liked = true;
    p.hssuic = true;
    p.hsuas.push_back(utf8string(kHostile));
    p.hsuas.push_back("b");
    p.totalNumberItemsBought = 12;
    p.setDesignedCloth(0, utf8string("dress" + kHostile));
    p.setDesignedCloth(1, "skirt_cut");
    p.unlockedfabrics.push_back("fabric3");
    // The fabric is added twice. The expected text keeps both, so a load that merged duplicates
    // would show.
    p.unlockedfabrics.push_back("fabric3");
    p.coins = 321;
    p.hscuic = true;
    p.css = 6;
    p.shpTut = 2;
    // 250 lies below the 300 cap that AttentionUnlocks gives.
    p.attentionManager->points = 250;
    p.hintManager->arrowHintShown(utf8string("arrow" + kHostile));
    // The same arrow hint is shown twice, so its count is 2, not 1.
    p.hintManager->arrowHintShown(utf8string("arrow" + kHostile));
    p.hintManager->dialogHintShown("welcome");
    p.feedManager->loadFeedData();
    // Shift 2 is selected with level 2. A load keeps the shift but returns to level 1, as
    // expectedAfterLoad mirrors.
    p.selectLevel(1, 2, 2);
    p.postOnFeed("hello");
    // Fields that are not saved, set to show that a load starts them afresh.
    p.finaleCreditsSeen = true;
    g.comboCheckoutChain = 4;
    g.productsBurned = 2;
    // This fills lastCheckout, which a load must leave empty.
    g.pushCheckoutRecord(takeCustomerSerial(), {utf8string("shirt")});
}

// What a profile filled so looks like once loaded: the unsaved fields at their start values and
// level 1 of its shift selected.
std::string expectedAfterLoad(KavPlayer& p) {
    // This changes the given profile in place, so the caller's profile itself is moved to its
    // loaded form.
    p.finaleCreditsSeen = false;
    p.gameStats.comboCheckoutChain = 0;
    p.gameStats.productsBurned = 0;
    p.gameStats.lastCheckout = {};
    p.gameStats.previousCheckout = {};
    p.lastEndLevelInfo.reset();
    p.selectLevel(1, p.shift, 1);
    return describe(p);
}

class ProfileStoreTest : public ProgressTest {
protected:
    // Two full profiles in the store, Ben current; their expected texts after a load.
    void addTwoProfiles() {
        auto ann = boost::make_shared<KavPlayer>(utf8string("Ann" + kHostile));
        auto ben = boost::make_shared<KavPlayer>(utf8string("Ben"));
        fill(*ann, "a");
        fill(*ben, "b");
        // Ben differs from Ann in coins and css; these two fields are also what the killed-save
        // test rewrites.
        ben->coins = 0;
        ben->css = 0;
        players().addPlayer(ann, false);
        players().addPlayer(ben, false);
        players().setCurrentPlayer("Ben");
        annText = expectedAfterLoad(*ann);
        benText = expectedAfterLoad(*ben);
    }
    KavPlayer& profile(size_t i) {
        // A failure is recorded with the index rather than aborted, because ASSERT cannot return
        // from a function that returns a reference.
        auto p = boost::dynamic_pointer_cast<KavPlayer>(players().players[i]);
        EXPECT_TRUE(p) << "profile " << i << " is not a KavPlayer";
        return *p;
    }
    std::string annText;
    std::string benText;
};

TEST_F(ProfileStoreTest, FullProfilesComeBackEqualInEveryStoredField) {
    startApp();
    addTwoProfiles();
    // The outfits live only in the Lua table, and QV.savePlayer writes the store through the
    // scripts' own call.
    app->lua("player.properties.outfits = { 'red', 'blue' } QV.savePlayer()");
    {
        QV::LuaState scratch;
        // A separate Lua state reads the file under the name "playerManager", so nothing in the
        // running application takes part.
        QV::SavedDataResult saved = QV::SavedDataLoader(&scratch).loadFile(saves + "/players.dtt", "playerManager");
        ASSERT_TRUE(saved.ok()) << saved.reason.str();
        // Lua indices start at 1, so 2 is Ben, the second profile added.
        LuaVar record = saved.value.getField("players").getIndex(2);
        EXPECT_EQ(record.getField("class").toString().str(), "KavPlayer");
        EXPECT_EQ(record.getField("_name").toString().str(), "Ben");
        EXPECT_EQ(record.getField("seenAnimations").length(), 5001);
    }

    // A second start reads the profiles back from the store.
    startApp();
    ASSERT_EQ(players().players.size(), 2u);
    EXPECT_EQ(describe(profile(0)), annText);
    EXPECT_EQ(describe(profile(1)), benText);
    EXPECT_EQ(players().current, players().players[1]);
    EXPECT_EQ(profile(0).getName().str(), "Ann" + kHostile);
    // The Lua face: the profile class over Player over the engine's base, the scripts' own data.
    EXPECT_EQ(app->show("getmetatable(player) == getClass('KavPlayer')"), "true");
    EXPECT_EQ(app->show("getClass('KavPlayer').__base == getClass('Player')"), "true");
    EXPECT_EQ(app->show("getClass('Player').__base == getClass('AbstractPlayer')"), "true");
    EXPECT_EQ(app->show("player:name() .. ' ' .. player.properties.outfits[2]"), "Ben blue");
    // Ben's shift 2 is kept with level 1, and the room is episode 1's boutique.
    EXPECT_EQ(app->show("player.level .. ' ' .. player.shift .. ' ' .. player.room"), "1 2 boutique");
    // Record keys are read natively, not copied into the profile's table.
    EXPECT_EQ(app->show("rawget(player, 'coins')"), "nil");
    EXPECT_EQ(app->show("rawget(player, 'seenAnimations')"), "nil");
    // travelProgress is 12345.25 pixels over pixelsPerMeter 100, which is 123.4525. Times 100 and
    // rounded, that gives 12345.
    EXPECT_EQ(app->show("math.floor(player.gameStats.travelProgress * 100 + 0.5)"), "12345");
}

TEST_F(ProfileStoreTest, KilledSavesLeaveTheOldOrTheNewFile) {
    startApp();
    addTwoProfiles();
    ASSERT_TRUE(players().save(false));
    // The fixed seed makes the kill points the same on every run.
    std::mt19937 random(2811);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(savedtest::killRepeatedSaves(random, [&](int seq) {
            for (const auto& p : players().players) {
                auto& kav = dynamic_cast<KavPlayer&>(*p);
                // Every profile gets the same sequence number, so the values read back tell which
                // save survived.
                kav.coins = seq;
                kav.css = seq;
            }
            return players().save(false);
        }));
        discardApp();
        startApp();
        ASSERT_EQ(players().players.size(), 2u);
        const int saved = profile(0).coins;
        for (size_t i = 0; i < 2; ++i) {
            KavPlayer& p = profile(i);
            // Both profiles carrying one number shows the file held a single save, never a mix of
            // two.
            EXPECT_EQ(p.coins, saved);  // both from one save
            EXPECT_EQ(p.css, saved);
            // Restoring fill's values lets the remaining fields compare against the expected
            // texts.
            p.coins = i == 0 ? 321 : 0;
            p.css = i == 0 ? 6 : 0;
        }
        EXPECT_EQ(describe(profile(0)), annText);
        EXPECT_EQ(describe(profile(1)), benText);
    }
}

TEST_F(ProfileStoreTest, DamagedOrHostileFilesFallBackToTheBackupWithNothingLost) {
    startApp();
    addTwoProfiles();
    ASSERT_TRUE(players().save(false));
    ASSERT_TRUE(players().save(false));  // the previous file becomes "players.dat"
    const std::string good = savedFile("players.dtt");
    discardApp();
    // The hostile file would create this file if its os.execute call ran.
    const std::string marker = home.path() + "/marker";
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"hostile", "os.execute('touch " + marker + "') playerManager = { players = { { class = 'KavPlayer', _name = 'Eve' } } }"},
        {"a function", "playerManager = { players = { { class = 'KavPlayer', _name = 'Eve', init = function() end } } }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discardApp();
        // Only players.dtt is replaced; players.dat still holds the earlier save.
        writeSaved("players.dtt", c.file);
        // The capture starts before the application, so messages from its load are recorded.
        platform::sys::ScopedLogCapture log;
        startApp();
        ASSERT_EQ(players().players.size(), 2u);
        EXPECT_EQ(describe(profile(0)), annText);
        EXPECT_EQ(describe(profile(1)), benText);
        // The marker's absence shows the hostile file's os.execute call never took effect.
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_NE(log.text().find("players.dtt not loaded"), std::string::npos) << log.text();
    }
}

TEST_F(ProfileStoreTest, RecordsThatAreNoGameProfileAreSkipped) {
    // The file is written before any start, so the first start reads it. Plain Player, unknown and
    // class-less records, non-tables and a statistics record sit beside one real profile.
    writeSaved("players.dtt",
               "playerManager = { players = { { class = 'Player', _name = 'Bare' }, { class = 'Nope', _name = 'X' }, "
               "5, 'text', { _name = 'NoClass' }, { class = 'GameStatistics' }, { class = 'KavPlayer', _name = 'Kay', "
               "coins = 3 } } }\n");
    platform::sys::ScopedLogCapture log;
    startApp();
    ASSERT_EQ(players().players.size(), 1u);
    EXPECT_EQ(profile(0).getName().str(), "Kay");
    EXPECT_EQ(profile(0).coins, 3);
    EXPECT_NE(log.text().find("names \"Player\", which is not a profile class; skipped"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("names \"Nope\""), std::string::npos);
    EXPECT_NE(log.text().find("names no class"), std::string::npos);
    // The skipped records are reported with their own messages rather than through a failed type
    // lookup.
    EXPECT_EQ(log.text().find("Type not found"), std::string::npos) << log.text();
}

}  // namespace
