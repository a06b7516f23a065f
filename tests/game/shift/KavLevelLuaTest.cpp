// The shift's Lua class as scripts meet it: its own names over Level's, registered again, the
// names that are only read or only written, the staff setters and their globals, the values of
// the wrong kind, calls on the wrong self or with too few values, and the hidden object that
// counts its delay down only while a running shift's shop is open.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/lua/LuaState.h"
#include "game/shift/KavLevel.h"
#include "platform/system/Log.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

constexpr const char* kNoObjectLine = "without a live object";

class KavLevelLua : public shifttest::ShiftFrameDriver {
protected:
    void TearDown() override {
        if (shift) dropShift(shift);
        shifttest::ShiftFrameDriver::TearDown();
    }

    // A shift with two areas, a box, a staff member, a plain character and a hidden object that
    // is not ticked by the frames; "level" is its table, "KavLevel" its class.
    void makeShift() {
        shift = shiftOf(
            "areas = { { class = 'Area', name = 'floor' }, { class = 'Room', name = 'back' } }, "
            "objects = { { class = 'Object', name = 'box' }, { class = 'StationaryCharacter', name = 'mop' }, "
            "  { class = 'Character', name = 'walker' }, "
            "  { class = 'Object', name = 'mouse', clickable = true, initialVisible = false, showDelay = 100, "
            "    doShow = function(self) shown = (shown or 0) + 1 end } }");
        ASSERT_NE(shift, nullptr);
        lua("KavLevel = getClass('KavLevel')");
    }
    // How many values the Lua expression gives.
    int count(const std::string& expression) {
        return static_cast<int>(lua("return select('#', " + expression + ")").toNumber());
    }
    // How many values the call gives, and whether it logged that it found no object to call.
    std::pair<int, bool> outcome(const std::string& call) {
        platform::sys::ScopedLogCapture log;
        const int values = count(call);
        return {values, log.text().find(kNoObjectLine) != std::string::npos};
    }
    static std::pair<int, bool> refused() { return {0, true}; }

    QV::SmartPtr<KavLevel> shift;
};

TEST_F(KavLevelLua, TheClassHoldsTheShiftsOwnNamesOverLevels) {
    makeShift();
    // Level's names answer through the base: none is an entry of the shift's own tables.
    EXPECT_TRUE(lua("local base = getClass('Level') "
                    "return rawget(KavLevel, 'startStory') == nil and rawget(KavLevel, 'resetInputState') == nil "
                    "and rawget(KavLevel.__getters, 'elapsedTime') == nil and rawget(KavLevel.__setters, 'music') == nil "
                    "and KavLevel.startStory == rawget(base, 'startStory') and level.elapsedTime ~= nil")
                    .toBool());
    // The two spellings are one native function; so is the no-argument "onInitialized".
    const char* const kShape =
        "return rawequal(rawget(KavLevel, 'OnShiftStartEnd'), rawget(KavLevel, 'onShiftStartEnd')) "
        "and debug.getinfo(KavLevel.OnShiftStartEnd, 'S').what == 'C' "
        "and debug.getinfo(rawget(KavLevel, 'onInitialized'), 'S').what == 'C'";
    EXPECT_TRUE(lua(kShape).toBool());

    // A second registration keeps the class table, replaces the entries, and still adds none of
    // Level's; the level keeps answering.
    lua("before = { cls = KavLevel, score = KavLevel.__getters.score, tray = rawget(KavLevel, 'addTray'), "
        "  story = rawget(getClass('Level'), 'startStory') }");
    KavLevel::registerLuaClass(app->getLuaState());
    EXPECT_TRUE(lua("return getClass('KavLevel') == before.cls and rawget(KavLevel.__getters, 'score') ~= before.score "
                    "and rawget(KavLevel, 'addTray') ~= before.tray "
                    "and rawget(getClass('Level'), 'startStory') ~= before.story and rawget(KavLevel, 'startStory') == nil")
                    .toBool())
        << "Level bound anew in its own table";
    EXPECT_TRUE(lua(kShape).toBool());
    lua("before = nil; collectgarbage('collect')");
    shift->star2Score = 250;
    EXPECT_EQ(lua("return level.star2Score").toNumber(), 250);
    EXPECT_EQ(lua("return level:getRoom(1).name").toString(), "back");
}

TEST_F(KavLevelLua, NamesReadOnlyOrWrittenOnlyLackTheOtherFunction) {
    makeShift();
    // Written only: the write reaches the field, and a read finds nothing.
    struct Written {
        const char* name;
        const char* value;
        std::function<bool(const KavLevel&)> reached;
    };
    const Written written[] = {
        {"inputAlwaysEnabled", "true", [](const KavLevel& l) { return l.inputAlwaysEnabled; }},
        {"maximumScore", "900", [](const KavLevel& l) { return l.maximumScore == 900; }},
        {"playEndLevelSound", "false", [](const KavLevel& l) { return !l.playEndLevelSound; }},
        {"showGuiBarsAfterShiftFinish", "true", [](const KavLevel& l) { return l.showGuiBarsAfterShiftFinish; }},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.name);
        const std::string name = w.name;
        lua("level." + name + " = " + w.value);
        EXPECT_TRUE(w.reached(*shift));
        EXPECT_TRUE(lua("return level." + name + " == nil and rawget(level, '" + name + "') == nil").toBool());
    }

    // Read only: a write lands in the script's own table (where core.lua puts any unknown key)
    // and the level's value stays.
    shift->isGuiAtSide = true;  // the layout put the bar at the bottom of the design view
    shift->score = 40;
    shift->levelDuration = 9000;
    struct Read {
        const char* name;
        int32_t value;
    };
    const Read read[] = {{"isGuiAtSide", 1}, {"score", 40},          {"star1Score", 1},
                         {"star2Score", 2},  {"star3Score", 3},      {"levelDuration", 9000}};
    for (const Read& r : read) {
        SCOPED_TRACE(r.name);
        const std::string name = r.name;
        EXPECT_EQ(lua("local v = level." + name + " if type(v) == 'boolean' then return v and 1 or 0 end return v")
                      .toNumber(),
                  r.value);
        lua("level." + name + " = 77");
        EXPECT_EQ(lua("return rawget(level, '" + name + "')").toNumber(), 77);
        lua("rawset(level, '" + name + "', nil)");
    }
    EXPECT_TRUE(shift->isGuiAtSide);
    EXPECT_EQ(shift->score, 40);
    EXPECT_EQ(shift->star1Score, 1);
    EXPECT_EQ(shift->levelDuration, 9000);
}

TEST_F(KavLevelLua, ValuesOfTheWrongKindArriveConverted) {
    makeShift();
    struct Case {
        const char* write;
        std::function<bool(const KavLevel&)> holds;
    };
    // Lua truth for flags (0 and "" are true), numbers from numeric text, 0 from anything else,
    // integers truncated and saturated.
    const Case cases[] = {
        {"level.autoStartShift = 0", [](const KavLevel& l) { return l.autoStartShift; }},
        {"level.autoStartShift = nil", [](const KavLevel& l) { return !l.autoStartShift; }},
        {"level.addLevelTime = ''", [](const KavLevel& l) { return l.addLevelTime; }},
        {"level.endLevelDelay = '250'", [](const KavLevel& l) { return l.endLevelDelay == 250; }},
        {"level.endLevelDelay = 'soon'", [](const KavLevel& l) { return l.endLevelDelay == 0; }},
        {"level.endLevelDelay = {}", [](const KavLevel& l) { return l.endLevelDelay == 0; }},
        {"level.maximumScore = 2.9", [](const KavLevel& l) { return l.maximumScore == 2; }},
        {"level.maximumScore = -1e12", [](const KavLevel& l) { return l.maximumScore == INT32_MIN; }},
        {"level.endLevelDelay = 0/0", [](const KavLevel& l) { return l.endLevelDelay == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        lua(c.write);
        EXPECT_TRUE(c.holds(*shift));
    }

    // Each method copes with what the conversions hand it.
    struct Answer {
        const char* call;
        const char* answer;
    };
    const Answer answers[] = {
        {"level:getRoom(-1)", "nil"},
        {"level:getRoom(2)", "nil"},  // the count of areas
        {"level:getRoom('x')", "floor"},
        {"level:getRoom(1.7)", "back"},
        {"level:maxGroupSizeForHandler({})", "0"},
        {"level:maxGroupSizeForHandler()", "0"},
        {"level:getTray(level)", "nil"},
        {"level:removeConscience(5)", "nil"},
        {"level:isValidProduct({}, 0)", "false"},
        {"level:getProductIconId({})", "icon"},  // of the empty name
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.call);
        EXPECT_EQ(lua(std::string("local v = ") + a.call + " if type(v) == 'table' then return v.name end "
                      "return tostring(v)")
                      .toString()
                      .str(),
                  a.answer);
    }
    // A tray without a size or a picture flag: an empty one, hidden, in the interface layer.
    lua("odd = level:addTray('no object', nil, 'many')");
    ASSERT_EQ(shift->trays.size(), 1);
    EXPECT_FALSE(shift->trays[0]->shown);
    EXPECT_EQ(shift->trays[0]->maxSize, 0);
    EXPECT_EQ(shift->trays[0]->getParent(), shift->guiLayer.get());
    EXPECT_EQ(lua("return odd").getCppPointer(), shift->trays[0]->getLuaTable().getCppPointer());
}

TEST_F(KavLevelLua, TheStaffSettersKeepTheGlobalsInStep) {
    makeShift();
    lua("mop = level:getSpriteExt('mop'); walker = level:getSpriteExt('walker')");
    struct Case {
        const char* value;
        bool isMop;  // else nil
    };
    // Only a staff member is kept; anything else clears the staff and the global alike.
    const Case cases[] = {{"mop", true}, {"nil", false}, {"mop", true}, {"walker", false},
                          {"mop", true}, {"5", false},   {"mop", true}, {"{}", false}};
    for (const char* role : {"cleaner", "entertainer"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(role) + " = " + c.value);
            const std::string name = role;
            lua("level." + name + " = " + c.value);
            EXPECT_EQ(lua("return " + name + " == mop").toBool(), c.isMop) << "the global";
            EXPECT_EQ(lua("return " + name + " == nil").toBool(), !c.isMop) << "the global";
        }
    }
    EXPECT_EQ(shift->getEntertainer(), nullptr);
    EXPECT_EQ(lua("return level.entertainer").getCppPointer(), nullptr);
}

TEST_F(KavLevelLua, AWrongSelfCallsNothing) {
    // A level and a box that are gone, their tables kept.
    QV::SmartPtr<KavLevel> gone = shiftOf("objects = { { class = 'Object', name = 'box' } }");
    ASSERT_NE(gone, nullptr);
    lua("staleLevel = level; staleBox = level:getObject('box')");
    dropShift(gone);
    makeShift();
    lua("box = level:getObject('box'); mouse = level:getObject('mouse'); products = #level.possibleProducts");
    shift->maximumScore = 5;

    struct Row {
        const char* function;  // the bound function, reached without a call on the level
        const char* args;      // after the self
    };
    const Row rows[] = {
        {"KavLevel.__getters.star1Score", ""},     {"KavLevel.__getters.score", ""},
        {"KavLevel.__setters.maximumScore", ", 7"}, {"KavLevel.addTray", ", nil, true, 3"},
        {"KavLevel.addPossibleProduct", ", 'silk'"}, {"KavLevel.shiftStart", ""},
        {"KavLevel.onShiftStartEnd", ""},
    };
    // "__cpp" of a number, or of another class's object put into a table of this class.
    const char* const selves[] = {"nil", "42", "box", "staleLevel", "setmetatable({ __cpp = 42 }, KavLevel)",
                                  "setmetatable({ __cpp = rawget(box, '__cpp') }, KavLevel)", "getClass('Level')"};
    for (const Row& row : rows) {
        for (const char* self : selves) {
            const std::string call = std::string(row.function) + "(" + self + row.args + ")";
            EXPECT_EQ(outcome(call), refused()) << call;
        }
    }
    // Dot calls: the first value stands in for the level.
    for (const char* call : {"level.addTray(level, true, 3)", "level.getRoom(0)", "level.shiftStart()",
                             "level.addPossibleProduct('silk')", "level.isValidProductStart('silk')"}) {
        EXPECT_EQ(outcome(call), refused()) << call;
    }
    // "mouseTick" takes the object as its self: the level, a dead object and a number are none.
    for (const char* self : {"level", "staleBox", "nil", "7", "setmetatable({ __cpp = rawget(level, '__cpp') }, "
                                                             "getClass('Object'))"}) {
        EXPECT_EQ(outcome(std::string("KavLevel.mouseTick(") + self + ", 500)"), refused()) << self;
    }
    // "score" reads any Level.
    EXPECT_EQ(count("KavLevel.__getters.score(level)"), 1);

    // Nothing ran.
    EXPECT_EQ(shift->maximumScore, 5);
    EXPECT_TRUE(shift->trays.empty());
    EXPECT_EQ(lua("return mouse.showDelay").toNumber(), 100);
    EXPECT_EQ(lua("return shown or 0").toNumber(), 0);
    EXPECT_TRUE(lua("return #level.possibleProducts == products").toBool());
}

TEST_F(KavLevelLua, TooFewValuesCallNothing) {
    makeShift();
    struct Case {
        const char* call;
        int values;  // 0: not called, and logged
    };
    // "handleTrigger" takes its values packed: the name alone is a whole call, no name triggers
    // nothing, and only a dot call misses the level.
    const Case cases[] = {
        {"level:addTray()", 0},
        {"level:addTray(nil, true)", 0},
        {"level:onMessageClick('a')", 0},
        {"level:onMessageClick('a', 'b')", 0},
        {"level:onMessageClick('a', 'b', nil)", 1},
        {"level:addTray(nil, true, 3)", 1},
        {"level:handleTrigger()", 1},
        {"level:handleTrigger(nil, 'value')", 1},
        {"level.handleTrigger('nextLevel')", 0},
        {"level:handleTrigger('nextLevel')", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.call), std::make_pair(c.values, c.values == 0)) << c.call;
    }
    ASSERT_EQ(shift->trays.size(), 1) << "only the full call made a tray";
    EXPECT_EQ(shift->trays[0]->maxSize, 3);
    EXPECT_EQ(sceneCommands(), "nextLevel;") << "once, from the whole call";
}

// A running shift: its hidden object ticks through "mouseTick" each frame.
TEST_F(KavLevelLua, AHiddenObjectCountsDownOnlyWhileTheShopIsOpen) {
    addCountingProfile();
    lua("storyStarScores = { { { star1Score = 100, star2Score = 200, star3Score = 300 } } }");
    const char* const kTicking =
        "clickable = true, onTick = function(self, dt) level.mouseTick(self, dt) end, "
        "doShow = function(self) shows = (shows or '') .. self.name .. ';' end";
    shift = shiftOf(std::string("isGamePlayLevel = true, values = { closeDelay = 1000 }, "
                                "getDifficultyValue = function(self, entry) return entry end, "
                                "areas = { { class = 'Room', name = 'floor', exitList = { { 10, 10 } } } }, "
                                "objects = { "
                                "{ class = 'Object', name = 'early', initialVisible = false, showDelay = 100, ") +
                    kTicking + " }, { class = 'Object', name = 'late', initialVisible = false, showDelay = 100000, " +
                    kTicking + " }, { class = 'Object', name = 'seen', showDelay = 100, " + kTicking + " } }");
    ASSERT_NE(shift, nullptr);
    ASSERT_EQ(shift->shiftState, ShiftState::ShiftRunning);
    auto delay = [this](const char* name) {
        return static_cast<int32_t>(lua(std::string("return level:getObject('") + name + "').showDelay").toNumber());
    };

    // 20 ms a frame: the early one reaches 0 on its fifth frame and is asked to show on each
    // frame after while it stays hidden; the visible one never counts.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(delay("early"), 0);
    EXPECT_EQ(lua("return shows").toString(), "early;");
    step();
    EXPECT_EQ(delay("early"), -20);
    EXPECT_EQ(lua("return shows").toString(), "early;early;");
    lua("level:getObject('early').visible = true");
    step();
    EXPECT_EQ(delay("early"), -20) << "shown now";
    EXPECT_EQ(delay("seen"), 100);

    ASSERT_TRUE(runUntil([this] { return shift->isShiftClosed; }, 200));
    const int32_t atClose = delay("late");
    EXPECT_LT(atClose, 100000);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(delay("late"), atClose) << "the shop is closed";
    EXPECT_EQ(delay("seen"), 100);
    EXPECT_EQ(lua("return shows").toString(), "early;early;");
}

}  // namespace
