/*
 * Exercises LuaTableRef, the proxy that indexing a LuaVar returns, together with the LuaVar
 * iterator, LuaStackGuard, the point converters and the push helpers. Each test builds Lua values
 * with the fixture's exec and eval and drives a reference, iterator or guard from C++. It then
 * checks the result by reading the table back in Lua or by inspecting the raw stack. Several tests
 * end by checking that the stack height is zero, so the operations under test must pop whatever
 * they push. Failures inside Lua are expected to be logged, or printed with a traceback, and then
 * answered with nil.
 */
#include "engine/lua/LuaTableRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaState.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// A minimal LuaObject whose constructor creates its script table, so getLuaTable() returns a real
// table that callWithObject and pushLuaObject can hand to Lua.
struct TestObject : LuaObject {
    TestObject() { createLuaTable(); }
};

class LuaTableRefTest : public testsupport::ApplicationLuaFixture {
protected:
    // Wraps a double as a LuaVar bound to the fixture's state, so that values assigned through
    // references come from the same interpreter as the table.
    LuaVar number(double n) { return LuaVar::fromNumber(&state, n); }
};

// A reference reads through to the table on every access: after Lua sets t.x to 2, the same
// reference reports 2. Assigning to a reference writes into the field. Assigning one reference to
// another copies the value, so a later change to x leaves t.y unchanged.
TEST_F(LuaTableRefTest, ReadsAreLiveAndWritesStoreIntoTheTable) {
    exec("t = { x = 1 }");
    LuaVar t = state.globalRef("t");
    LuaTableRef x = t["x"];
    EXPECT_EQ(x.get().toNumber(), 1);
    exec("t.x = 2");
    EXPECT_EQ(LuaVar(x).toNumber(), 2);  // no copy held
    EXPECT_EQ(x.toDisplayString(), "2");

    x = number(3);
    EXPECT_EQ(eval("t.x").toNumber(), 3);
    x.assignString("text");
    EXPECT_EQ(eval("t.x").toString(), "text");
    EXPECT_EQ(x.toString(), "text");

    LuaTableRef y = t["y"];
    y = x;  // the value of the other field, not a rebinding
    EXPECT_EQ(eval("t.y").toString(), "text");
    x = number(4);
    EXPECT_EQ(eval("t.y").toString(), "text");

    y = LuaVar();  // a value without a state stores nil
    EXPECT_TRUE(eval("t.y").isNil());
    x = LuaVar(&state);
    EXPECT_TRUE(eval("t.x").isNil());
    // z is created and then erased, and x and y have both been set to nil just above, so no
    // entries remain in t.
    t["z"] = number(1);
    t["z"].erase();
    EXPECT_EQ(t.countEntries(), 0);
    EXPECT_EQ(stackHeight(), 0);
}

// Reads and writes through a reference go through __index and __newindex. Reading a yields 'a!',
// and writing b is routed into log instead of being stored, so proxy still counts zero entries.
TEST_F(LuaTableRefTest, MetamethodsApply) {
    exec("log = {} proxy = setmetatable({}, { __index = function(t, k) return k .. '!' end, "
         "__newindex = function(t, k, v) log[#log + 1] = k .. '=' .. tostring(v) end })");
    LuaVar proxy = state.globalRef("proxy");
    EXPECT_EQ(proxy["a"].toString(), "a!");
    proxy["b"] = number(2);
    EXPECT_EQ(eval("log[1]").toString(), "b=2");
    EXPECT_EQ(proxy.countEntries(), 0);
}

// ensureTable replaces only a nil field: false and 3 are kept, and a missing field gets a new
// table. A second call keeps that same table, which the raw equality check confirms. setNewTable
// overwrites whatever value is there.
TEST_F(LuaTableRefTest, EnsureTableOnlyFillsNil) {
    LuaVar t = eval("{ off = false, n = 3 }");
    t["off"].ensureTable();
    EXPECT_TRUE(t.getField("off").isBoolean());
    t["n"].ensureTable();
    EXPECT_TRUE(t.getField("n").isNumber());
    t["fresh"].ensureTable();
    EXPECT_TRUE(t.getField("fresh").isTable());
    LuaVar fresh = t.getField("fresh");
    t["fresh"].ensureTable();
    EXPECT_TRUE(t.getField("fresh") == fresh);
    t["n"].setNewTable();
    EXPECT_TRUE(t.getField("n").isTable());
}

// Assigning through a chain of missing keys creates each intermediate table, even when the root
// handle starts out nil as v does.
TEST_F(LuaTableRefTest, NestedCreationBuildsTables) {
    LuaVar t = eval("{}");
    t["a"]["b"] = number(5);
    // Each nesting level is printed one entry per line and indented by one more tab.
    EXPECT_EQ(t.toDebugString(), "{\n\t\"a\" = {\n\t\t\"b\" = 5\n\t}\n}");

    LuaVar v(&state);
    v["x"]["y"][1] = number(7);
    EXPECT_EQ(state.runString(utf8string("return function(t) return t.x.y[1] end"), false).call(v).toNumber(), 7);

    t["a"]["c"] = number(6);  // an existing table is reused
    EXPECT_EQ(t.getField("a").countEntries(), 2);
}

// assignFromStack consumes the value on top of the stack into the field, which leaves the stack
// empty. assignCopy goes through the script function table.copy_into defined here. With the
// default depth it makes a distinct table with the same contents; with depth 0 it stores the
// source table itself.
TEST_F(LuaTableRefTest, AssignFromStackAndCopies) {
    LuaVar t = eval("{}");
    lua_pushnumber(raw(), 9);
    t["fromStack"].assignFromStack();
    EXPECT_EQ(stackHeight(), 0);
    EXPECT_EQ(t.getField("fromStack").toNumber(), 9);

    exec("function table.copy_into(dst, src) for k, v in pairs(src) do dst[k] = v end end");
    LuaVar source = eval("{ a = 1 }");
    t["copy"].assignCopy(source);
    EXPECT_FALSE(t.getField("copy") == source);
    EXPECT_EQ(t.getField("copy").getField("a").toNumber(), 1);
    t["shared"].assignCopy(source, 0);
    EXPECT_TRUE(t.getField("shared") == source);
}

// obj holds three functions and two plain fields. Each run of method appends to calls, so the
// final count shows which calls actually reached Lua.
TEST_F(LuaTableRefTest, CallsOnFields) {
    exec("calls = {}\n"
         "obj = { name = 'obj', five = 5 }\n"
         "function obj.method(self, arg) calls[#calls + 1] = 'method' return self.name, arg end\n"
         "function obj.withObject(o) return o end\n"
         "function obj.concat(a, b) return (a or '') .. (b or '') end");
    LuaVar obj = state.globalRef("obj");

    LuaVar r = obj["method"].call();
    EXPECT_EQ(r.toDebugString("\t"), "{\n\t\t1 = \"obj\"\n\t}");  // (self.name, nil): two results packed
    // callMethod passes the table that owns the field as self, ahead of the given argument, so the
    // second packed result is 'arg'.
    r = obj["method"].callMethod(LuaVar::fromString(&state, "arg"));
    EXPECT_EQ(r.getIndex(2).toString(), "arg");
    EXPECT_EQ(obj["concat"].call("a").toString(), "a");
    EXPECT_EQ(obj["concat"].call("a", "b").toString(), "ab");
    EXPECT_EQ(obj["method"].callIfCallable().getIndex(1).toString(), "obj");

    TestObject object;
    EXPECT_TRUE(obj["withObject"].callWithObject(&object) == object.getLuaTable());
    EXPECT_TRUE(obj["withObject"].callWithObject(nullptr).isNil());
    // method ran three times: through call, callMethod and callIfCallable.
    EXPECT_EQ(eval("#calls").toNumber(), 3);

    // A number field: callIfCallable does not try; call tries and the protected call catches it.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(obj["five"].callIfCallable().isNil());
    EXPECT_TRUE(obj["five"].callMethod(number(1)).isNil());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(obj["five"].call().isNil());
    // Calling a number goes through the protected call. The failure is printed with a traceback,
    // the result is nil and the stack is left balanced.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("stack traceback:"), std::string::npos);
    EXPECT_EQ(stackHeight(), 0);
}

// Here references are constructed from an explicit parent and key. A nil or number parent reads
// nil. Writing into a number is rejected by Lua and only logged. A default-constructed reference
// reads nil and ignores writes.
TEST_F(LuaTableRefTest, ReferencesIntoValuesThatAreNotTables) {
    platform::sys::ScopedLogCapture log;
    LuaTableRef intoNil(LuaVar(&state), LuaVar::fromString(&state, "x"));
    EXPECT_TRUE(intoNil.get().isNil());  // reads like getField on nil: quietly nil
    LuaTableRef intoNumber(number(5), LuaVar::fromString(&state, "x"));
    EXPECT_TRUE(intoNumber.get().isNil());
    intoNumber = number(1);  // refused by the interpreter, logged, nothing crashes
    EXPECT_NE(log.text().find("attempt to index a number value"), std::string::npos);
    EXPECT_TRUE(LuaTableRef().get().isNil());
    LuaTableRef() = number(1);
    EXPECT_EQ(stackHeight(), 0);
}

// Iterating a table visits each pair once, while nil, numbers and strings behave as empty. The
// iterator is kept after the loop to check that an ended iterator reports a nil key and a nil
// value and stays ended when advanced.
TEST_F(LuaTableRefTest, IterationVisitsEveryPair) {
    struct Case {
        const char* expression;
        const char* pairs;  // "key=value;" sorted by how Lua walks them
        int count;
    };
    const Case cases[] = {
        {"{ 10, 20, x = 1 }", "1=10;2=20;x=1;", 3},
        {"{}", "", 0},
        {"nil", "", 0},
        {"5", "", 0},
        {"'text'", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        LuaVar t = eval(c.expression);
        std::string seen;
        int count = 0;
        LuaVar::iterator it = t.begin();
        for (; it != t.end(); ++it) {
            seen += it.key().toString().str() + "=" + it.value().toString().str() + ";";
            ++count;
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(seen, c.pairs);
        EXPECT_TRUE(it == t.end());
        EXPECT_TRUE(it.key().isNil());
        EXPECT_TRUE(it.value().isNil());
        ++it;  // past the end stays at the end
        EXPECT_TRUE(it.atEnd());
    }
    EXPECT_EQ(stackHeight(), 0);
}

// Iterators compare equal when they walk the same table and stand on the same key. A default
// iterator, and one over another table with identical contents, compare unequal. An iterator can
// start from a table reference, and a LuaVar works directly in a range-for.
TEST_F(LuaTableRefTest, IteratorsCompareByTableAndKey) {
    LuaVar t = eval("{ a = 1, b = 2 }");
    LuaVar::iterator first(t);
    LuaVar::iterator again(t);
    EXPECT_TRUE(first == again);
    ++again;
    EXPECT_FALSE(first == again);
    EXPECT_FALSE(first == LuaVar::iterator());
    LuaVar::iterator other(eval("{ a = 1, b = 2 }"));
    EXPECT_FALSE(first == other);  // same keys, another table

    exec("holder = { list = { 'p', 'q' } }");
    int n = 0;
    for (LuaVar::iterator it(state.globalRef("holder").get()["list"]); !it.atEnd(); ++it) ++n;
    EXPECT_EQ(n, 2);
    int viaRangeFor = 0;
    for (const auto& pair : eval("{ 1, 2, 3 }")) viaRangeFor += static_cast<int>(pair.value().toNumber());
    EXPECT_EQ(viaRangeFor, 6);
}

// Assigning nil to the current key during the walk is allowed by Lua's next, since only existing
// fields are cleared. All four pairs are still visited.
TEST_F(LuaTableRefTest, ClearingFieldsDuringIterationIsAllowed) {
    LuaVar t = eval("{ a = 1, b = 2, c = 3, d = 4 }");
    int visited = 0;
    for (LuaVar::iterator it(t); !it.atEnd(); ++it) {
        t[it.key()] = LuaVar(&state);
        ++visited;
    }
    EXPECT_EQ(visited, 4);
    EXPECT_EQ(t.countEntries(), 0);
}

// Starting from two pushed values: a default guard drops the extra 3 when its scope ends. A guard
// given true refills up to the recorded height with nil after a pop went below it, so slot 2
// becomes nil. A guard given false leaves the extra push in place, giving height 3.
TEST_F(LuaTableRefTest, StackGuardRestoresTheHeight) {
    lua_State* L = raw();
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    {
        LuaStackGuard guard(&state);
        lua_pushnumber(L, 3);
        lua_pushnumber(L, 4);
        lua_pop(L, 1);
    }
    EXPECT_EQ(stackHeight(), 2);
    {
        LuaStackGuard guard(&state, 0, true);
        lua_pop(L, 1);  // below the remembered height
    }
    ASSERT_EQ(stackHeight(), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_TRUE(lua_isnil(L, 2));
    {
        LuaStackGuard guard(&state, 0, false);
        lua_pushnumber(L, 5);
    }
    EXPECT_EQ(stackHeight(), 3);
    {
        LuaStackGuard guard(nullptr);  // no state: nothing to do
    }
    lua_settop(L, 0);
}

// setFromLua takes x from field x, or else from index 1, and y from field y, or else from index 2.
// Only numbers are accepted, so a string leaves the preset -1. For example, { 3, 4, x = 7 } gives
// x 7 from the field and y 4 from index 2, and { x = true, 6 } falls back to 6 for x.
TEST_F(LuaTableRefTest, PointsFromAndToLua) {
    struct Case {
        const char* expression;
        float x;
        float y;
    };
    const Case cases[] = {
        {"{ 3, 4, x = 7 }", 7, 4}, {"{ x = 3, y = 4 }", 3, 4},   {"{ 3, 4 }", 3, 4},
        {"{ x = '7' }", -1, -1},   {"{ y = 2, 9 }", 9, 2},       {"nil", -1, -1},
        {"5", -1, -1},             {"{ x = true, 6 }", 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Point_t<float> p{-1, -1};
        setFromLua(p, eval(c.expression));
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }

    LuaVar t(&state);
    pointToLua(Point_t<float>{1.5f, -2}, t);
    EXPECT_EQ(t.getField("x").toNumber(), 1.5);
    EXPECT_EQ(t.getField("y").toNumber(), -2);
    LuaVar holder = eval("{ at = { x = 8 } }");
    // toPoint on a reference gives 0 for the missing y, whereas setFromLua leaves the point
    // untouched.
    EXPECT_EQ(holder["at"].toPoint(), (Point_t<float>{8, 0}));

    // pushPoint leaves a fresh { x, y } table on the stack, which popFromStack then takes.
    pushPoint(&state, Point_t<float>{3, 4});
    LuaVar pushed(&state);
    pushed.popFromStack();
    EXPECT_EQ(pushed.getField("x").toNumber(), 3);
    EXPECT_EQ(pushed.getField("y").toNumber(), 4);
}

// Every push adds exactly one slot whatever the input. A null object or null pointer pushes nil,
// and a reference whose parent and key belong to another state also pushes nil, so the six calls
// give a height of six.
TEST_F(LuaTableRefTest, PushOperationsPushExactlyOneValue) {
    TestObject object;
    int anything = 0;
    LuaVar t = eval("{ k = 'v' }");
    LuaState other;
    LuaTableRef foreign(LuaVar::fromString(&other, "x"), LuaVar::fromString(&other, "len"));

    pushLuaObject(&state, &object);
    pushLuaObject(&state, nullptr);
    pushPointerOrNil(&state, &anything);
    pushPointerOrNil(&state, nullptr);
    pushLuaTableRef(&state, t["k"]);
    pushLuaTableRef(&state, foreign);
    ASSERT_EQ(stackHeight(), 6);
    lua_State* L = raw();
    EXPECT_TRUE(LuaVar(LuaStackRef(&state, 1)) == object.getLuaTable());  // takes slot 1 out
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_EQ(lua_touserdata(L, 2), &anything);
    EXPECT_TRUE(lua_isnil(L, 3));
    EXPECT_STREQ(lua_tostring(L, 4), "v");
    EXPECT_TRUE(lua_isnil(L, 5));
    lua_settop(L, 0);

    pushLuaObject(nullptr, &object);  // no state: nothing to push on
    EXPECT_EQ(stackHeight(), 0);
}

}  // namespace
}  // namespace QV
