// The profile's feedback managers: attention unlocks and where the points stand among them, the
// hint history's record, and feed posts made once and kept in the record.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/SavedDataTestSupport.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"

namespace {

using QV::LuaVar;
using QV::utf8string;

// Helpers for the tests: run Lua, render an expression through tostring, make an empty table, and
// set a global.
class FeedbackApp : public savedtest::SavedFolderApp {
public:
    using SavedFolderApp::SavedFolderApp;
    LuaVar lua(const std::string& code) { return getLuaState()->runString(utf8string(code), false); }
    std::string show(const std::string& expression) { return lua("return tostring(" + expression + ")").toString().str(); }
    LuaVar table() { return getLuaState()->newTable(); }
    void expose(const char* name, const LuaVar& value) { getLuaState()->getGlobals().setNamedField(name, value); }
};

class FeedbackTest : public savedtest::SavedDataAppTest<FeedbackApp> {
protected:
    FeedbackTest() : SavedDataAppTest("feedback", "{ name = 'Random', seed = { value = 3 } }") {}
};

// Unlocks are read from AttentionUnlocks, with non-table entries dropped and numeric strings
// accepted, then ordered by points. Each points value is checked for where it falls.
TEST_F(FeedbackTest, AttentionUnlocksAreOrderedByTheirPoints) {
    startApp();
    AttentionManager attention;
    attention.loadUnlocks();  // no definitions: nothing to reach
    EXPECT_EQ(attention.maxPoints, 0);
    // Four entries give three unlocks, so 'junk' is dropped. The string '200' still counts, as rug
    // at 200 shows up as the last unlock reached at 250.
    app->lua("AttentionUnlocks = { { points = 300, item = 'sofa' }, 'junk', { points = 100, item = 'lamp' }, "
             "{ points = '200', item = 'rug' } }");
    attention.loadUnlocks();
    ASSERT_EQ(attention.getUnlocks().size(), 3u);
    EXPECT_EQ(attention.getUnlocks()[0].item.str(), "lamp");
    EXPECT_EQ(attention.maxPoints, 300);
    struct Case {
        int points, next, nextPoints, last;
    };
    // Each case gives points, next index, next points and last points. At 250: lamp (100) and rug
    // (200) are behind, so the next is index 2, sofa at 300, and the last is 200. At 300 there is
    // no next (-1), and the next points stay at 300.
    for (const Case& c : {Case{0, 0, 100, 0}, Case{100, 1, 200, 100}, Case{250, 2, 300, 200}, Case{300, -1, 300, 300}}) {
        SCOPED_TRACE(c.points);
        attention.points = c.points;
        attention.updateNextUnlock();
        EXPECT_EQ(attention.getNextUnlockIndex(), c.next);
        EXPECT_EQ(attention.getNextUnlockPoints(), c.nextPoints);
        EXPECT_EQ(attention.getLastUnlockPoints(), c.last);
    }
    // Registered before getLuaTable, so Lua can read the points field.
    AttentionManager::registerLuaClass(app->getLuaState());
    AttentionManager scripted;
    scripted.points = 42;
    app->expose("a", scripted.getLuaTable());
    EXPECT_EQ(app->show("a.points"), "42");
}

// Arrow and dialog hints are counted per name and saved into arrowHistory and dialogHistory.
// Loading back skips non-number counts and accepts numeric keys.
TEST_F(FeedbackTest, TheHintHistoryGoesIntoItsTwoTablesAndBack) {
    startApp();
    app->lua("HintsSettings = { delay = 3 } ArrowHints = {} DialogHints = {}");
    HintManager hints;
    hints.loadSettings();
    EXPECT_TRUE(hints.getSettings().isTable());
    hints.arrowHintShown("door");
    hints.arrowHintShown("door");
    hints.dialogHintShown("welcome");
    LuaVar saved = app->table();
    hints.saveHistory(saved);
    app->expose("saved", saved);
    EXPECT_EQ(app->show("saved.arrowHistory.door .. ' ' .. saved.dialogHistory.welcome"), "2 1");

    HintManager back;
    // A string count is read as 0. The numeric key 3 is found under "3", and 2.7 is read as 2.
    app->lua("saved.arrowHistory.odd = 'x' saved.dialogHistory[3] = 2.7");
    back.loadHistory(saved);
    EXPECT_EQ(back.timesArrowHintShown("door"), 2);
    EXPECT_EQ(back.timesArrowHintShown("odd"), 0);
    EXPECT_EQ(back.timesDialogHintShown("welcome"), 1);
    EXPECT_EQ(back.timesDialogHintShown("3"), 2);
    // Reading creates nothing in the table it reads.
    LuaVar empty = app->table();
    back.loadHistory(empty);
    app->expose("empty", empty);
    EXPECT_EQ(app->show("next(empty)"), "nil");
}

// Posts need a loaded definition: a FeedData field keyed by name, or an entry with an id. A
// repeated id posts once, and saving then loading keeps the kept fields while dropping unusable
// entries.
TEST_F(FeedbackTest, FeedEntriesArePostedOnceAndKept) {
    startApp();
    InGameFeedManager feed;
    feed.addPost("hello", 1, 2);  // no definitions yet
    EXPECT_TRUE(feed.getPosts().empty());
    app->lua("FeedData = { hello = { text = 'hi' }, bye = {}, { id = 'listed' }, junk = 5 }");
    feed.loadFeedData();
    EXPECT_TRUE(feed.isDefined("listed"));
    EXPECT_FALSE(feed.isDefined("junk"));
    // The second "hello" adds nothing, so two posts remain: hello at shift 2 and listed.
    feed.addPost("hello", 1, 2);
    feed.addPost("hello", 1, 3);
    feed.addPost("listed", 1, 4);
    ASSERT_EQ(feed.getPosts().size(), 2u);
    EXPECT_GT(feed.getPosts()[0].timePosted, 0);

    LuaVar saved = app->table();
    feed.savePosts(saved);
    app->expose("saved", saved);
    // "2hello12false" is the count 2, then the first post's id, episode 1 and shift 2, and youLike
    // false.
    EXPECT_EQ(app->show("#saved .. saved[1].feedDataID .. saved[1].episode .. saved[1].shift .. tostring(saved[1].youLike)"),
              "2hello12false");
    // Adds a like to post 2, then a repeated hello, an entry with no id, and a non-table. Loading
    // must still give only the two posts.
    app->lua("saved[2].youLike = true saved[3] = { feedDataID = 'hello' } saved[4] = { episode = 1 } saved[5] = 'x'");
    InGameFeedManager back;
    back.loadPosts(saved);
    ASSERT_EQ(back.getPosts().size(), 2u);
    EXPECT_EQ(back.getPosts()[1].feedDataID.str(), "listed");
    EXPECT_EQ(back.getPosts()[1].shift, 4);
    EXPECT_TRUE(back.getPosts()[1].youLike);
    // The post time is read from the record rather than set anew.
    EXPECT_EQ(back.getPosts()[0].timePosted, feed.getPosts()[0].timePosted);
}

}  // namespace
