// Areas and rooms: their entrance and exit points from the description, appended in order, and
// what scripts read of them (new tables on every read).
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaState.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;

// Builds Area and Room nodes from Lua descriptions and reads their points back the way scripts see
// them.
class AreaTest : public LevelContentTest {
protected:
    // The area made from the description, also the Lua global "area".
    QV::SmartPtr<Area> area(const std::string& descCode) {
        // makeNode may yield null for a bad description, so the global is set only when something
        // was made.
        QV::SmartPtr<Area> made = makeNode<Area>(descCode);
        if (made) app->getLuaState()->getGlobals()["area"] = made->getLuaTable();
        return made;
    }
    // A Lua list of points as "x,y x,y".
    std::string points(const std::string& expression) {
        // Each point becomes "x,y" and points are joined by single spaces, so an empty or missing
        // list yields "".
        return lua("local out = {}\n"
                   "for _, p in ipairs(" + expression + ") do out[#out + 1] = p.x .. ',' .. p.y end\n"
                   "return table.concat(out, ' ')")
            .toString()
            .str();
    }
};

// "entrance" and "exit" are the first entries of their lists, or 0,0 when a list is empty. A list
// that is not a table counts as empty, and a non-point entry is skipped without shifting the later
// ones.
TEST_F(AreaTest, PointsComeFromTheListsInOrderInEitherForm) {
    struct Case {
        const char* name;
        const char* desc;
        const char* entrances;
        const char* exits;
        const char* entrance;
        const char* exit;
    };
    const Case cases[] = {
        {"both forms", "{ class = 'Area', entranceList = { { 10, 20 }, { x = 30, y = 40 } } }", "10,20 30,40", "",
         "10,20", "0,0"},
        {"a room", "{ class = 'Room', exitList = { { x = 1, y = 2 }, { 3, 4 } } }", "", "1,2 3,4", "0,0", "1,2"},
        {"a missing coordinate is 0", "{ class = 'Area', exitList = { { x = 5 }, {} } }", "", "5,0 0,0", "0,0",
         "5,0"},
        {"a list that is no table", "{ class = 'Area', entranceList = 'door', exitList = 3 }", "", "", "0,0", "0,0"},
        {"an entry that is no point", "{ class = 'Area', entranceList = { 'door', { 7, 8 } } }", "7,8", "", "7,8",
         "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is captured for each case, so the malformed lists' output stays inside the test.
        platform::sys::ScopedLogCapture quiet;
        QV::SmartPtr<Area> made = area(c.desc);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(points("area.entrances"), c.entrances);
        EXPECT_EQ(points("area.exits"), c.exits);
        EXPECT_EQ(points("{ area.entrance }"), c.entrance);
        EXPECT_EQ(points("{ area.exit }"), c.exit);
        // The C++ firstExit must agree with the Lua "exit". It is cut to ints so it compares with
        // the same "x,y" text.
        const QV::Point_t<float> exit = made->firstExit();
        EXPECT_EQ(std::to_string(static_cast<int>(exit.x)) + "," + std::to_string(static_cast<int>(exit.y)), c.exit);
    }
}

TEST_F(AreaTest, ARoomIsAnAreaToScriptsUnderItsOwnClass) {
    QV::SmartPtr<Area> room = area("{ class = 'Room', name = 'shop', x = 5, entranceList = { { 1, 2 } } }");
    ASSERT_NE(room, nullptr);
    EXPECT_NE(dynamic_cast<Room*>(room.get()), nullptr);
    // The Room class's __base link to Area is what lets Area properties such as "entrances"
    // resolve for a room.
    EXPECT_TRUE(lua("return getmetatable(area) == getClass('Room') and getClass('Room').__base == getClass('Area')")
                    .toBool());
    // The sprite's own keys still apply, and the lists are not copied into the table.
    EXPECT_EQ(room->getName(), "shop");
    EXPECT_EQ(room->getX(), 5.0f);
    EXPECT_EQ(points("area.entrances"), "1,2");
    // rawget skips the metatable, so this checks that the description's list is not stored as a
    // raw field of the table.
    EXPECT_TRUE(lua("return rawget(area, 'entranceList') == nil").toBool());
}

TEST_F(AreaTest, EveryReadIsANewTableThatChangesNothing) {
    QV::SmartPtr<Area> made = area("{ class = 'Area', entranceList = { { 1, 2 } }, exitList = { { 3, 4 } } }");
    ASSERT_NE(made, nullptr);
    // Two reads of the same property compare unequal because each read builds a new table.
    EXPECT_TRUE(lua("return area.entrances ~= area.entrances and area.exit ~= area.exit").toBool());
    lua("area.entrances[1].x = 99; area.exits[2] = { x = 0, y = 0 }; area.exit.y = 99");
    EXPECT_EQ(points("area.entrances"), "1,2");
    EXPECT_EQ(points("area.exits"), "3,4");
    // The writes above went only into throwaway tables, so the C++ list still holds its single
    // entrance.
    EXPECT_EQ(made->entrances.size(), 1);
    // A second set-up appends to what the lists hold.
    made->setup(lua("return { exitList = { { 5, 6 } } }"));
    EXPECT_EQ(points("area.exits"), "3,4 5,6");
}

}  // namespace
