// The Lua class "SpriteExt" as scripts call it: moving a sprite to a target, arguments of the
// wrong kind, calls without a live sprite or with too few values, and registering the class
// again, which replaces every entry and lets the replaced ones be collected.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <set>
#include <string>

#include "engine/lua/LuaState.h"
#include "platform/system/Log.h"
#include "tests/game/level/LuaNoObjectSupport.h"
#include "tests/game/level/SpriteTestSupport.h"

namespace {

using spritetest::sizedImage;
using spritetest::SpriteAppTest;

using SpriteExtLuaCallsTest = SpriteAppTest;

TEST_F(SpriteExtLuaCallsTest, LocationByTargetMovesTheSpriteToWhereTheTargetStands) {
    LevelLayer* layer = makeLevelWithGameLayer();
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(5.0f, 6.0f));
    QV::SmartPtr<SpriteExt> door(new SpriteExt(40.0f, 70.0f));
    door->setName("door");
    layer->addChild(sprite.get());
    layer->addChild(door.get());
    setGlobal("s", sprite.get());
    setGlobal("door", door.get());
    struct Case {
        const char* value;
        QV::Point_t<float> at;
    };
    const Case cases[] = {
        {"{ 3, 4 }", {3, 4}},
        {"{ x = 30, y = 40 }", {30, 40}},
        {"{ x = 3 }", {3, 0}},
        {"door", {40, 70}},
        {"'door'", {40, 70}},  // a sprite's name in the level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sprite->setPosition(5.0f, 6.0f);
        lua(std::string("s.locationByTarget = ") + c.value);
        EXPECT_FLOAT_EQ(sprite->getX(), c.at.x);
        EXPECT_FLOAT_EQ(sprite->getY(), c.at.y);
    }
    // A value that names nothing leaves the sprite where it stands and says why.
    for (const char* value : {"'nobody'", "7", "true"}) {
        SCOPED_TRACE(value);
        sprite->setPosition(5.0f, 6.0f);
        platform::sys::ScopedLogCapture log;
        lua(std::string("s.locationByTarget = ") + value);
        EXPECT_FLOAT_EQ(sprite->getX(), 5.0f);
        EXPECT_FLOAT_EQ(sprite->getY(), 6.0f);
        EXPECT_NE(log.text().find("locationByTarget"), std::string::npos) << log.text();
    }
}

TEST_F(SpriteExtLuaCallsTest, ArgumentsOfTheWrongKindConvertAndTheCalleeCopes) {
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 20.0f, sizedImage(30, 40)));
    QV::SmartPtr<QV::GameNode> node(new QV::GameNode());
    setGlobal("s", sprite.get());
    setGlobal("node", node.get());
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"s:linkNodeUnderAtFront(5); return 'ok'", "ok"},
        {"s:linkNodeUnderAtFront(node); return 'ok'", "ok"},  // a node, but no sprite
        {"s:linkNodeUnderAtFront(s); return 'ok'", "ok"},
        {"return tostring(s:canPlayAnimation({}))", "false"},
        {"return type(s:def_isInside('a', {}))", "boolean"},
        {"s.overheadParent = 5; return 'ok'", "ok"},
        {"s.floor = 'low'; return s.floor", "0"},
        {"s.defaultFrameTime = 'x'; return s.defaultFrameTime", "0"},
        {"s.baseAnimation = {}; return '[' .. s.baseAnimation .. ']'", "[]"},
        {"s.hintArrowPosition = 'up'; local p = s.hintArrowPosition; return p.x .. ',' .. p.y", "15,0"},
        {"return s:calcValue(5)", "0"},
        {"return tostring((s:removeOverhead('yes')))", "nil"},
        {"s:addTimedMultiplier(7, 'x', 'long'); return 'ok'", "ok"},
        {"return s:getTimedMultiplierDuration({})", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lua(c.code).toString(), c.result);
    }
    EXPECT_EQ(sprite->getFirstChild(), nullptr);
    EXPECT_EQ(sprite->overheadParent.lock(), nullptr);
}

TEST_F(SpriteExtLuaCallsTest, CallsWithoutALiveSpriteOrWithTooFewValuesRunNothing) {
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 20.0f));
    setGlobal("s", sprite.get());
    QV::SmartPtr<QV::GameNode> node(new QV::GameNode());
    setGlobal("node", node.get());
    QV::SmartPtr<SpriteExt> gone(new SpriteExt());
    setGlobal("gone", gone.get());
    lua("stale = { __cpp = gone.__cpp }; gone = nil");
    gone.reset();

    lua("C = getClass('SpriteExt')");
    auto run = [this](const std::string& code) { return lua(code); };
    luacalls::expectNoObjectFound(run, "SpriteExt",
                                  {"C.__getters.floor(%s)", "C.__setters.floor(%s, 50)",
                                   "C.setAppearance(%s, { 'hat', 'red' })", "C.removeAllAppearances(%s)",
                                   "C.def_isInside(%s, 1, 2)", "C.addTimedAdder(%s, 'speed', 2, 100)"},
                                  {"nil", "5", "node", "getClass('SpriteExt')", "{ __cpp = 7 }", "{ __cpp = node.__cpp }",
                                   "stale"});
    luacalls::expectNoObjectFound(run, "SpriteExt",
                                  {"s.setAppearance({ 'hat', 'red' })", "s:def_isInside(1)", "s:addTimedAdder('speed', 2)",
                                   "s:addTimedMultiplier('speed')"});
    EXPECT_FLOAT_EQ(sprite->getFloor(), 0.0f);
    EXPECT_EQ(sprite->appearance.size(), 1) << "only the base part";
    EXPECT_FALSE(sprite->hasTimedAdder("speed"));
    EXPECT_FALSE(sprite->hasTimedMultiplier("speed"));
}

// How often each wrapper cell's "__gc" ran, by the cell's address.
std::map<const void*, int>& collections() {
    static std::map<const void*, int> counts;
    return counts;
}
// Stands in for a cell's "__gc" (its first upvalue), counting the call.
int countingCollect(lua_State* L) {
    ++collections()[lua_touserdata(L, 1)];
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

// The wrapper cells (each bound function's userdata) of the class table, its getters and its
// setters; with hook each one's "__gc" is wrapped by countingCollect, once per cell.
std::set<const void*> boundCells(lua_State* L, const char* className, bool hook) {
    std::set<const void*> cells;
    lua_getglobal(L, "QV");
    lua_getfield(L, -1, "classes");
    lua_getfield(L, -1, className);
    const int cls = lua_gettop(L);
    for (const char* part : {"", "__getters", "__setters"}) {
        if (*part) {
            lua_getfield(L, cls, part);
        } else {
            lua_pushvalue(L, cls);
        }
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            const bool named = lua_type(L, -2) == LUA_TSTRING && std::string(lua_tostring(L, -2)).rfind("__", 0) != 0;
            if (named && lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
                const void* cell = lua_touserdata(L, -1);
                if (cell && cells.insert(cell).second && hook && lua_getmetatable(L, -1)) {
                    lua_getfield(L, -1, "__gc");
                    lua_pushcclosure(L, &countingCollect, 1);
                    lua_setfield(L, -2, "__gc");
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, cls - 3);
    return cells;
}

// The game registers "SpriteExt" and "Object" more than once. Each run stores new functions
// under every name; the replaced ones are no longer reachable, and a collection destroys each
// of them exactly once through its "__gc".
TEST_F(SpriteExtLuaCallsTest, RegisteringAgainReplacesEveryEntryAndEachReplacedOneIsCollectedOnce) {
    QV::LuaState* state = app->getLuaState();
    lua_State* L = QV::LuaState::getRawState(state);
    QV::SmartPtr<Object> desk = makeNode<Object>("{ class = 'Object', name = 'desk' }");
    ASSERT_NE(desk, nullptr);
    setGlobal("desk", desk.get());
    collections().clear();
    std::set<const void*> replaced;
    for (const char* name : {"SpriteExt", "Object"}) {
        const std::set<const void*> cells = boundCells(L, name, true);
        replaced.insert(cells.begin(), cells.end());
    }
    // At least the sprite's 35 + 27 + 26 and the object's 25 + 25 + 29 (aliases share one).
    EXPECT_GE(replaced.size(), 88u + 79u);
    lua("collectgarbage('collect')");
    EXPECT_TRUE(collections().empty()) << "nothing goes while it is bound";

    SpriteExt::registerLuaClass(state);
    Object::registerLuaClass(state);
    for (const char* name : {"SpriteExt", "Object"}) {
        for (const void* cell : boundCells(L, name, false)) EXPECT_EQ(replaced.count(cell), 0u) << name;
    }
    lua("collectgarbage('collect'); collectgarbage('collect')");
    int once = 0;
    for (const void* cell : replaced) once += collections()[cell] == 1;
    EXPECT_EQ(once, static_cast<int>(replaced.size()));
    EXPECT_EQ(collections().size(), replaced.size()) << "no other cell went through a counting \"__gc\"";
    // The new entries work on objects made before.
    lua("desk.floor = 12; desk.stock = 2");
    EXPECT_EQ(lua("return desk.floor .. ' ' .. desk.stock").toString(), "12 2");
}

}  // namespace
