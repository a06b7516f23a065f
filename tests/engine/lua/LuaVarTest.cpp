/*
 * Checks the LuaVar handle. While it holds a non-nil value it owns one slot in the Lua registry;
 * that slot is released on reassignment, setNil or destruction, and a copy takes a slot of its
 * own. The tests cover conversions and type tests, field reads that try '|'-separated
 * alternatives, calls whose errors are printed and answered with nil, tables created by writes,
 * object conversion through a "__cpp" field, and raw equality and raw reads. Values are built with
 * the fixture's eval and exec. Many checks also confirm that the Lua stack height is unchanged, so
 * each LuaVar operation must pop what it pushes.
 */
#include "engine/lua/LuaVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// A small scriptable hierarchy: a node, a sprite that is a node, and an unrelated modifier.
struct TestNode : LuaObject {
    // The constructor creates the object's script table, so getLuaTable() returns a table that the
    // object conversions can map back to this object.
    TestNode() { createLuaTable(); }
};
// Derives from TestNode, so conversions can be checked both to the exact type and to a base type.
struct TestSprite : TestNode {};
// Unrelated to TestNode, so converting a sprite's table to this type must fail.
struct TestModifier : LuaObject {
    TestModifier() { createLuaTable(); }
};

// A state installed as the application's (scriptable objects make their tables in it), with
// a look into the registry behind the handles.
class LuaVarTest : public testsupport::ApplicationLuaFixture {
protected:
    // Reads registry slot ref directly and pops the value again. It reports whether anything is
    // stored there, since a released slot reads nil.
    bool registrySlotUsed(int ref) {
        lua_rawgeti(raw(), LUA_REGISTRYINDEX, ref);
        bool used = !lua_isnil(raw(), -1);
        lua_pop(raw(), 1);
        return used;
    }
};

// Follows a handle's registry slot through copy, move, nil assignment and scope exit.
TEST_F(LuaVarTest, HandlesOwnOneRegistrySlotWhileTheyHoldAValue) {
    LuaVar table = eval("{ x = 1 }");
    int ref = table.getRef();
    ASSERT_GE(ref, 0);
    EXPECT_TRUE(registrySlotUsed(ref));

    LuaVar copy = table;
    // The copy takes its own slot instead of sharing the number, yet it compares equal because ==
    // compares the values the slots refer to.
    EXPECT_NE(copy.getRef(), ref);
    EXPECT_TRUE(copy == table);

    LuaVar moved = std::move(copy);
    EXPECT_TRUE(copy.isEmpty());  // a moved-from handle is empty
    int movedRef = moved.getRef();

    table = LuaVar(&state);  // assigning nil releases the table's slot
    EXPECT_EQ(table.getRef(), LuaVar::kNil);
    EXPECT_FALSE(registrySlotUsed(ref));

    moved.setNil();
    EXPECT_EQ(moved.getRef(), LuaVar::kNil);
    EXPECT_FALSE(registrySlotUsed(movedRef));

    LuaVar nilValue = eval("nil");
    EXPECT_EQ(nilValue.getRef(), LuaVar::kNil);  // nil never takes a slot
    EXPECT_EQ(LuaVar().getRef(), LuaVar::kEmpty);

    {
        LuaVar scoped = eval("'scoped'");
        ref = scoped.getRef();
    }
    EXPECT_FALSE(registrySlotUsed(ref));

    // Released slots are taken again: handles made and dropped in a loop do not grow the registry.
    size_t before = lua_objlen(raw(), LUA_REGISTRYINDEX);
    for (int i = 0; i < 1000; ++i) {
        LuaVar a = LuaVar::fromString(&state, "a");
        LuaVar b = a;
    }
    // The allowance of two covers the pair of slots alive inside one iteration. Without slot reuse
    // the length would grow by about two thousand.
    EXPECT_LE(lua_objlen(raw(), LUA_REGISTRYINDEX), before + 2);
}

// Handles copied from one another refer to the same table, so a write through b is visible through
// a.
TEST_F(LuaVarTest, CopiesShareTheTable) {
    LuaVar a = eval("{}");
    LuaVar b = a;
    b["field"] = LuaVar::fromNumber(&state, 5);
    EXPECT_EQ(a.getField("field").toNumber(), 5);

    LuaVar c;
    c = a;  // a stateless handle adopts the source's state
    EXPECT_EQ(c.getState(), &state);
    EXPECT_EQ(c.getField("field").toNumber(), 5);

    c = LuaVar();  // a source without a state makes it nil
    EXPECT_EQ(c.getRef(), LuaVar::kNil);
    // Copy-constructing from an empty handle yields another empty handle. Assigning an empty
    // handle to c, which has a state, yields nil instead.
    EXPECT_EQ(LuaVar(LuaVar()).getRef(), LuaVar::kEmpty);
}

// toBool follows Lua truth. parseBool is true only for the exact lowercase string 'true', a
// nonzero number or boolean true. toNumber converts numbers and fully numeric strings such as
// '1e3' and ' 7', and gives 0 for '12abc'. parseNumber reads the leading number (12) and maps true
// to 1. toString gives '' for types other than strings and numbers, and toDisplayString formats
// numbers its own way: 1e-7 shows as 0, and 123456789012345 is shown in full.
TEST_F(LuaVarTest, ConversionTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* expression;
        bool toBool;
        bool parseBool;
        double toNumber;
        double parseNumber;
        const char* toString;
        const char* toDisplayString;
        const char* typeName;
    };
    const Case cases[] = {
        {"'true'", true, true, 0, 0, "true", "true", "string"},
        {"'True'", true, false, 0, 0, "True", "True", "string"},
        {"'TRUE'", true, false, 0, 0, "TRUE", "TRUE", "string"},
        {"2", true, true, 2, 2, "2", "2", "number"},
        {"{}", true, false, 0, 0, "", "", "table"},
        {"0", true, false, 0, 0, "0", "0", "number"},
        {"''", true, false, 0, 0, "", "", "string"},
        {"100", true, true, 100, 100, "100", "100", "number"},
        {"0.1", true, true, 0.1, 0.1, "0.1", "0.1", "number"},
        {"1.25", true, true, 1.25, 1.25, "1.25", "1.25", "number"},
        {"2.5", true, true, 2.5, 2.5, "2.5", "2.5", "number"},
        {"-0.5", true, true, -0.5, -0.5, "-0.5", "-0.5", "number"},
        {"0.0000001", true, true, 1e-7, 1e-7, "1e-07", "0", "number"},
        {"123456789012345", true, true, 123456789012345.0, 123456789012345.0, "1.2345678901234e+14",
         "123456789012345", "number"},
        {"1/0", true, true, inf, inf, "inf", "inf", "number"},
        {"'1e3'", true, false, 1000, 1000, "1e3", "1e3", "string"},
        {"'12abc'", true, false, 0, 12, "12abc", "12abc", "string"},
        {"' 7'", true, false, 7, 7, " 7", " 7", "string"},
        {"true", true, true, 0, 1, "", "true", "boolean"},
        {"false", false, false, 0, 0, "", "false", "boolean"},
        {"nil", false, false, 0, 0, "", "", "nil"},
        {"print", true, false, 0, 0, "", "", "function"},
        {"null", true, false, 0, 0, "", "", "light user data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        LuaVar v = eval(c.expression);
        EXPECT_EQ(v.toBool(), c.toBool);
        EXPECT_EQ(v.parseBool(), c.parseBool);
        EXPECT_DOUBLE_EQ(v.toNumber(), c.toNumber);
        EXPECT_DOUBLE_EQ(v.parseNumber(), c.parseNumber);
        EXPECT_EQ(v.toString(), c.toString);
        EXPECT_EQ(v.toDisplayString(), c.toDisplayString);
        EXPECT_EQ(v.typeName(), c.typeName);
    }
    // The empty handle, a nil handle and a handle built from nullptr all convert like nil.
    for (const LuaVar& none : {LuaVar(), LuaVar(&state), LuaVar(nullptr)}) {
        EXPECT_FALSE(none.toBool());
        EXPECT_EQ(none.toNumber(), 0);
        EXPECT_EQ(none.toString(), "");
        EXPECT_EQ(none.typeName(), "nil");
        EXPECT_FALSE(none.isTable());
    }
}

// isCallable holds for functions and for tables whose __call is a function or is itself a callable
// table. A table that is its own __call, and a table whose __call is a number, are not callable.
TEST_F(LuaVarTest, TypeTests) {
    struct Case {
        const char* expression;
        const char* trueFor;  // the tests that hold, in the order below
    };
    const Case cases[] = {
        {"true", "boolean"},
        {"1", "number"},
        {"'1'", "string"},
        {"{}", "table"},
        {"function() end", "function callable"},
        {"print", "function cfunction callable"},
        {"null", "lightuserdata"},
        {"newproxy()", "userdata"},
        {"setmetatable({}, { __call = function() end })", "table callable"},
        {"setmetatable({}, { __call = setmetatable({}, { __call = print }) })", "table callable"},
        {"(function() local t = {} setmetatable(t, { __call = t }) return t end)()", "table"},
        {"setmetatable({}, { __call = 5 })", "table"},
        {"nil", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        LuaVar v = eval(c.expression);
        std::string tests;
        auto note = [&](bool holds, const char* name) {
            if (!holds) return;
            if (!tests.empty()) tests += " ";
            tests += name;
        };
        note(v.isBoolean(), "boolean");
        note(v.isNumber(), "number");
        note(v.isString(), "string");
        note(v.isTable(), "table");
        note(v.isFunction(), "function");
        note(v.isCFunction(), "cfunction");
        note(v.isLightUserdata(), "lightuserdata");
        note(v.isUserdata(), "userdata");
        note(v.isCallable(), "callable");
        EXPECT_EQ(tests, c.trueFor);
    }
}

// isArray defers to the script function table.is_array. It is false while that function is
// missing, and false when the function raises, as pairs(5) does; the raised error is printed.
TEST_F(LuaVarTest, IsArrayAsksTheScripts) {
    LuaVar list = eval("{ 1, 2 }");
    EXPECT_FALSE(list.isArray());  // no table.is_array yet
    exec("function table.is_array(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n == #t end");
    EXPECT_TRUE(list.isArray());
    EXPECT_FALSE(eval("{ x = 1 }").isArray());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(eval("5").isArray());  // pairs(5) raises inside the script
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(LuaVar(&state).isArray());
}

// The whole name is tried as a key first, which is why a key literally named 'width|w' wins. After
// that, each '|'-separated part is tried in order, skipping empty parts, and the first non-nil
// value is taken, so width beats w and a false w stops the search. Strings are indexed through
// their metatable, and an __index that raises gives nil.
TEST_F(LuaVarTest, GetFieldTriesAlternativesAndNeverRaises) {
    struct Case {
        const char* table;
        const char* name;
        const char* expected;  // toDebugString
    };
    const Case cases[] = {
        {"{ w = 5 }", "width|w", "5"},
        {"{ width = 7, w = 5 }", "width|w", "7"},
        {"{ ['width|w'] = 1, width = 7 }", "width|w", "1"},
        {"{}", "width|w", "<nil>"},
        {"{ w = 5 }", "|w|", "5"},
        {"{ w = false, h = 1 }", "w|h", "false"},
        {"setmetatable({}, { __index = function(t, k) return k .. '!' end })", "x", "\"x!\""},
        {"'text'", "len", "<C function>"},
        {"5", "x", "<nil>"},
        {"true", "x|y", "<nil>"},
        {"setmetatable({}, { __index = function() error('no') end })", "x", "<nil>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.name);
        platform::sys::ScopedLogCapture log;
        testing::internal::CaptureStdout();
        // Every read must leave the stack as it found it, the failing ones included.
        int before = stackHeight();
        LuaVar v = eval(c.table).getField(c.name);
        EXPECT_EQ(stackHeight(), before);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(v.toDebugString(), c.expected);
    }
    // Reading a field or index of a nil or empty handle gives an empty handle. Reading a missing
    // index of a real table gives nil, and isEmpty tells the two results apart.
    EXPECT_TRUE(LuaVar(&state).getField("x").isEmpty());
    EXPECT_TRUE(LuaVar().getField("x").isEmpty());
    EXPECT_TRUE(LuaVar(&state).getIndex(1).isEmpty());
    EXPECT_EQ(eval("{ 'a', 'b' }").getIndex(2).toString(), "b");
    EXPECT_TRUE(eval("{ 'a' }").getIndex(2).isNil());
    EXPECT_FALSE(eval("{ 'a' }").getIndex(2).isEmpty());
}

// Indexing a number logs Lua's own error text and gives nil, for fields, indices and references
// alike, and leaves nothing on the stack.
TEST_F(LuaVarTest, IndexingANumberIsLoggedAndGivesNil) {
    platform::sys::ScopedLogCapture log;
    LuaVar number = eval("5");
    EXPECT_TRUE(number.getField("x").isNil());
    EXPECT_NE(log.text().find("attempt to index a number value"), std::string::npos) << log.text();
    EXPECT_TRUE(number.getIndex(1).isNil());
    EXPECT_TRUE(LuaVar(number["x"]).isNil());
    EXPECT_EQ(stackHeight(), 0);
}

// A tryGet reader writes its out-parameter only when the value has exactly the expected type: a
// number is not a string, and a string is not a number. tryGetInt truncates toward zero (2.9 gives
// 2, -2.9 gives -2) and clamps to the int range, so 1e12 gives 2147483647.
TEST_F(LuaVarTest, TryGetFamily) {
    LuaVar d = eval("{ s = 'text', n = 2.9, neg = -2.9, big = 1e12, b = true, list = { 'a', false, 1.5 } }");
    utf8string text = "unchanged";
    EXPECT_TRUE(d.tryGetStringField("s", text));
    EXPECT_EQ(text, "text");
    text = "unchanged";
    EXPECT_FALSE(d.tryGetStringField("n", text));  // a number is not a string here
    EXPECT_FALSE(d.tryGetString(text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(d.getField("list").tryGetStringAt(1, text));
    EXPECT_EQ(text, "a");
    EXPECT_FALSE(d.getField("list").tryGetStringAt(2, text));

    int i = -1;
    EXPECT_TRUE(d.tryGetInt("n", i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(d.tryGetInt("neg", i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(d.tryGetInt("big", i));
    EXPECT_EQ(i, 2147483647);  // clamped, not undefined
    i = -1;
    EXPECT_FALSE(d.tryGetInt("s", i));
    EXPECT_EQ(i, -1);

    bool b = false;
    EXPECT_TRUE(d.tryGetBool("b", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(d.tryGetBool("n", b));
    EXPECT_TRUE(d.getField("list").tryGetBoolAt(2, b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(d.getField("list").tryGetBoolAt(1, b));

    float f = 0;
    EXPECT_TRUE(d.getField("list").tryGetFloatAt(3, f));
    EXPECT_EQ(f, 1.5f);
    f = 9;
    EXPECT_FALSE(d.getField("list").tryGetFloatAt(1, f));
    EXPECT_EQ(f, 9);
    EXPECT_TRUE(d.tryGetFloat("neg", f));
    EXPECT_EQ(f, -2.9f);
    EXPECT_FALSE(d.tryGetFloat("s", f));  // a string is not a number here, even '5'
    EXPECT_FALSE(d.tryGetFloat("missing", f));
    EXPECT_FALSE(LuaVar().tryGetFloat("n", f));
    EXPECT_EQ(f, -2.9f);
}

// getEnumField returns the index of an exact, case-sensitive match in names, or -1. A count of -1
// stops at the null entry, so 'hidden' after it is found only with a count of 5. A count of 2
// excludes 'maybe' at index 2, and non-string values never match.
TEST_F(LuaVarTest, EnumFields) {
    const char* names[] = {"ok", "yes_no", "maybe", nullptr, "hidden"};
    struct Case {
        const char* table;
        int count;
        int expected;
    };
    const Case cases[] = {
        {"{ style = 'yes_no' }", -1, 1}, {"{ style = 2 }", -1, -1},       {"{ style = 'other' }", -1, -1},
        {"{}", -1, -1},                  {"{ style = 'maybe' }", 2, -1},  {"{ style = 'maybe' }", 3, 2},
        {"{ style = 'hidden' }", -1, -1}, {"{ style = 'hidden' }", 5, 4}, {"{ style = 'YES_NO' }", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " count " + std::to_string(c.count));
        EXPECT_EQ(eval(c.table).getEnumField("style", names, c.count), c.expected);
    }
    EXPECT_EQ(eval("'ok'").toEnumIndex(names, -1), 0);
}

// Several results are returned packed into a table, a single result is returned as it is, and no
// result gives nil. Errors, including calling a missing field, print a traceback, give nil and
// leave the stack height unchanged.
TEST_F(LuaVarTest, CallsPackResultsAndSurviveErrors) {
    LuaVar two = eval("function() return 1, 2 end");
    LuaVar packed = two.call();
    ASSERT_TRUE(packed.isTable());
    EXPECT_EQ(packed.countEntries(), 2);
    EXPECT_EQ(packed.getIndex(1).toNumber(), 1);
    EXPECT_EQ(packed.getIndex(2).toNumber(), 2);

    EXPECT_EQ(eval("function(a) return a * 2 end").call(21).toNumber(), 42);
    EXPECT_TRUE(eval("function() end").call().isNil());

    testing::internal::CaptureStdout();
    int before = stackHeight();
    EXPECT_TRUE(eval("function() error('boom') end").call().isNil());
    EXPECT_EQ(stackHeight(), before);
    EXPECT_TRUE(eval("{}").getField("missing").call("x").isNil());
    EXPECT_EQ(stackHeight(), before);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("stack traceback:"), std::string::npos);

    EXPECT_TRUE(LuaVar().call(1).isEmpty());  // nothing to call in: nothing happens
}

// Each C++ argument kind maps to a Lua type. References and handles pass their value, std::string,
// utf8string and C strings become strings, integers and floats become numbers, and nullptr becomes
// nil. A LuaObject pointer passes its table, and a null one passes nil. An empty handle, and a
// handle from another interpreter, both pass nil.
TEST_F(LuaVarTest, CallArgumentsOfEveryKind) {
    LuaVar types = eval(
        "function(...) local t = {} for i = 1, select('#', ...) do t[i] = type((select(i, ...))) end "
        "return table.concat(t, ',') end");
    LuaVar table = eval("{ x = 1 }");
    TestNode node;
    const TestNode* noNode = nullptr;
    LuaState other;
    LuaVar foreign = LuaVar::fromNumber(&other, 1);
    EXPECT_EQ(types.call(table, table["x"], utf8string("s"), "c", true, 3, 2.5f, nullptr).toString(),
              "table,number,string,string,boolean,number,number,nil");
    EXPECT_EQ(types.call(&node, noNode, LuaVar(), foreign, std::string("std")).toString(),
              "table,nil,nil,nil,string");
    EXPECT_EQ(types.callWithArgs({table, LuaVar(), LuaVar::fromBool(&state, false)}).toString(), "table,nil,boolean");

    LuaVar echo = eval("function(a, b, c, d, e) return { a, b, c, d, e } end");
    LuaVar five = echo.call(table, table, -1, true, false);
    EXPECT_TRUE(five.getIndex(1) == table);
    EXPECT_EQ(five.getIndex(3).toNumber(), -1);
    EXPECT_TRUE(five.getIndex(4).toBool());
    EXPECT_TRUE(five.getIndex(5).isBoolean());
    EXPECT_TRUE(eval("function(o) return o end").call(&node) == node.getLuaTable());
}

// One argument in, the first result out: a second result is dropped, never packed with the first.
TEST_F(LuaVarTest, CallWithValuePassesOneValueAndKeepsOnlyTheFirstResult) {
    LuaVar table = eval("{ x = 1 }");
    LuaState other;
    struct Case {
        const char* function;
        LuaVar argument;
        const char* result;  // the result's display text; "nil" for nil
    };
    // A nil or empty argument is still passed as one value, so select('#') counts 1. A value from
    // another interpreter arrives as nil. A table with __call is invoked with itself as the first
    // argument. A nil function, a plain table, or a function that raises all give nil.
    const Case cases[] = {
        {"function(v) return v, 2 end", LuaVar::fromNumber(&state, 7), "7"},
        {"function(v) return nil, 5 end", LuaVar::fromNumber(&state, 7), "nil"},
        {"function(...) return select('#', ...) end", LuaVar(&state), "1"},
        {"function(...) return select('#', ...) end", LuaVar(), "1"},
        {"function(v) return type(v) end", table, "table"},
        {"function(v) return tostring(v == nil) end", LuaVar::fromNumber(&other, 1), "true"},
        {"function(v) return tostring(v == false) end", LuaVar::fromBool(&state, false), "true"},
        {"setmetatable({}, { __call = function(self, v) return v + 1 end })", LuaVar::fromNumber(&state, 1), "2"},
        {"function() end", table, "nil"},
        {"nil", table, "nil"},
        {"{}", table, "nil"},
        {"function() error('boom') end", table, "nil"},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const int before = stackHeight();
        const LuaVar result = eval(c.function).callWithValue(c.argument);
        EXPECT_EQ(stackHeight(), before);
        EXPECT_EQ(result.isNil() ? std::string("nil") : result.toString().str(), c.result);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("stack traceback:"), std::string::npos) << "a failure is logged";
    EXPECT_TRUE(LuaVar().callWithValue(table).isEmpty()) << "nothing to call in: nothing happens";
}

// Only nil and false read as false; the reading makes neither the table nor the field.
TEST_F(LuaVarTest, FieldIsFalseForNilAndFalseOnly) {
    LuaVar table = eval("{ no = false, zero = 0, empty = '', yes = true, inner = {}, [1] = false, [2] = 'x', "
                        "fn = function() end }");
    struct Case {
        LuaTableRef field;
        bool isFalse;
    };
    const LuaVar& view = table;
    // Index 1 holds false and index 3 is absent, so both read as false; index 2 holds 'x' and does
    // not.
    const Case cases[] = {
        {view["no"], true},    {view["missing"], true}, {view[1], true},      {view[3], true},
        {view["zero"], false}, {view["empty"], false},  {view["yes"], false}, {view["inner"], false},
        {view[2], false},      {view["fn"], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.getKey().toString().str());
        EXPECT_EQ(LuaVar::fieldIsFalse(c.field), c.isFalse);
    }
    EXPECT_EQ(table.countEntries(), 8) << "no field was made";

    // Reads go through __index, as every other read does; nothing is stored.
    LuaVar proxy = eval("setmetatable({}, { __index = function(t, k) return k == 'on' end, "
                        "__newindex = function() error('stored') end })");
    EXPECT_FALSE(LuaVar::fieldIsFalse(static_cast<const LuaVar&>(proxy)["on"]));
    EXPECT_TRUE(LuaVar::fieldIsFalse(static_cast<const LuaVar&>(proxy)["off"]));
    EXPECT_EQ(proxy.countEntries(), 0);

    // A nil table reads nil and stays nil; a number's field is logged and reads nil.
    const LuaVar nothing(&state);
    EXPECT_TRUE(LuaVar::fieldIsFalse(nothing["x"]));
    EXPECT_TRUE(nothing.isNil());
    EXPECT_TRUE(LuaVar::fieldIsFalse(LuaTableRef()));
    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(LuaVar::fieldIsFalse(static_cast<const LuaVar&>(eval("5"))["x"]));
    EXPECT_EQ(stackHeight(), 0);
}

// toObject maps a table's "__cpp" address back to an object and checks the requested type. A
// sprite's table converts to TestNode* and to TestSprite* but not to TestModifier*, and a plain
// node's table does not convert to TestSprite*. The light userdata null converts to nullptr
// successfully, while a failed conversion leaves the out pointer as it was.
TEST_F(LuaVarTest, ObjectConversions) {
    TestNode node;
    TestSprite sprite;
    TestModifier modifier;
    ASSERT_TRUE(sprite.getLuaTable().isTable());

    TestNode* nodeOut = &node;
    EXPECT_TRUE(eval("null").toObject(nodeOut));
    EXPECT_EQ(nodeOut, nullptr);

    nodeOut = &node;
    EXPECT_FALSE(eval("{}").toObject(nodeOut));  // no "__cpp": out is left alone
    EXPECT_EQ(nodeOut, &node);
    EXPECT_FALSE(eval("5").toObject(nodeOut));

    EXPECT_TRUE(sprite.getLuaTable().toObject(nodeOut));
    EXPECT_EQ(nodeOut, &sprite);
    TestSprite* spriteOut = nullptr;
    EXPECT_TRUE(sprite.getLuaTable().toObject(spriteOut));
    EXPECT_EQ(spriteOut, &sprite);
    TestModifier* modifierOut = nullptr;
    EXPECT_FALSE(sprite.getLuaTable().toObject(modifierOut));
    EXPECT_EQ(modifierOut, nullptr);
    spriteOut = nullptr;
    EXPECT_FALSE(node.getLuaTable().toObject(spriteOut));  // a node that is not a sprite

    void* raw = nullptr;
    // The address is returned as the object's LuaObject base, so it is compared against the cast
    // to LuaObject* rather than against &modifier.
    EXPECT_TRUE(modifier.getLuaTable().toCppObject(raw));
    EXPECT_EQ(raw, static_cast<LuaObject*>(&modifier));
    EXPECT_EQ(modifier.getLuaTable().getCppPointer(), static_cast<void*>(static_cast<LuaObject*>(&modifier)));
    EXPECT_EQ(eval("{}").getCppPointer(), nullptr);
    EXPECT_EQ(eval("5").getCppPointer(), nullptr);
    LuaVar userdata = eval("newproxy()");
    // getCppPointer also returns the address of a full userdata block.
    EXPECT_NE(userdata.getCppPointer(), nullptr);
    EXPECT_FALSE(userdata.toCppObject(raw));  // only light userdata are addresses of objects

    // A "__cpp" copied out of an object that died is never turned back into an object.
    LuaVar stale;
    {
        TestSprite gone;
        stale = state.newTable();
        // The copied "__cpp" value still holds the address after gone is destroyed at the end of
        // this block.
        stale.setNamedField("__cpp", gone.getLuaTable().getField("__cpp"));
    }
    // To the LuaObject part the conversion reads nothing of the object: a bridge that trusted the
    // dead address fails here by name, before the run-time cast below reads freed memory.
    LuaObject* part = nullptr;
    EXPECT_FALSE(stale.toObject(part)) << "a stale \"__cpp\" address was turned into an object";
    nodeOut = &node;
    EXPECT_FALSE(stale.toObject(nodeOut));
    EXPECT_EQ(nodeOut, &node);
}

// Writing a field or an index into a nil handle turns it into a table, and keys may be strings,
// numbers or other values such as booleans. ensureTable keeps an existing table and replaces a
// number with a table. makeTable leaves an empty table.
TEST_F(LuaVarTest, CreatingAccessMakesTables) {
    LuaVar v(&state);
    v["a"] = LuaVar::fromNumber(&state, 1);
    EXPECT_TRUE(v.isTable());
    v[2] = LuaVar::fromString(&state, "two");
    v[LuaVar::fromBool(&state, true)] = LuaVar::fromString(&state, "yes");
    EXPECT_EQ(state.runString(utf8string("return function(t) return t.a .. t[2] .. t[true] end"), false)
                  .call(v)
                  .toString(),
              "1twoyes");

    const LuaVar constNil(&state);
    EXPECT_TRUE(LuaVar(constNil["a"]).isNil());
    EXPECT_TRUE(constNil.isNil());  // reading does not create

    LuaVar t = eval("{ 1 }");
    t.ensureTable();
    EXPECT_EQ(t.getIndex(1).toNumber(), 1);  // already a table: kept
    LuaVar n = eval("5");
    n.ensureTable();
    EXPECT_TRUE(n.isTable());
    n.makeTable();
    EXPECT_EQ(n.countEntries(), 0);
}

// appendValue stores at #t + 1, turning a nil handle into a table first, and returns the stored
// value. appendTable returns the new inner table, and appendObject stores the object's table.
TEST_F(LuaVarTest, AppendCountAndLength) {
    LuaVar v(&state);
    LuaVar x = LuaVar::fromString(&state, "v");
    EXPECT_TRUE(v.appendValue(x) == x);
    EXPECT_EQ(v.toDebugString(), "{\n\t1 = \"v\"\n}");

    LuaVar list = eval("{ 1, 2 }");
    list.appendValue(x);
    EXPECT_EQ(list.getIndex(3).toString(), "v");
    LuaVar inner = list.appendTable();
    EXPECT_TRUE(list.getIndex(4) == inner);
    TestNode node;
    list.appendObject(&node);
    EXPECT_TRUE(list.getIndex(5) == node.getLuaTable());
    list.appendObject(nullptr);  // nil at #t + 1 stores nothing
    EXPECT_EQ(list.length(), 5);

    struct Case {
        const char* expression;
        int count;
        int length;
    };
    // countEntries counts every pair of a table and is 0 for anything else. length gives # of
    // tables and strings, and for a number it is the length of its text: 12.5 becomes '12.5',
    // which gives 4.
    const Case cases[] = {
        {"{ 10, 20, x = 1 }", 3, 2}, {"'abc'", 0, 3}, {"12.5", 0, 4}, {"{}", 0, 0},
        {"true", 0, 0},              {"print", 0, 0}, {"nil", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        LuaVar value = eval(c.expression);
        EXPECT_EQ(value.countEntries(), c.count);
        EXPECT_EQ(value.length(), c.length);
    }

    // Appending to a number is refused with a log line, and the value stays a number.
    platform::sys::ScopedLogCapture log;
    LuaVar number = eval("5");
    number.appendValue(x);  // refused, logged
    EXPECT_TRUE(number.isNumber());
    EXPECT_NE(log.text().find("cannot append"), std::string::npos);
}

// getMetatable returns an empty handle when there is no metatable. Setting nil removes the
// metatable. Setting one on a number, or setting a non-table as the metatable, is refused and
// logged.
TEST_F(LuaVarTest, Metatables) {
    LuaVar t = eval("{}");
    EXPECT_TRUE(t.getMetatable().isEmpty());
    LuaVar mt = eval("{ __index = function(t, k) return k .. '?' end }");
    t.setMetatable(mt);
    EXPECT_TRUE(t.getMetatable() == mt);
    EXPECT_EQ(t.getField("q").toString(), "q?");
    t.setMetatable(LuaVar(&state));
    EXPECT_TRUE(t.getMetatable().isEmpty());

    platform::sys::ScopedLogCapture log;
    LuaVar number = eval("1");
    number.setMetatable(mt);  // would change every number's metatable
    EXPECT_TRUE(number.getMetatable().isEmpty());
    t.setMetatable(eval("5"));
    EXPECT_TRUE(t.getMetatable().isEmpty());
    EXPECT_NE(log.text().find("setMetatable"), std::string::npos);
}

// getGettersTable and getSettersTable create two distinct tables on the first call and return the
// same tables afterwards. The setters table is stored raw under '__setters', which is why the
// raising __newindex never fires. setNamedField also writes raw, and storing an empty value
// removes the field, so reads fall back to __index.
TEST_F(LuaVarTest, GettersSettersAndNamedFieldsAreRaw) {
    LuaVar cls = eval(
        "setmetatable({}, { __index = function() return 'from metatable' end, "
        "__newindex = function() error('no writes') end })");
    LuaVar getters = cls.getGettersTable();
    ASSERT_TRUE(getters.isTable());
    EXPECT_TRUE(cls.getGettersTable() == getters);
    LuaVar setters = cls.getSettersTable();
    ASSERT_TRUE(setters.isTable());
    EXPECT_FALSE(setters == getters);
    EXPECT_TRUE(state.runString(utf8string("return function(c) return rawget(c, '__setters') end"), false)
                    .call(cls) == setters);

    cls.setNamedField("name", LuaVar::fromString(&state, "Button"));
    EXPECT_EQ(cls.getField("name").toString(), "Button");
    cls.setNamedField("name", LuaVar());  // an empty value stores nil
    EXPECT_EQ(cls.getField("name").toString(), "from metatable");

    EXPECT_TRUE(eval("5").getGettersTable().isEmpty());
}

// copy calls the script function table.copy_into(dst, src, depth, opt, opt2), and without that
// function the result is a new empty table. Depth 0, or a source that is not a table, returns the
// source itself. An omitted trailing flag is passed as false, as args shows.
TEST_F(LuaVarTest, CopiesGoThroughTableCopyInto) {
    LuaVar source = eval("{ a = 1 }");
    LuaVar missing = source.copy();
    EXPECT_TRUE(missing.isTable());  // without the script function the copy stays empty
    EXPECT_EQ(missing.countEntries(), 0);

    exec("function table.copy_into(dst, src, depth, opt, opt2) "
         "for k, v in pairs(src) do dst[k] = v end dst.args = { depth, opt, opt2 } end");
    LuaVar copied = source.copy(-1, true);
    EXPECT_FALSE(copied == source);
    EXPECT_EQ(copied.getField("a").toNumber(), 1);
    EXPECT_EQ(copied.getField("args").toDebugString("\t"), "{\n\t\t1 = -1\n\t\t2 = true\n\t\t3 = false\n\t}");
    EXPECT_TRUE(source.copy(0) == source);
    LuaVar number = eval("3");
    EXPECT_TRUE(number.copy() == number);

    LuaVar target(&state);
    target.assignCopy(source, 2, false, true);
    EXPECT_EQ(target.getField("args").toDebugString("\t"), "{\n\t\t1 = 2\n\t\t2 = false\n\t\t3 = true\n\t}");
    target.assignCopy(number);
    EXPECT_EQ(target.toNumber(), 3);
}

// A string field is compiled, and it is replaced only when the result is callable. Text that fails
// to compile stays a string, and fields that are not strings, or that are missing, are left as
// they are.
TEST_F(LuaVarTest, CompileCallbackFieldTurnsCodeTextIntoFunctions) {
    LuaVar desc = eval("{ onClick = 'function(x) return x * 2 end', label = '42', broken = 'function(', f = print }");
    desc.compileCallbackField("onClick");
    ASSERT_TRUE(desc.getField("onClick").isFunction());
    EXPECT_EQ(desc.getField("onClick").call(4).toNumber(), 8);
    desc.compileCallbackField("label");  // compiles to a number: not callable, left as text
    EXPECT_TRUE(desc.getField("label").isString());
    desc.compileCallbackField("broken");
    EXPECT_TRUE(desc.getField("broken").isString());
    desc.compileCallbackField("f");
    EXPECT_TRUE(desc.getField("f").isCFunction());
    desc.compileCallbackField("absent");
    EXPECT_TRUE(desc.getField("absent").isNil());
}

// The value reaches the code as self. The global _this is nil again after every run, whether the
// code succeeds, fails to compile or raises.
TEST_F(LuaVarTest, RunWithSelfPassesTheValueThroughThis) {
    LuaVar button = eval("{ n = 4 }");
    EXPECT_EQ(button.runWithSelf("return self.n + 1").toNumber(), 5);
    EXPECT_TRUE(state.globalRef("_this").get().isNil());
    button.runWithSelf("self.n = 10");
    EXPECT_EQ(button.getField("n").toNumber(), 10);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(button.runWithSelf("return self.n +").isNil());  // does not compile
    EXPECT_TRUE(state.globalRef("_this").get().isNil());          // and keeps nothing alive
    EXPECT_TRUE(button.runWithSelf("error('x')").isNil());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(state.globalRef("_this").get().isNil());
}

// Nested tables are expanded two levels deep from the top and printed as {..table..} below that.
// An indent of one tab counts as one level already used, so only the top level is expanded. Table
// keys print as {table}, strings are quoted, and functions and userdata are printed by kind.
TEST_F(LuaVarTest, DebugStrings) {
    struct Case {
        const char* expression;
        const char* indent;
        const char* expected;
    };
    const Case cases[] = {
        {"{ a = { b = { } } }", "", "{\n\t\"a\" = {\n\t\t\"b\" = {..table..}\n\t}\n}"},
        {"{ a = { b = { } } }", "\t", "{\n\t\t\"a\" = {..table..}\n\t}"},
        {"{ [{}] = 1 }", "", "{\n\t{table} = 1\n}"},
        {"1.5", "", "1.5"},
        {"'x'", "", "\"x\""},
        {"true", "", "true"},
        {"print", "", "<C function>"},
        {"function() end", "", "<Lua function>"},
        {"null", "", "<light user data>"},
        {"nil", "", "<nil>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(c.expression).toDebugString(c.indent), c.expected);
    }
}

// Building a handle from LuaStackRef takes that slot out of the stack, so the values above it
// shift down and 30 moves to slot 2. takeFromStack with an absent index gives nil and leaves the
// stack alone, and a negative index counts from the top.
TEST_F(LuaVarTest, StackSlotsAreTakenOut) {
    lua_State* L = raw();
    lua_pushnumber(L, 10);
    lua_pushnumber(L, 20);
    lua_pushnumber(L, 30);
    LuaVar middle{LuaStackRef(&state, 2)};
    EXPECT_EQ(middle.toNumber(), 20);
    EXPECT_EQ(stackHeight(), 2);
    LuaVar top(&state);
    top.popFromStack();
    EXPECT_EQ(top.toNumber(), 30);
    EXPECT_EQ(stackHeight(), 1);
    top.takeFromStack(5);  // no such slot: nil, stack untouched
    EXPECT_TRUE(top.isNil());
    EXPECT_EQ(stackHeight(), 1);
    top.takeFromStack(-1);
    EXPECT_EQ(top.toNumber(), 10);
    EXPECT_EQ(stackHeight(), 0);
    top.push();
    EXPECT_EQ(lua_tonumber(L, -1), 10);
    lua_pop(L, 1);
}

// == compares raw identity within one state: __eq is ignored, equal numbers compare equal, and
// empty equals nil. Values from different interpreters never compare equal.
TEST_F(LuaVarTest, EqualityIsRaw) {
    LuaVar a = eval("setmetatable({}, { __eq = function() return true end })");
    LuaVar b = eval("setmetatable({}, { __eq = function() return true end })");
    LuaVar a2 = a;
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(eval("1") == LuaVar::fromNumber(&state, 1));
    EXPECT_TRUE(LuaVar() == LuaVar(&state));
    EXPECT_FALSE(LuaVar() == a);
    LuaState other;
    EXPECT_FALSE(LuaVar::fromNumber(&other, 1) == LuaVar::fromNumber(&state, 1));
}

// equalsString is true only for a string value whose length and bytes match exactly, embedded
// zeros included. Numbers and other types are never converted to text for the comparison.
TEST_F(LuaVarTest, EqualsStringComparesOnlyStringsByteForByte) {
    struct Case {
        const char* value;  // Lua expression
        const char* text;
        bool equal;
    };
    const Case cases[] = {
        {"'choice_a'", "choice_a", true},
        {"'choice_a'", "Choice_a", false},   // case counts
        {"'choice_ab'", "choice_a", false},  // a longer string is not equal
        {"'choice'", "choice_a", false},
        {"''", "", true},
        {"12", "12", false},  // a number never equals its digits
        {"true", "true", false},
        {"nil", "", false},
        {"{}", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const int before = stackHeight();
        EXPECT_EQ(eval(c.value).equalsString(c.text), c.equal);
        EXPECT_EQ(stackHeight(), before);
    }
    std::string withNul("a\0b", 3);
    EXPECT_TRUE(LuaVar::fromString(&state, utf8string(withNul)).equalsString(utf8string(withNul)));
    EXPECT_FALSE(LuaVar::fromString(&state, utf8string(withNul)).equalsString("a"));
    EXPECT_FALSE(LuaVar().equalsString(""));
    // The number stays a number: no conversion in place.
    LuaVar number = eval("5");
    number.equalsString("5");
    EXPECT_TRUE(number.isNumber());
}

// nil counts as the empty text, and every other value that is not a string differs from any text.
// isTrue holds only for boolean true, not for truthy values such as 1 or 'true'.
TEST_F(LuaVarTest, EqualsTextTakesNilAsTheEmptyTextAndIsTrueOnlyTheBooleanTrue) {
    struct Case {
        const char* value;  // Lua expression
        const char* text;
        bool equal;
    };
    const Case cases[] = {
        {"nil", "", true},   {"nil", "a", false}, {"''", "", true},    {"'a'", "a", true},
        {"false", "", false}, {"0", "0", false},  {"{}", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(eval(c.value).equalsText(c.text), c.equal);
    }
    EXPECT_TRUE(LuaVar().equalsText(""));

    EXPECT_TRUE(eval("true").isTrue());
    for (const char* notTrue : {"false", "nil", "1", "'true'", "{}"}) {
        SCOPED_TRACE(notTrue);
        EXPECT_FALSE(eval(notTrue).isTrue());
    }
}

// Keys of any type are looked up without metamethods, so absent keys read nil even though __index
// would answer. The stack height is checked after every read, including the failing ones.
TEST_F(LuaVarTest, RawGetByKeyBypassesMetamethodsAndTakesAnyKey) {
    exec("keyTable = {}\n"
         "probe = setmetatable({ [1] = 'one', name = 'raw', [true] = 'yes' }, "
         "{ __index = function(t, k) return 'meta' end })\n"
         "probe[keyTable] = 'by table'");
    LuaVar probe = eval("probe");
    const int before = stackHeight();
    EXPECT_EQ(probe.rawGetByKey(LuaVar::fromString(&state, "name")).toString(), "raw");
    EXPECT_EQ(probe.rawGetByKey(LuaVar::fromNumber(&state, 1)).toString(), "one");
    EXPECT_EQ(probe.rawGetByKey(LuaVar::fromBool(&state, true)).toString(), "yes");
    EXPECT_EQ(probe.rawGetByKey(eval("keyTable")).toString(), "by table");
    // The metatable would answer "meta": a raw read sees nothing.
    EXPECT_TRUE(probe.rawGetByKey(LuaVar::fromString(&state, "absent")).isNil());
    EXPECT_EQ(probe.getField("absent").toString(), "meta");
    // Keys of no state, nil keys and keys of another interpreter read nil.
    EXPECT_TRUE(probe.rawGetByKey(LuaVar()).isNil());
    EXPECT_TRUE(probe.rawGetByKey(LuaVar(&state)).isNil());
    LuaState other;
    EXPECT_TRUE(probe.rawGetByKey(LuaVar::fromString(&other, "name")).isNil());
    EXPECT_EQ(stackHeight(), before);

    // Not a table: nil and one log line, never a Lua error.
    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(eval("'text'").rawGetByKey(LuaVar::fromNumber(&state, 1)).isNil());
    EXPECT_NE(log.text().find("a raw read needs a table"), std::string::npos);
    EXPECT_EQ(stackHeight(), before);
    EXPECT_TRUE(LuaVar().rawGetByKey(LuaVar::fromNumber(&state, 1)).isNil());
}

// fromString keeps embedded zeros, and with no state it gives nil. fromPointer of nullptr is nil,
// and fromPointer of an address gives a value that toCppObject reads back as the same address.
TEST_F(LuaVarTest, MadeValues) {
    std::string withNul("a\0b", 3);
    EXPECT_EQ(LuaVar::fromString(&state, utf8string(withNul)).toString().str(), withNul);
    EXPECT_TRUE(LuaVar::fromPointer(&state, nullptr).isNil());
    int anything = 0;
    void* out = nullptr;
    EXPECT_TRUE(LuaVar::fromPointer(&state, &anything).toCppObject(out));
    EXPECT_EQ(out, &anything);
    EXPECT_TRUE(LuaVar::fromString(nullptr, "x").isNil());
    EXPECT_EQ(state.newTable().typeName(), "table");
    EXPECT_TRUE(LuaVar(&state).getGlobals() == state.getGlobals());
}

TEST_F(LuaVarTest, HandlesPushOntoCoroutinesOfTheirStateOnly) {
    LuaVar table = eval("{}");
    LuaVar thread = eval("coroutine.create(function() end)");
    // The comma expression pushes the thread and reads it at index -1; the next line pops it.
    lua_State* co = lua_tothread(raw(), (thread.push(), -1));
    lua_pop(raw(), 1);
    ASSERT_NE(co, nullptr);
    // The same table arrives on the coroutine's stack, which lua_rawequal confirms after lua_xmove
    // brings it back next to a direct push.
    lua::pushVar(co, table);  // the registry is shared with the coroutine
    table.push();
    lua_xmove(co, raw(), 1);
    EXPECT_TRUE(lua_rawequal(raw(), -1, -2));
    lua_settop(raw(), 0);

    LuaState other;
    lua::pushVar(LuaState::getRawState(&other), table);  // another interpreter: nil
    EXPECT_TRUE(lua_isnil(LuaState::getRawState(&other), -1));
    lua_settop(LuaState::getRawState(&other), 0);
}

// Gives the field readers member functions to call, one for each value type.
struct Target {
    float f = 0;
    bool b = false;
    int i = 0;
    void setF(float v) { f = v; }
    void setB(bool v) { b = v; }
    void setI(int32_t v) { i = v; }
};

// Each reader calls the setter only for a value of its type and returns whether it did: a string
// is not a float, and a number is not a bool. The name may list alternatives, as with width|w.
// readIntField truncates -2.7 to -2, and a missing field leaves the target unchanged.
TEST_F(LuaVarTest, DescriptionReadersApplyOnlyTheRightType) {
    LuaVar desc = eval("{ w = 1.5, visible = true, count = -2.7, name = 'x' }");
    Target t;
    EXPECT_TRUE(desc.readFloatField("width|w", &t, &Target::setF));
    EXPECT_EQ(t.f, 1.5f);
    EXPECT_FALSE(desc.readFloatField("name", &t, &Target::setF));
    EXPECT_TRUE(desc.readBoolField("visible", &t, &Target::setB));
    EXPECT_TRUE(t.b);
    EXPECT_FALSE(desc.readBoolField("w", &t, &Target::setB));
    EXPECT_TRUE(readIntField(desc, "count", &t, &Target::setI));
    EXPECT_EQ(t.i, -2);
    EXPECT_FALSE(readIntField(desc, "missing", &t, &Target::setI));
    EXPECT_EQ(t.i, -2);
}

}  // namespace
}  // namespace QV
