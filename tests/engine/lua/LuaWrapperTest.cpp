#include "engine/lua/LuaWrapper.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// What a bound function received, as one short text: {1,"a"} for arrays.
std::string describe(const LuaVar& v) {
    if (v.isNil()) return "nil";
    if (v.isTable()) {
        std::string s = "{";
        for (int i = 1; i <= v.length(); ++i) s += (i > 1 ? "," : "") + describe(v.getIndex(i));
        return s + "}";
    }
    if (v.isString()) return "\"" + v.toString().str() + "\"";
    if (v.isBoolean()) return v.toBool() ? "true" : "false";
    if (v.isNumber()) return v.toString().str();
    return v.typeName().str();
}

// Asked right after the object behind a copied "__cpp" died, before any bound call meets it.
// Turning the address into its LuaObject part reads nothing of the object, so a bridge that
// trusted dead addresses fails here by name instead of crashing in the calls that follow.
void expectStaleAddressRefused(const LuaVar& holder) {
    LuaObject* part = nullptr;
    EXPECT_FALSE(holder.toObject(part)) << "a stale \"__cpp\" address was turned into an object";
}

// A scriptable class whose methods record what they were given.
class Probe : public LuaObject {
public:
    explicit Probe(std::string* seen = nullptr) : seen(seen) { createLuaTable(); }
    void takeValue(const LuaVar& v) { record(describe(v)); }
    void takeText(const utf8string& text) { record("\"" + text.str() + "\""); }
    int twice(int n) {
        record("twice");
        return 2 * n;
    }
    int runs = 0;

private:
    void record(const std::string& what) {
        ++runs;
        if (seen) *seen = what;
    }
    std::string* seen;
};

class OtherProbe : public LuaObject {
public:
    OtherProbe() { createLuaTable(); }
};

// A state that is the application's, with the object "obj" (a Probe) and helpers in Lua.
class LuaWrapperTest : public testsupport::ApplicationLuaFixture {
protected:
    LuaWrapperTest() {
        setGlobal("obj", probe.getLuaTable());
        setGlobal("other", other.getLuaTable());
        bindMethod(probe, "takeValue", &Probe::takeValue);
        bindMethod(probe, "takeText", &Probe::takeText);
        bindMethod(probe, "twice", &Probe::twice);
        // d(...) shows how many values a call gave and the first: "1:number:10".
        run("function d(...) local v = ...; return select('#', ...) .. ':' .. type(v) .. ':' .. tostring(v) end");
    }

    void setGlobal(const char* name, const LuaVar& value) { state.globalRef(name) = value; }

    template <typename Push>
    void bindGlobal(const char* name, Push push) {
        LuaTableRef field = state.globalRef(name);
        push();
        field.assignFromStack();
    }

    template <typename Method>
    void bindMethod(const LuaObject& object, const char* name, Method method) {
        LuaVar table = object.getLuaTable();
        LuaTableRef field = table[name];
        pushLuaMethod(&state, method);
        field.assignFromStack();
    }

    std::string seen;
    Probe probe{&seen};
    OtherProbe other;
};

TEST_F(LuaWrapperTest, ArgumentsAreTakenByTheRuleOfTheParameterCount) {
    bindGlobal("f1", [&] { LuaWrapper1<LuaVar>::push(&state, [&](LuaVar a) { seen = describe(a); }); });
    bindGlobal("f2", [&] {
        LuaWrapper2<LuaVar, LuaVar>::push(&state, [&](LuaVar a, LuaVar b) { seen = describe(a) + " " + describe(b); });
    });
    bindGlobal("f3", [&] {
        LuaWrapper3<LuaVar, LuaVar, LuaVar>::push(
            &state, [&](LuaVar a, LuaVar b, LuaVar c) { seen = describe(a) + " " + describe(b) + " " + describe(c); });
    });
    bindGlobal("f5", [&] {
        LuaWrapper5<int, int, int, int, int>::push(&state, [&](int a, int b, int c, int d, int e) {
            seen = std::to_string(a + 10 * b + 100 * c + 1000 * d + 10000 * e);
        });
    });
    struct Case {
        const char* code;
        const char* received;
    };
    const Case cases[] = {
        {"f1()", "nil"},
        {"f1(1, 2)", "1"},
        // Rule 2: a table first and more than two values packs the rest into an array.
        {"obj:takeValue(1, 2, 3)", "{1,2,3}"},
        {"obj:takeValue({1})", "{1}"},
        {"obj:takeValue()", "nil"},
        {"obj:takeValue('a')", "\"a\""},
        {"f2({}, 2, 3)", "{} {2,3}"},
        {"f2(1, 2, 3)", "1 2"},
        {"f2(1)", "1 nil"},
        // The packed table {"a", "b"} is no text: the method receives the empty text.
        {"obj:takeText('a')", "\"a\""},
        {"obj:takeText('a', 'b')", "\"\""},
        // Rule N: fewer arguments than parameters and none is taken.
        {"f3(1, 2)", "nil nil nil"},
        {"f3(1, 2, 3)", "1 2 3"},
        {"f3(1, 2, 3, 4)", "1 2 3"},
        {"f5(1, 2, 3, 4, 5, 6)", "54321"},
        {"f5(1, 2, 3, 4)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        seen = "(not called)";
        const int before = stackHeight();
        run(c.code);
        EXPECT_EQ(seen, c.received);
        EXPECT_EQ(stackHeight(), before);
    }
}

enum class Shade { light, dark, darker };

TEST_F(LuaWrapperTest, ParametersConvertByTheirType) {
    // Each function hands back, as text, the value its parameter received.
    bindGlobal("asBool",
               [&] { LuaWrapperRet1<utf8string, bool>::push(&state, [](bool b) { return b ? "true" : "false"; }); });
    bindGlobal("asInt",
               [&] { LuaWrapperRet1<utf8string, const int&>::push(&state, [](int i) { return std::to_string(i); }); });
    bindGlobal("asUnsigned", [&] {
        LuaWrapperRet1<utf8string, unsigned>::push(&state, [](unsigned u) { return std::to_string(u); });
    });
    bindGlobal("asFloat", [&] {
        LuaWrapperRet1<utf8string, float>::push(&state, [](float f) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
            return utf8string(text);
        });
    });
    bindGlobal("asText", [&] {
        LuaWrapperRet1<utf8string, const utf8string&>::push(&state, [](const utf8string& t) { return "[" + t + "]"; });
    });
    bindGlobal("asPoint", [&] {
        LuaWrapperRet1<utf8string, const Point_t<float>&>::push(&state, [](const Point_t<float>& p) {
            return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
        });
    });
    bindGlobal("asShade", [&] {
        LuaWrapperRet1<utf8string, Shade>::push(&state,
                                                [](Shade s) { return s == Shade::darker ? "darker" : "other"; });
    });
    // The object is the second parameter here, so a null one still reaches the function.
    bindGlobal("asObject", [&] {
        LuaWrapperRet2<utf8string, LuaVar, Probe*>::push(&state, [&](LuaVar, Probe* p) {
            return utf8string(p == &probe ? "probe" : p ? "another" : "null");
        });
    });
    auto doomed = std::make_unique<Probe>();
    setGlobal("dead", doomed->getLuaTable());
    run("stale = { __cpp = dead.__cpp }");
    doomed.reset();
    expectStaleAddressRefused(state.getGlobals().getField("stale"));

    struct Case {
        const char* code;
        std::string received;
    };
    const Case cases[] = {
        {"asBool(0)", "true"},
        {"asBool('')", "true"},
        {"asBool(nil)", "false"},
        {"asBool(false)", "false"},
        {"asBool()", "false"},
        {"asInt(2.9)", "2"},
        {"asInt(-2.9)", "-2"},
        {"asInt('7')", "7"},
        {"asInt('x')", "0"},
        {"asInt({})", "0"},
        // Out of range and NaN saturate instead of invoking undefined behaviour.
        {"asInt(1e300)", "2147483647"},
        {"asInt(-1e300)", "-2147483648"},
        {"asInt(0/0)", "0"},
        {"asUnsigned(3000000000)", "3000000000"},
        {"asUnsigned(-5)", "0"},
        {"asFloat(0.5)", "0.5"},
        {"asFloat('2.25')", "2.25"},
        {"asFloat(1e300)", "inf"},
        {"asText(12)", "[12]"},
        {"asText(0.1)", "[0.1]"},
        {"asText(true)", "[]"},
        {"asText('a\\0b')", std::string("[a\0b]", 5)},
        {"asPoint({3, 4})", "3,4"},
        {"asPoint({x = 7})", "7,0"},
        {"asPoint({3, 4, x = 7})", "7,4"},
        {"asPoint(5)", "0,0"},
        {"asShade(2)", "darker"},
        {"asObject(0, obj)", "probe"},
        {"asObject(0, other)", "null"},
        {"asObject(0, nil)", "null"},
        {"asObject(0, null)", "null"},
        {"asObject(0, { __cpp = 5 })", "null"},
        {"asObject(0, dead)", "null"},
        {"asObject(0, stale)", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(runText(std::string("return ") + c.code), c.received);
    }
}

TEST_F(LuaWrapperTest, ResultsArePushedByTheirType) {
    LuaState foreign;
    LuaVar foreignTable = foreign.newTable();
    bindGlobal("big", [&] { LuaWrapperRet<unsigned>::push(&state, [] { return 3000000000u; }); });
    bindGlobal("half", [&] { LuaWrapperRet<float>::push(&state, [] { return 0.5f; }); });
    bindGlobal("shade", [&] { LuaWrapperRet<Shade>::push(&state, [] { return Shade::darker; }); });
    bindGlobal("no", [&] { LuaWrapperRet<bool>::push(&state, [] { return false; }); });
    bindGlobal("zeroText", [&] { LuaWrapperRet<utf8string>::push(&state, [] { return utf8string("a\0b", 3); }); });
    bindGlobal("nullProbe", [&] { LuaWrapperRet<Probe*>::push(&state, [] { return static_cast<Probe*>(nullptr); }); });
    bindGlobal("probePtr", [&] { LuaWrapperRet<const Probe*>::push(&state, [&] { return &probe; }); });
    bindGlobal("probeRef", [&] { LuaWrapperRet<Probe&>::push(&state, [&]() -> Probe& { return probe; }); });
    bindGlobal("interfacePtr",
               [&] { LuaWrapperRet<Interface*>::push(&state, [&] { return static_cast<Interface*>(&probe); }); });
    bindGlobal("emptyVar", [&] { LuaWrapperRet<LuaVar>::push(&state, [] { return LuaVar(); }); });
    bindGlobal("sameVar", [&] {
        LuaWrapperRet1<const LuaVar&, LuaVar&>::push(&state, [](LuaVar& v) -> const LuaVar& { return v; });
    });
    bindGlobal("foreignVar", [&] { LuaWrapperRet<LuaVar>::push(&state, [&] { return foreignTable; }); });
    bindGlobal("field", [&] {
        LuaWrapperRet1<LuaTableRef, LuaVar>::push(
            &state, [](LuaVar t) { return LuaTableRef(t, LuaVar::fromString(t.getState(), "k")); });
    });
    bindGlobal("point", [&] { LuaWrapperRet<Point_t<float>>::push(&state, [] { return Point_t<float>{3, 4}; }); });

    struct Case {
        const char* code;
        const char* shown;  // d(...): count, type and value of the results
    };
    const Case cases[] = {
        {"d(big())", "1:number:3000000000"},
        {"d(half())", "1:number:0.5"},
        {"d(shade())", "1:number:2"},
        {"d(no())", "1:boolean:false"},
        {"d(#zeroText())", "1:number:3"},
        {"d(nullProbe())", "1:nil:nil"},
        {"d(rawequal(probePtr(), obj))", "1:boolean:true"},
        {"d(rawequal(probeRef(), obj))", "1:boolean:true"},
        {"d(rawequal(interfacePtr(), obj))", "1:boolean:true"},
        {"d(emptyVar())", "1:nil:nil"},
        {"d(sameVar('x'))", "1:string:x"},
        {"d(foreignVar())", "1:nil:nil"},
        {"d(field({ k = 'v' }))", "1:string:v"},
        {"d(point().x + 10 * point().y)", "1:number:43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(runText(std::string("return ") + c.code), c.shown);
    }
}

TEST_F(LuaWrapperTest, MethodWhoseObjectConvertsToNullDoesNotRun) {
    auto doomed = std::make_unique<Probe>();
    setGlobal("dead", doomed->getLuaTable());
    run("stale = { __cpp = dead.__cpp }");
    doomed.reset();
    expectStaleAddressRefused(state.getGlobals().getField("stale"));
    struct Case {
        const char* code;
        int runs;
        const char* shown;
    };
    const Case cases[] = {
        {"d(obj:twice(5))", 1, "1:number:10"},
        {"d(obj.twice(5))", 0, "0:nil:nil"},  // a dot call: the object slot holds 5
        {"d(obj.twice({}, 5))", 0, "0:nil:nil"},
        {"d(obj.twice(other, 5))", 0, "0:nil:nil"},
        {"d(obj.twice(null, 5))", 0, "0:nil:nil"},
        {"d(obj.twice(dead, 5))", 0, "0:nil:nil"},
        {"d(obj.twice(stale, 5))", 0, "0:nil:nil"},
        {"d(obj.twice(io.stdout, 5))", 0, "0:nil:nil"},
    };
    // Each call that did nothing says so in one log line (the probe's class has no name to give).
    const std::string said = "a bound method was called without a live object of its class";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        probe.runs = 0;
        platform::sys::ScopedLogCapture log;
        EXPECT_EQ(runText(std::string("return ") + c.code), c.shown);
        EXPECT_EQ(probe.runs, c.runs);
        const std::string text = log.text();
        size_t lines = 0;
        for (size_t at = text.find(said); at != std::string::npos; at = text.find(said, at + 1)) ++lines;
        EXPECT_EQ(lines, c.runs == 0 ? 1u : 0u) << text;
    }
}

// Counts the live copies of a function object, so the wrapper's copy can be watched.
struct CountedFunction {
    static int live;
    CountedFunction() { ++live; }
    CountedFunction(const CountedFunction&) { ++live; }
    ~CountedFunction() { --live; }
    int operator()() const { return 7; }
};
int CountedFunction::live = 0;

TEST_F(LuaWrapperTest, CollectingTheClosureDestroysItsWrapperOnce) {
    CountedFunction::live = 0;
    bindGlobal("g", [&] { LuaWrapperRet<int>::push(&state, CountedFunction()); });
    EXPECT_EQ(CountedFunction::live, 1);
    EXPECT_EQ(runText("return d(g())"), "1:number:7");

    run("g = nil");
    state.collectGarbage();
    EXPECT_EQ(CountedFunction::live, 0);
    state.collectGarbage();
    EXPECT_EQ(CountedFunction::live, 0);

    // Closing the state destroys the wrappers still referenced.
    {
        LuaState closing;
        LuaTableRef field = closing.globalRef("kept");
        LuaWrapperRet<int>::push(&closing, CountedFunction());
        field.assignFromStack();
        EXPECT_EQ(CountedFunction::live, 1);
    }
    EXPECT_EQ(CountedFunction::live, 0);
}

// A userdata as large as a wrapper's, full of bytes that would be a wild pointer if read as one.
void pushForeignUserdata(lua_State* L) {
    void* block = lua_newuserdata(L, 64);
    std::memset(block, 0xAB, 64);
}

// Lua's debug library cannot reach the upvalues of C functions, but native code can: the call
// and "__gc" functions check the userdata they are handed.
TEST_F(LuaWrapperTest, WrapperUserdataIsDestroyedOnceAndForeignOnesAreRefused) {
    CountedFunction::live = 0;
    bindGlobal("g", [&] { LuaWrapperRet<int>::push(&state, CountedFunction()); });
    bindGlobal("h", [&] { LuaWrapperRet<int>::push(&state, CountedFunction()); });
    lua_State* L = LuaState::getRawState(&state);
    const int top = lua_gettop(L);

    // "__gc" run by hand twice on g's wrapper, then on a number and a foreign userdata.
    lua_getglobal(L, "g");
    ASSERT_NE(lua_getupvalue(L, -1, 1), nullptr);
    const int wrapper = lua_gettop(L);
    ASSERT_NE(lua_getmetatable(L, wrapper), 0);
    lua_getfield(L, -1, "__gc");
    const int gc = lua_gettop(L);
    for (int i = 0; i < 4; ++i) {
        lua_pushvalue(L, gc);
        if (i < 2) {
            lua_pushvalue(L, wrapper);
        } else if (i == 2) {
            lua_pushnumber(L, 5);
        } else {
            pushForeignUserdata(L);
        }
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0);
    }
    lua_settop(L, top);
    EXPECT_EQ(CountedFunction::live, 1);
    EXPECT_EQ(runText("return d(g())"), "0:nil:nil");

    // h's upvalue swapped for a userdata that is not a wrapper.
    lua_getglobal(L, "h");
    pushForeignUserdata(L);
    ASSERT_NE(lua_setupvalue(L, -2, 1), nullptr);
    lua_settop(L, top);
    EXPECT_EQ(runText("return d(h())"), "0:nil:nil");

    run("g = nil; h = nil");
    state.collectGarbage();
    EXPECT_EQ(CountedFunction::live, 0);
}

TEST_F(LuaWrapperTest, PushLeavesOneValueNilForAnEmptyFunction) {
    struct Case {
        const char* name;
        void (*push)(LuaState*);
        const char* type;
    };
    const Case cases[] = {
        {"empty function object", [](LuaState* s) { LuaWrapper1<int>::push(s, LuaWrapper1<int>::Function()); }, "nil"},
        {"null function pointer", [](LuaState* s) { pushLuaFunction(s, static_cast<void (*)()>(nullptr)); }, "nil"},
        {"plain function",
         [](LuaState* s) {
             pushLuaFunction(
                 s, +[] {});
         },
         "function"},
        {"method", [](LuaState* s) { pushLuaMethod(s, &Probe::twice); }, "function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = stackHeight();
        c.push(&state);
        ASSERT_EQ(stackHeight(), before + 1);
        LuaVar pushed(&state);
        pushed.popFromStack();
        EXPECT_EQ(pushed.typeName(), c.type);
    }
    // Without an interpreter there is no stack and nothing happens.
    LuaWrapper::push(
        nullptr, +[] {});
}

TEST_F(LuaWrapperTest, ExceptionsBecomeLuaErrorsAfterTheBodyUnwound) {
    int cleanedUp = 0;
    struct Cleanup {
        int* count;
        ~Cleanup() { ++*count; }
    };
    bindGlobal("risky", [&] {
        LuaWrapperRet2<utf8string, const utf8string&, const utf8string&>::push(
            &state, [&](const utf8string& kind, const utf8string& payload) {
                Cleanup cleanup{&cleanedUp};
                utf8string local = payload + payload;  // on the heap: a skipped destructor leaks
                if (kind == "lua") throw LuaError("boom: " + local.substr(0, 3));
                if (kind == "std") throw std::runtime_error("plain");
                if (kind == "int") throw 42;
                return utf8string("fine");
            });
    });
    const std::string payload(200, 'p');
    struct Case {
        const char* kind;
        const char* shown;  // pcall's two results
    };
    const Case cases[] = {
        {"lua", "false|boom: ppp"},
        {"std", "false|plain"},
        {"int", "false|unknown native exception in a bound function"},
        {"none", "true|fine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        cleanedUp = 0;
        const int before = stackHeight();
        EXPECT_EQ(runText(std::string("local ok, r = pcall(risky, '") + c.kind +
                          "', string.rep('p', 200));"
                          "return tostring(ok) .. '|' .. r"),
                  c.shown);
        EXPECT_EQ(cleanedUp, 1);
        EXPECT_EQ(stackHeight(), before);
    }

    // Called from native code, the engine's protected call catches it and yields nil.
    platform::sys::ScopedLogCapture log;  // the error handler reports to the log
    testing::internal::CaptureStdout();   // and prints its traceback
    const int before = stackHeight();
    LuaVar result = state.getGlobals().getField("risky").call("lua", payload.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.isNil());
    EXPECT_EQ(stackHeight(), before);
}

TEST_F(LuaWrapperTest, IndexingANumberInsideABoundFunctionGivesNil) {
    bindGlobal("fieldX", [&] {
        LuaWrapperRet1<LuaVar, const LuaVar&>::push(&state, [](const LuaVar& v) { return v.getField("x"); });
    });
    bindGlobal("fieldY", [&] {
        LuaWrapperRet1<LuaVar, const LuaVar&>::push(&state, [](const LuaVar& v) { return LuaVar(v["y"]); });
    });
    platform::sys::ScopedLogCapture log;  // the failed lookups are logged
    EXPECT_EQ(runText("return d(fieldX(5))"), "1:nil:nil");
    EXPECT_EQ(runText("return d(fieldY(true))"), "1:nil:nil");
    EXPECT_EQ(runText("local a, b = fieldX({ x = 3 }), fieldY({ y = 4 }); return d(a + b)"), "1:number:7");
}

TEST_F(LuaWrapperTest, CallsFromACoroutineTakeAndReturnValuesOnIt) {
    EXPECT_EQ(runText("return d(coroutine.wrap(function(a) return obj:twice(a) end)(4))"), "1:number:8");
    run("coroutine.wrap(function() obj:takeValue(1, 2, 3) end)()");
    EXPECT_EQ(seen, "{1,2,3}");
}

TEST_F(LuaWrapperTest, ReentrantCallsKeepTheirOwnResults) {
    // nest(n) calls back into Lua, which calls nest(n - 1) again: each level's result must
    // survive the inner calls of the same wrapper.
    bindGlobal("nest", [&] {
        LuaWrapperRet1<utf8string, int>::push(&state, [&](int n) {
            if (n <= 0) return utf8string("()");
            LuaVar inner = state.getGlobals().getField("viaLua").call(n - 1);
            return "(" + inner.toString() + ")";
        });
    });
    run("function viaLua(n) return nest(n) end");
    EXPECT_EQ(runText("return nest(3)"), "(((())))");
}

}  // namespace
}  // namespace QV
