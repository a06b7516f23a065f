// The game's profile: the record of the selected shift, designs, fabrics and coins, the feed, the
// merge of two copies, the reset, and the trophy task while the profile is current.
#include "game/progress/KavPlayer.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ProgressTestSupport.h"
#include "engine/app/TaskManager.h"

namespace {

using progresstest::describe;
using progresstest::joined;
using progresstest::ProgressTest;
using QV::utf8string;

// Each case sets episode, shift and unlockedShift directly and reads which entry of
// shiftStatistics shiftStats() points into. Shift n maps to index n - 1, so shift 1 gives 0 and
// shift 4 gives 3. A shift of -1 stands for the shift before the unlocked one, at most 4:
// unlockedShift 3 gives shift 2, index 1.
TEST_F(ProgressTest, TheShiftRecordFollowsTheSelection) {
    startGame();
    KavPlayer p;
    struct Case {
        int episode, shift, unlockedShift;
        int expected;  // record index, -1 for none
    };
    // Shift 0, shift 5 and episode 2 give no record. The extreme unlockedShift values show that
    // the -1 lookup neither wraps nor overflows: INT32_MIN gives none and INT32_MAX lands on the
    // last record.
    const Case cases[] = {{1, -1, 3, 1}, {1, -1, 9, 3},  {1, -1, 1, -1}, {1, 0, 1, -1},
                          {2, 1, 1, -1}, {1, 4, 1, 3},   {1, 5, 1, -1},  {1, 1, 1, 0},
                          {1, -1, INT32_MIN, -1}, {1, -1, INT32_MAX, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + " " + std::to_string(c.shift) + " " + std::to_string(c.unlockedShift));
        p.episode = c.episode;
        p.shift = c.shift;
        p.unlockedShift = c.unlockedShift;
        ShiftStatistics* stats = p.shiftStats();
        // Pointer subtraction turns the returned record into its index, and a null result becomes
        // -1, so one comparison covers both outcomes.
        EXPECT_EQ(stats ? static_cast<int>(stats - p.shiftStatistics.data()) : -1, c.expected);
    }

    // "foundMouse" marks the selected shift once and nothing else.
    app->expose("p", p);
    p.episode = 1;
    p.shift = 2;
    // The description taken before the calls lets the test prove that the two foundMouse calls
    // changed only the fms flag of record 1.
    const std::string before = describe(p);
    app->lua("p:foundMouse() p:foundMouse()");
    EXPECT_TRUE(p.shiftStatistics[1].fms);
    // Clearing the flag must restore the exact earlier description, so a second call that altered
    // anything else would show here.
    p.shiftStatistics[1].fms = false;
    EXPECT_EQ(describe(p), before);
    // Scripts get a snapshot of the record, or nil.
    p.shiftStatistics[1].hhs = 1200;
    // A fresh record reads cplvl as -2, so only hhs reflects the value just written.
    EXPECT_EQ(app->show("p.shiftStats.hhs .. ' ' .. p.shiftStats.cplvl"), "1200 -2");
    // The getter hands out a copy, so writing through it leaves the native record at 1200.
    app->lua("p.shiftStats.hhs = 5");
    EXPECT_EQ(p.shiftStatistics[1].hhs, 1200);
    // Shift 0 maps to no record, and the getter then yields nil rather than an empty table.
    p.shift = 0;
    EXPECT_EQ(app->show("p.shiftStats"), "nil");
    EXPECT_EQ(app->show("getmetatable(p.gameStats) == getClass('GameStatistics')"), "true");
    EXPECT_EQ(app->show("getmetatable(p.trophyManager) == getClass('KavTrophyManager')"), "true");
    EXPECT_EQ(app->show("rawget(getClass('KavTrophyManager'), '__base')"), "nil");
    // Another object as self does nothing: the statistics, a plain table, a dead profile's table.
    p.shift = 2;
    // gameStats, a plain table and the trophy manager are each passed as self, and none may mark
    // fms or add a feed post.
    app->lua("p.foundMouse(p.gameStats) p.foundMouse({}) p.postOnFeed(p.trophyManager, 'hello')");
    EXPECT_FALSE(p.shiftStatistics[1].fms);
    EXPECT_TRUE(p.feedManager->getPosts().empty());
    {
        // The profile is exposed and then destroyed at the end of the block, so the script table
        // named "gone" outlives its native object.
        KavPlayer gone;
        app->expose("gone", gone);
    }
    // A call on the dead profile returns zero values, and its getters read nil.
    EXPECT_EQ(app->show("select('#', p.foundMouse(gone)) .. tostring(gone.gameStats)"), "0nil");
}

TEST_F(ProgressTest, DesignsFabricsAndCoins) {
    startGame();
    KavPlayer p;
    // Only indices 0 and 1 end up in designedcloths; the calls at 5 and -1 leave the list
    // unchanged.
    p.setDesignedCloth(5, "g");
    p.setDesignedCloth(0, "h");
    p.setDesignedCloth(1, "i");
    p.setDesignedCloth(-1, "never");
    EXPECT_EQ(joined(p.designedcloths), "h,i");

    struct Fabric {
        const char* name;
        bool free;
    };
    // Price 0, "0", no price, 25, 30 and no entry at all.
    for (const Fabric& f : {Fabric{"fabric1", true}, Fabric{"fabric2", true}, Fabric{"fabric4", true},
                            Fabric{"fabric3", false}, Fabric{"fabric5", false}, Fabric{"fabric9", false}}) {
        EXPECT_EQ(p.isFabricUnlocked(f.name), f.free) << f.name;
    }
    // A repeated unlock appends a second entry, and lookup matches whole names only, so "fabric"
    // does not match "fabric3".
    p.unlockFabric("fabric3");
    p.unlockFabric("fabric3");
    EXPECT_TRUE(p.isFabricUnlocked("fabric3"));
    EXPECT_FALSE(p.isFabricUnlocked("fabric"));
    EXPECT_EQ(joined(p.unlockedfabrics), "fabric3,fabric3");

    std::vector<std::pair<int, int>> told;
    p.connectCoinsChanged([&](int32_t old, int32_t now) { told.emplace_back(old, now); });
    // Paying 30 with 20 coins stops at 0, and the listener hears (0, 20) and then (20, 0).
    p.setCoins(20);
    p.payCoins(30);
    EXPECT_EQ(p.coins, 0);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 20}, {20, 0}}));

    // A reset keeps coins and designs, selects the first level and reads the definitions again.
    p.setCoins(40);
    p.selectLevel(1, 4, 1);
    p.unlockedShift = 4;
    // The reset puts unlockedShift back to 1 and the selection back to shift 1, level 1, whose
    // script is s1a. It reloads the attention and feed definitions and leaves coins and designs
    // untouched.
    p.resetProgress();
    EXPECT_EQ(p.coins, 40);
    EXPECT_EQ(joined(p.designedcloths), "h,i");
    EXPECT_EQ(p.unlockedShift, 1);
    EXPECT_EQ(p.levelScript.str(), "script/levels/s1a");
    EXPECT_EQ(p.attentionManager->maxPoints, 300);
    EXPECT_TRUE(p.feedManager->isDefined("hello"));
}

TEST_F(ProgressTest, FeedPostsGoToTheCurrentProfileOnce) {
    startGame();
    auto p = boost::make_shared<KavPlayer>(utf8string("Ann"));
    p->resetProgress();
    // Adding the first profile makes it current, which the fabric unlock below needs before it
    // will post to the feed.
    players().addPlayer(p, false);
    app->expose("p", *p);
    p->selectLevel(1, 2, 1);
    // The repeated 'hello' and the undefined id add nothing, so the unlock's post becomes the
    // second entry.
    app->lua("p:postOnFeed('hello') p:postOnFeed('hello') p:postOnFeed('undefined')");
    p->unlockFabric("fabric3");
    const auto& posts = p->feedManager->getPosts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].feedDataID.str(), "hello");
    EXPECT_EQ(posts[0].shift, 2);
    EXPECT_EQ(posts[1].feedDataID.str(), "unlocked_fabric3");
    EXPECT_FALSE(posts[1].youLike);
}

TEST_F(ProgressTest, MergingACopyTakesItsCoinsAndTheLargerCounts) {
    startGame();
    KavPlayer mine, theirs;
    mine.coins = 900;
    theirs.coins = 500;
    mine.totalNumberItemsBought = 3;
    theirs.totalNumberItemsBought = 7;
    mine.gameStats.timesRegisterUsed = 4;
    theirs.gameStats.timesRegisterUsed = 9;
    mine.gameStats.comboCheckoutChain = 2;
    theirs.gameStats.comboCheckoutChain = 8;
    mine.gameStats.hof.push_back("b");
    theirs.gameStats.hof.push_back("a");
    theirs.gameStats.hof.push_back("b");
    theirs.gameStats.choicesMade.insert("x");
    theirs.seenIntroductionObjects.insert("door");
    mine.shiftStatistics[2].hhs = 1200;
    theirs.shiftStatistics[2].hhs = 900;
    mine.shiftStatistics[2].ntsf = 3;
    theirs.shiftStatistics[2].ntsf = 5;
    theirs.shiftStatistics[2].sua = true;
    theirs.shiftStatistics[2].hssa = 6;
    mine.shiftStatistics[2].hsghic = true;
    theirs.shiftStatistics[0].fms = true;
    int told = 0;
    mine.connectCoinsChanged([&](int32_t, int32_t) { ++told; });
    mine.mergeProperties(theirs);
    EXPECT_EQ(mine.coins, 500);  // the incoming copy wins, kept as the merge rule has it
    // Taking the other copy's coins sends no coins-changed signal.
    EXPECT_EQ(told, 0);
    EXPECT_EQ(mine.totalNumberItemsBought, 7);
    EXPECT_EQ(mine.gameStats.timesRegisterUsed, 9);
    // comboCheckoutChain keeps this copy's 2 although the other has 8. The item and register
    // counts, by contrast, take the larger value.
    EXPECT_EQ(mine.gameStats.comboCheckoutChain, 2);
    // hof keeps this copy's order and appends only the other's new names. Per-shift flags are
    // OR-ed, and the counts in shift 2 take the larger value.
    EXPECT_EQ(joined(mine.gameStats.hof), "b,a");
    EXPECT_EQ(joined(mine.gameStats.choicesMade), "x");
    EXPECT_EQ(joined(mine.seenIntroductionObjects), "door");
    const ShiftStatistics& s = mine.shiftStatistics[2];
    EXPECT_EQ(s.hhs, 1200);
    EXPECT_EQ(s.ntsf, 5);
    EXPECT_TRUE(s.sua);
    EXPECT_EQ(s.hssa, 6);
    EXPECT_TRUE(s.hsghic);
    EXPECT_TRUE(mine.shiftStatistics[0].fms);
}

TEST_F(ProgressTest, TheTrophyTaskRunsWhileTheProfileIsCurrent) {
    startGame();
    QV::TaskManager& tasks = *app->getTaskManager();
    auto ann = boost::make_shared<KavPlayer>(utf8string("Ann"));
    auto ben = boost::make_shared<KavPlayer>(utf8string("Ben"));
    players().addPlayer(ann, false);  // the first one becomes current
    players().addPlayer(ben, false);
    EXPECT_TRUE(tasks.hasTask(ann->trophyManager.get()));
    EXPECT_FALSE(tasks.hasTask(ben->trophyManager.get()));
    const size_t listed = tasks.getTasks().size();
    // Activating a profile whose task is already listed must not list it twice.
    ann->setActive(true);
    EXPECT_EQ(tasks.getTasks().size(), listed);  // twice adds it once
    players().setCurrentPlayer("Ben");
    EXPECT_FALSE(tasks.hasTask(ann->trophyManager.get()));
    EXPECT_TRUE(tasks.hasTask(ben->trophyManager.get()));
    ann->setActive(false);
    EXPECT_FALSE(tasks.hasTask(ann->trophyManager.get()));

    // The current profile deleted: its task leaves and its trophy manager dies with it.
    boost::weak_ptr<KavTrophyManager> trophies = ben->trophyManager;
    const KavTrophyManager* task = ben->trophyManager.get();
    // The test drops its own hold first, so deletePlayer leaves nothing holding the profile.
    ben.reset();
    players().deletePlayer("Ben");
    EXPECT_FALSE(tasks.hasTask(task));
    EXPECT_TRUE(trophies.expired());

    // A current profile that goes with the store takes its task along.
    players().setCurrentPlayer("Ann");
    trophies = ann->trophyManager;
    task = ann->trophyManager.get();
    ann.reset();
    // Emptying the player list and the current slot directly, without deletePlayer, must still
    // remove the task and free the manager.
    app->getPlayerManager()->players.clear();
    app->getPlayerManager()->current.reset();
    EXPECT_FALSE(tasks.hasTask(task));
    EXPECT_TRUE(trophies.expired());
}

}  // namespace
