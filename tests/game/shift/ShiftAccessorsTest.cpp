// What the shop shift answers its scripts and the shop floor: the exit a customer leaves by, the
// cleaner and the entertainer (also once they are gone), the rooms, the customer groups, the free
// places of a station, the trays scripts add, the hidden object that shows itself after a delay,
// and the names of the class's rows as Lua sees them.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <map>
#include <string>

#include "engine/lua/LuaState.h"
#include "game/level/Area.h"
#include "game/level/LevelLayer.h"
#include "game/shop/CustomerGroupHandler.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// A station with three free places for a customer group.
class OpenStation : public Object, public CustomerGroupHandler {
public:
    // The handler's name is the object's own name, so `maxGroupSizeForHandler('fitting')` finds
    // this station by the name its description gives.
    QV::utf8string getHandlerName() const override { return getName(); }
    // A fixed answer, so any station of this class reports three places; the tests expect 3 for
    // "fitting" and for the "dup" station.
    int32_t getFreePlaces() const override { return 3; }
};

// Each test builds its shift with `shiftOf` from a Lua description and hands it back with
// `dropShift` before it ends.
class ShiftAccessorsTest : public shifttest::WithShift<leveltest::LevelContentTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        if (HasFatalFailure()) return;
        // Registered only after the base set-up passed, so descriptions may name the class
        // "OpenStation" and have it made by the factory.
        app->getObjectFactory()->registerFactory("OpenStation", boost::make_shared<QV::NodeFactory<OpenStation>>());
    }
    // The application's random generator, seeded.
    std::string extraComponents() const override { return ", { name = 'Random', seed = { value = 20240611 } }"; }

    // A customer made in the game layer.
    Customer* customer(KavLevel& shift, const char* name) {
        // The Customer is made from a one-line description and parented to the shift's game layer;
        // only the raw pointer is returned, and the tests use it only before they drop the shift.
        QV::SmartPtr<Customer> made = makeNode<Customer>(std::string("{ class = 'Customer', name = '") + name + "' }",
                                                         shift.getGameLayer());
        return made.get();
    }
};

// Three thousand draws over the first area's three exits average 1000 each; 850 to 1150 allows 150
// either way, and the second area's exit must never be drawn.
TEST_F(ShiftAccessorsTest, ExitsAreDrawnEvenlyFromTheFirstArea) {
    QV::SmartPtr<KavLevel> shift =
        shiftOf("areas = { { class = 'Area', exitList = { { 1, 1 }, { 2, 2 }, { 3, 3 } } }, "
                "{ class = 'Area', exitList = { { 4, 4 } } } }");
    ASSERT_NE(shift, nullptr);
    std::map<int32_t, int> drawn;
    // The map gains a key only for an index that was actually drawn, so its size counts the
    // distinct indices.
    for (int i = 0; i < 3000; ++i) ++drawn[shift->randomExitIndex()];
    // Half the generator's numbers are negative: none may make a negative index.
    ASSERT_EQ(drawn.size(), 3) << "only 0, 1 and 2, each of them";
    for (const auto& [index, count] : drawn) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 3);
        EXPECT_GT(count, 850) << index;
        EXPECT_LT(count, 1150) << index;
    }
    dropShift(shift);

    // A first area without an exit list, and a shift without any areas, both give index 0 every
    // time, even though the second area has an exit.
    for (const char* areas : {"areas = { { class = 'Area' }, { class = 'Area', exitList = { { 4, 4 } } } }", ""}) {
        SCOPED_TRACE(areas);
        QV::SmartPtr<KavLevel> without = shiftOf(areas);
        ASSERT_NE(without, nullptr);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(without->randomExitIndex(), 0);
        dropShift(without);
    }
}

TEST_F(ShiftAccessorsTest, TheCleanerIsTheStaffAtWorkElseTheHero) {
    QV::SmartPtr<KavLevel> shift =
        shiftOf("objects = { { class = 'Character', name = 'hero' }, { class = 'StationaryCharacter', name = 'mop' }, "
                "{ class = 'StationaryCharacter', name = 'singer' } }");
    ASSERT_NE(shift, nullptr);
    lua("mop = level:getSpriteExt('mop'); singer = level:getSpriteExt('singer')");
    // Reads `level.cleaner` and names it, or gives 'nil' when the getter returns nothing.
    auto who = [this] { return lua("local c = level.cleaner; return c and c.name or 'nil'").toString().str(); };
    EXPECT_EQ(who(), "hero") << "no cleaner yet";

    // Setting the row also sets the global `cleaner`, which the next line checks.
    lua("level.cleaner = mop");
    EXPECT_TRUE(lua("return cleaner == mop").toBool()) << "the global follows";
    struct Case {
        const char* name;
        const char* state;  // the cleaner's fields
        const char* cleaner;
    };
    // The cases run in order and each keeps the state left by the one before. "unblocked" relies
    // on the always-true `isWorkActive` from "blocked while at work". A blocked cleaner at work
    // gives nil, not the hero. A question that is missing, false or raising an error falls back to
    // the hero.
    const Case cases[] = {
        {"at work", "mop.isWorkActive = function(self) return self == mop end", "mop"},
        {"idle", "mop.isWorkActive = function() return false end", "hero"},
        {"without the question", "mop.isWorkActive = nil", "hero"},
        {"a failing question", "mop.isWorkActive = function() error('busy') end", "hero"},
        {"blocked while at work", "mop.isWorkActive = function() return true end; mop.blockWork = true", "nil"},
        {"unblocked", "mop.blockWork = false", "mop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua(c.state);
        EXPECT_EQ(who(), c.cleaner);
    }

    // Gone in the middle of the shift: the hero cleans.
    shift->getObject("mop")->setObsolete(true);
    QV::GameNode::purgeObsolete(scene);
    EXPECT_EQ(who(), "hero");

    // The entertainer: the living one or nil; another class of character is none.
    EXPECT_TRUE(lua("return level.entertainer == nil").toBool());
    lua("level.entertainer = singer");
    EXPECT_TRUE(lua("return level.entertainer == singer and entertainer == singer").toBool());
    shift->getObject("singer")->setObsolete(true);
    QV::GameNode::purgeObsolete(scene);
    EXPECT_TRUE(lua("return level.entertainer == nil").toBool());
    // The hero is made as a Character, not a StationaryCharacter, and assigning it leaves both the
    // row and the global nil.
    lua("level.entertainer = level:getSpriteExt('hero')");
    EXPECT_TRUE(lua("return level.entertainer == nil and entertainer == nil").toBool());
    lua("level.cleaner = nil");
    EXPECT_TRUE(lua("return cleaner == nil").toBool());
    dropShift(shift);
}

TEST_F(ShiftAccessorsTest, RoomsAndStationsAreFoundByIndexAndName) {
    // The objects include two named "dup": a plain Object first, then an OpenStation. "old" is
    // made obsolete below.
    QV::SmartPtr<KavLevel> shift = shiftOf(
        "areas = { { class = 'Area', name = 'floor' }, { class = 'Room', name = 'back' } }, "
        "objects = { { class = 'OpenStation', name = 'fitting' }, { class = 'Object', name = 'dup' }, "
        "{ class = 'OpenStation', name = 'dup' }, { class = 'DiscardedClothQueue', name = 'drop' }, "
        "{ class = 'OpenStation', name = 'old' }, { class = 'Object', name = 'rack' } }");
    ASSERT_NE(shift, nullptr);
    const struct {
        const char* call;
        const char* answer;
    } rooms[] = {{"level:getRoom(0)", "floor"}, {"level:getRoom(1)", "back"}, {"level:getRoom(-1)", "nil"},
                 {"level:getRoom(2)", "nil"}, {"level:getRoom(0.9)", "floor"}};
    for (const auto& room : rooms) {
        EXPECT_EQ(lua(std::string("local r = ") + room.call + "; return r and r.name or 'nil'").toString(), room.answer)
            << room.call;
    }

    // Obsolete but not purged: the station still exists yet must answer no places.
    shift->getObject("old")->setObsolete(true);
    // Another station in the interface layer is not on the shop floor.
    makeNode<OpenStation>("{ class = 'OpenStation', name = 'upstairs' }", shift->guiLayer.get());
    const struct {
        const char* name;
        int32_t places;
    } stations[] = {{"fitting", 3}, {"dup", 3}, {"drop", 0}, {"old", 0}, {"rack", 0}, {"nobody", 0}, {"upstairs", 0}};
    for (const auto& station : stations) {
        EXPECT_EQ(lua(std::string("return level:maxGroupSizeForHandler('") + station.name + "')").toNumber(),
                  station.places)
            << station.name;
    }
    dropShift(shift);
}

TEST_F(ShiftAccessorsTest, EachCustomerGroupIsListedOnceThroughItsMainCustomer) {
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    Customer* follower = customer(*shift, "follower");
    Customer* leader = customer(*shift, "leader");
    Customer* single = customer(*shift, "single");
    Customer* alone = customer(*shift, "alone");
    Customer* leaving = customer(*shift, "leaving");
    // The groups are made without a parent; each holds customers from the game layer.
    QV::SmartPtr<CustomerGroup> pair = makeNode<CustomerGroup>("{ class = 'CustomerGroup', name = 'pair' }");
    QV::SmartPtr<CustomerGroup> one = makeNode<CustomerGroup>("{ class = 'CustomerGroup', name = 'one' }");
    QV::SmartPtr<CustomerGroup> gone = makeNode<CustomerGroup>("{ class = 'CustomerGroup', name = 'gone' }");
    pair->addCustomer(leader);
    pair->addCustomer(follower);
    one->addCustomer(single);
    gone->addCustomer(leaving);
    leaving->setObsolete(true);
    (void)alone;
    // "pair" is listed once despite its two customers. "gone" is missing because its only customer
    // is obsolete.
    EXPECT_EQ(lua("local names = {} for _, g in ipairs(level.customerGroups) do names[#names + 1] = g.name end "
                  "return table.concat(names, ' ')")
                  .toString(),
              "pair one");
    dropShift(shift);
}

TEST_F(ShiftAccessorsTest, ScriptsAddTraysToTheInterface) {
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    // The first tray passes nil as its first argument and false, with a size of 4; the second
    // passes the level, true, and a size of 2. Both end up in the shift's tray list in that order.
    lua("added = level:addTray(nil, false, 4); second = level:addTray(level, true, 2)");
    ASSERT_EQ(shift->trays.size(), 2);
    const Tray& first = *shift->trays[0];
    // The value returned to Lua is the tray's own Lua table, compared here by the pointer behind
    // it.
    EXPECT_EQ(lua("return added").getCppPointer(), first.getLuaTable().getCppPointer());
    EXPECT_FALSE(first.shown);
    EXPECT_EQ(first.maxSize, 4);
    EXPECT_FALSE(first.mainTray);
    // Even with nil as its first argument, the tray is placed in the interface layer.
    EXPECT_EQ(first.getParent(), shift->guiLayer.get());
    EXPECT_TRUE(shift->trays[1]->shown);
    EXPECT_EQ(lua("return second.maxSize").toNumber(), 2);
    dropShift(shift);
}

TEST_F(ShiftAccessorsTest, AHiddenObjectShowsItselfOnceItsDelayRanOutDuringPlay) {
    QV::SmartPtr<KavLevel> shift = shiftOf(
        "objects = { { class = 'Object', name = 'mouse', clickable = true, initialVisible = false, showDelay = 100, "
        "  doShow = function(self) shown = (shown or 0) + 1 end } }");
    ASSERT_NE(shift, nullptr);
    Object* mouse = shift->getObject("mouse");
    ASSERT_NE(mouse, nullptr);
    // Calls the shift's `mouseTick` with the object as self and a step in milliseconds.
    auto tick = [this](int ms) { lua("level.mouseTick(level:getObject('mouse'), " + std::to_string(ms) + ")"); };
    auto left = [this] { return lua("return level:getObject('mouse').showDelay").toNumber(); };
    auto shown = [this] { return lua("return shown or 0").toNumber(); };

    // The delay drops from 100 to 60, and `doShow` has not run yet.
    tick(40);
    EXPECT_EQ(left(), 60);
    EXPECT_EQ(shown(), 0);
    // Only while the level adds time, the shop is open, and the object is clickable and hidden.
    struct Case {
        const char* name;
        const char* state;
        const char* undo;
    };
    // Each case sets up one blocking condition, ticks 40 ms, expects the delay to stay at 60, and
    // then undoes it. "the shop closed" has no Lua state: its flag is set from C++ and cleared
    // after every case.
    const Case cases[] = {
        {"in a story", "level:startStory(false, false)", "level:endStory(false)"},
        {"the shop closed", "", ""},
        {"not clickable", "level:getObject('mouse').clickable = false", "level:getObject('mouse').clickable = true"},
        {"shown", "level:getObject('mouse').visible = true", "level:getObject('mouse').visible = false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua(c.state);
        if (std::string(c.name) == "the shop closed") shift->isShiftClosed = true;
        tick(40);
        EXPECT_EQ(left(), 60) << "unchanged";
        EXPECT_EQ(shown(), 0);
        lua(c.undo);
        shift->isShiftClosed = false;
    }
    // 60 − 59 leaves 1 ms, so nothing shows yet. The next 1 ms brings the delay to exactly 0,
    // which is enough to call `doShow`.
    tick(59);
    EXPECT_EQ(shown(), 0) << "1 ms left";
    tick(1);
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(shown(), 1);
    // Still hidden (its "doShow" did not show it): asked again each step.
    tick(16);
    EXPECT_EQ(left(), -16);
    EXPECT_EQ(shown(), 2);
    // A call whose self is no object does nothing.
    EXPECT_TRUE(lua("level.mouseTick(level, 5); level.mouseTick(nil, 5); return true").toBool());
    EXPECT_EQ(shown(), 2);
    dropShift(shift);
}

TEST_F(ShiftAccessorsTest, TheLuaRowsReadAndWriteWhatTheyName) {
    QV::SmartPtr<KavLevel> shift = shiftOf("objects = { { class = 'Object', name = 'button' } }");
    ASSERT_NE(shift, nullptr);
    // Both writes go through the Lua rows and land in the C++ fields checked next.
    lua("level.maximumScore = 900; level.playEndLevelSound = false");
    EXPECT_EQ(shift->maximumScore, 900);
    EXPECT_FALSE(shift->playEndLevelSound);
    // 1 + 2·10 + 3·100 = 321, so this shift's thresholds read as 1, 2 and 3.
    EXPECT_EQ(lua("return level.star1Score + level.star2Score * 10 + level.star3Score * 100").toNumber(), 321);
    // The built-in answer to "onInitialized" takes anything and does nothing.
    platform::sys::ScopedLogCapture log;
    // The default hook is called with no arguments and with three of mixed types; any Lua error
    // would show in the captured log.
    EXPECT_TRUE(lua("level:onInitialized(); level:onInitialized(1, 'two', {}); return true").toBool());
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    // The static setter writes the name where Lua reads it as the object's `ingredientName` field.
    KavLevel::setIngredientName(shift->getObject("button"), "silk");
    EXPECT_EQ(lua("return level:getObject('button').ingredientName").toString(), "silk");
    // Called with a null object, the setter is expected to return without crashing.
    KavLevel::setIngredientName(nullptr, "silk");
    dropShift(shift);
}

}  // namespace
