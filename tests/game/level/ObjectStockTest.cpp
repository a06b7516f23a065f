// A level object's stock: the real count and the count shown, the changes queued between them,
// the limits "maxStock" switches on, the count sounds, the indicator and its frame, the Lua hooks
// and the forms the stock methods take; counts at the ends of the 32-bit range saturate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "tests/game/level/ObjectTestSupport.h"

namespace {

using objecttest::ObjectAppTest;

// Each test starts from the rack that SetUp makes, named "rack" in Lua as well; the checks read
// its counts through counts() and its hooks through hookCalls().
class ObjectStockTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        // When the base SetUp failed fatally there is no application to make a rack in, so the
        // rack is left null and the test stops at the assertion below it.
        if (HasFatalFailure()) return;
        recreateRack();
        ASSERT_NE(rack, nullptr);
    }
    void TearDown() override {
        // The rack is released before the base TearDown takes down the application and its Lua
        // state.
        rack.reset();
        ObjectAppTest::TearDown();
    }
    // A new rack in place of the old one (the limits, once on, stay on). Both hooks count their
    // calls in the object's table.
    void recreateRack() {
        // The old rack is marked obsolete and purged from the shop's game layer, so it does not
        // stay in the scene next to the new one.
        if (rack) {
            rack->setObsolete(true);
            QV::GameNode::purgeObsolete(shop->getGameLayer());
        }
        rack = makeObject(
            "name = 'rack', x = 200, y = 300, "
            "onStockChange = function(self) self.stockCalls = (self.stockCalls or 0) + 1 end, "
            "onDisplayStockChange = function(self) self.displayCalls = (self.displayCalls or 0) + 1 end");
        // The global is set only when the object was made; otherwise SetUp's assertion reports the
        // failure.
        if (rack) setGlobal("rack", rack.get());
        // Sounds requested while the rack was made are dropped, so soundRequests() holds only what
        // the test itself causes.
        looks::RecordingSound::requests().clear();
    }
    // "stock/display [pending...]".
    std::string counts() const {
        // For example, stock 5, display 5 and one queued change of 1 give "5/5 [1]".
        std::string text = std::to_string(rack->stock) + "/" + std::to_string(rack->displayStock) + " [";
        for (int i = 0; i < rack->pendingStockChanges.size(); ++i) {
            text += (i ? " " : "") + std::to_string(rack->pendingStockChanges[i]);
        }
        return text + "]";
    }
    int hookCalls(const char* field) {
        // The "or 0" makes a hook that never ran read as 0 calls, since the hook creates its field
        // only on its first call.
        return static_cast<int>(lua(std::string("return rack.") + field + " or 0").toNumber());
    }

    QV::SmartPtr<Object> rack;
};

TEST_F(ObjectStockTest, AClampedChangeIsStillQueuedAndReported) {
    // Setting maxStock switches the limits on, which usesStock shows.
    lua("rack.maxStock = 5; rack.stock = 5");
    EXPECT_TRUE(rack->usesStock);
    EXPECT_EQ(counts(), "5/5 []");
    EXPECT_EQ(hookCalls("stockCalls"), 0) << "the setters call no hook";
    // At the maximum the stock stays 5, but the change of 1 is still queued and onStockChange runs
    // once; the display and its hook are untouched.
    lua("rack:incStock(1)");
    EXPECT_EQ(counts(), "5/5 [1]");
    EXPECT_EQ(hookCalls("stockCalls"), 1);
    EXPECT_EQ(hookCalls("displayCalls"), 0);
    // The limits stay on for good; a lower maximum pulls both counts down at once.
    lua("rack.maxStock = 2");
    EXPECT_EQ(counts(), "2/2 [1]");
    // The stock setter puts both counts at the value and empties the queue, and -3 is accepted
    // although the limits are on.
    lua("rack.stock = -3");
    EXPECT_EQ(counts(), "-3/-3 []") << "no lower limit above the default";
}

TEST_F(ObjectStockTest, TheStockMethodsTakeACountAFlagOrBoth) {
    struct Case {
        const char* call;
        const char* counts;
    };
    // Every case starts from 0/0 []. A change without the flag moves only the stock and queues its
    // size; with the flag it moves both counts and queues nothing. A display change of 2 takes the
    // queued 2 away, while two display changes of 1 leave [2] queued.
    const Case cases[] = {
        {"rack:incStock(2)", "2/0 [2]"},
        {"rack:incStock()", "1/0 [1]"},
        {"rack:incStock('many')", "1/0 [1]"},
        {"rack:incStock(true)", "1/1 []"},
        {"rack:incStock(false)", "1/0 [1]"},
        {"rack:incStock({ 2, true })", "2/2 []"},
        {"rack:incStock(2, true)", "2/2 []"},
        {"rack:incStock({ 2 })", "2/0 [2]"},
        {"rack:incStock(2.9)", "2/0 [2]"},
        {"rack:decStock(2)", "-2/0 [-2]"},
        {"rack:decStock({ 3, true })", "-3/-3 []"},
        {"rack:incStock(2); rack:incDisplayStock(2)", "2/2 []"},
        {"rack:incStock(2); rack:incDisplayStock(1); rack:incDisplayStock(1)", "2/2 [2]"},
        {"rack:incStock(2); rack:incDisplayStock('x')", "2/1 [2]"},
        {"rack:decStock(2); rack:decDisplayStock(2)", "-2/-2 []"},
        {"rack:decStock(); rack:decDisplayStock()", "-1/-1 []"},
        {"rack.stockAndDisplay = 4", "4/4 []"},
        {"rack.stock = 3; rack.stockAndDisplay = 1", "1/1 []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The setter puts both counts at 0 and empties the queue, so no case sees what the one
        // before it left.
        lua("rack.stock = 0");
        lua(c.call);
        EXPECT_EQ(counts(), c.counts);
    }
}

TEST_F(ObjectStockTest, TheStockSoundRisesToNineAtTheMaximum) {
    struct Case {
        const char* setUp;
        const char* change;
        const char* sound;
    };
    // Each case first sets the counts, then makes one display change and expects the named sound,
    // or no sound for "".
    const Case cases[] = {
        {"rack.maxStock = 5; rack.stock = 4", "rack:incDisplayStock()", "stock_sounds9x1"},
        {"rack.maxStock = 5; rack.stock = 3", "rack:incDisplayStock()", "stock_sounds8x1"},
        {"rack.maxStock = 5; rack.stock = 0", "rack:incDisplayStock()", "stock_sounds5x1"},
        {"rack.maxStock = 20; rack.stock = 10", "rack:incDisplayStock()", "stock_sounds1x1"},
        {"rack.maxStock = 20; rack.stock = 12", "rack:incDisplayStock()", "stock_sounds2x1"},
        {"rack.maxStock = 5; rack.stock = 5", "rack:incStock(true)", "stock_sounds9x1"},
        // Without a maximum (2147483647) every count is far below it.
        {"", "rack:incDisplayStock(3)", "stock_sounds1x1"},
        // Going down is silent.
        {"rack.maxStock = 5; rack.stock = 5", "rack:decDisplayStock()", ""},
        {"rack.maxStock = 5; rack.stock = 5", "rack:decStock(true)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setUp) + "; " + c.change);
        // A fresh rack for each case, since limits switched on by one case would stay on for the
        // next.
        recreateRack();
        lua(c.setUp);
        // The sounds from the setup steps are cleared, so only the change's sound is compared.
        looks::RecordingSound::requests().clear();
        lua(c.change);
        EXPECT_EQ(soundRequests(), c.sound);
        // The display hook runs once even in the silent cases where the count goes down.
        EXPECT_EQ(hookCalls("displayCalls"), 1);
    }
}

TEST_F(ObjectStockTest, ResetFillsUpToTheMaximumOrTakesTheIndicatorAway) {
    // Giving stockPos makes the indicator, which this test keeps a pointer to so it can still be
    // checked after the rack lets it go.
    lua("rack.stockPos = { 10, 20 }");
    const QV::SmartPtr<SpriteExt> indicator = rack->stockIndicator;
    ASSERT_NE(indicator, nullptr);
    // With maxStock 3, incStock(1) gives 1/0 [1]; the reset then fills both counts to 3 and
    // empties the queue. That is two stock hook calls (the increment and the reset) and one
    // display hook call (the reset).
    lua("rack.maxStock = 3; rack:incStock(1); rack:resetStock()");
    EXPECT_EQ(counts(), "3/3 []");
    EXPECT_EQ(indicator->getFrame(), 3);
    EXPECT_EQ(hookCalls("stockCalls"), 2);
    EXPECT_EQ(hookCalls("displayCalls"), 1);
    // With a maximum of 0 the reset leaves 0/0, drops the indicator and marks it obsolete.
    lua("rack.maxStock = 0; rack:resetStock()");
    EXPECT_EQ(counts(), "0/0 []");
    EXPECT_EQ(rack->stockIndicator, nullptr);
    EXPECT_TRUE(indicator->isObsolete());
}

TEST_F(ObjectStockTest, TheIndicatorIsMadeOnceAndLimitedOnlyWherePlaced) {
    // The stock is 9, but the image has four frames ("4x16x16"), so the indicator shows frame 3.
    lua("rack.stock = 9; rack.stockPos = { 10, 20 }");
    const QV::SmartPtr<SpriteExt> indicator = rack->stockIndicator;
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getParent(), rack.get());
    EXPECT_EQ(indicator->defaultSection, "gamescene");
    EXPECT_EQ(indicator->getBaseAnimation(), "item_count");
    EXPECT_EQ(indicator->anchor.kind, QV::AnchorValue::kCenter);
    EXPECT_TRUE(indicator->retainFrame);
    EXPECT_EQ(looks::shape(*indicator), "4x16x16");
    EXPECT_EQ(indicator->getFrame(), 3) << "the image's last frame at most";
    lua("rack.stockPos = { x = 30, y = 40 }");
    EXPECT_EQ(rack->stockIndicator, indicator) << "the same indicator moves";
    EXPECT_FLOAT_EQ(indicator->getX(), 30.0f);
    EXPECT_FLOAT_EQ(indicator->getY(), 40.0f);
    // Later counts show as they are: a frame the image has, else the frame stays.
    lua("rack.stock = 1");
    EXPECT_EQ(indicator->getFrame(), 1);
    lua("rack:incStock(true)");
    EXPECT_EQ(indicator->getFrame(), 2);
    // The display goes from 2 to 7, a frame the image lacks, so frame 2 remains.
    lua("rack:incStock({ 5, true })");
    EXPECT_EQ(rack->displayStock, 7);
    EXPECT_EQ(indicator->getFrame(), 2);
}

TEST_F(ObjectStockTest, CountsAtTheEndsOfTheRangeSaturate) {
    struct Case {
        const char* steps;
        const char* counts;
        const char* sound;  // of the last display change; "" for none
    };
    // Without limits the counts stop at the ends of the 32-bit range: 2147483647 plus 1 stays
    // 2147483647, and -2147483647 minus 5 stops at -2147483648.
    const Case cases[] = {
        {"rack.stock = 2147483647; rack:incStock({ 1, true })", "2147483647/2147483647 []", "stock_sounds9x1"},
        {"rack.stock = -2147483647; rack:decStock({ 5, true })", "-2147483648/-2147483648 []", ""},
        {"rack.stock = -2147483647; rack:decStock(-2147483648)", "0/-2147483647 [2147483647]", ""},
        {"rack.stock = 5; rack:incStock(2147483647)", "2147483647/5 [2147483647]", ""},
        {"rack.stock = -2147483647; rack.stockAndDisplay = 2147483647", "0/0 []", "stock_sounds1x1"},
        // With the limits on, the lowest count is -2147483647.
        {"rack.maxStock = 2147483647; rack.stock = -2147483647; rack:decStock({ 5, true })",
         "-2147483647/-2147483647 []", ""},
        {"rack.maxStock = 2147483647; rack.stock = 2147483647; rack:incDisplayStock(1)", "2147483647/2147483647 []",
         "stock_sounds9x1"},
        {"rack.maxStock = -2147483647; rack.stock = 2147483647; rack:incDisplayStock(1)", "-2147483647/-2147483647 []",
         "stock_sounds9x1"},
        {"rack.maxStock = 2147483647; rack.stock = -2147483647; rack:incDisplayStock(2147483647)", "-2147483647/0 []",
         "stock_sounds1x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A fresh rack for each case, since the cases with a maxStock switch the limits on for
        // good.
        recreateRack();
        lua(c.steps);
        EXPECT_EQ(counts(), c.counts);
        EXPECT_EQ(soundRequests(), c.sound);
    }
}

TEST_F(ObjectStockTest, AMissingDisplayHookIsReportedOnEveryChange) {
    // This object has neither hook of the rack, only the class's built-in onStockChange.
    QV::SmartPtr<Object> bare = makeObject("name = 'bare'");
    setGlobal("bare", bare.get());
    platform::sys::ScopedLogCapture log;
    // The flagged incStock also changes the display, so there are three display changes, and each
    // one has no onDisplayStockChange to call.
    lua("bare:incStock({ 1, true }); bare:incDisplayStock(); bare:decDisplayStock()");
    EXPECT_EQ(bare->displayStock, 1);
    size_t failures = 0;
    // The search restarts one past each match, so every "LuaState error" in the captured log is
    // counted once.
    for (size_t at = log.text().find("LuaState error"); at != std::string::npos;
         at = log.text().find("LuaState error", at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 3u) << log.text();
    // "onStockChange" has the class's silent built-in, whatever it is given.
    EXPECT_TRUE(lua("return pcall(getmetatable(bare).onStockChange, 1, 2, 3)").toBool());
}

}  // namespace
