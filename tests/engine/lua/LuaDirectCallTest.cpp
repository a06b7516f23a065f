// The direct path of bound functions whose parameters are numbers and truth values (after the
// method's object): every call gives what the general path gives (results, error messages,
// what the function received, whether it ran), and the ordinary calls never reach the general
// path.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <boost/function.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

enum class Shade { light, dark, darker };

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Records in `seen` what each method received.
class Mover : public LuaObject {
public:
    explicit Mover(std::string* seen) : seen(seen) { createLuaTable(); }
    void setX(float v) {
        *seen = "setX " + number(v);
        x = v;
    }
    float getX() const {
        *seen = "getX";
        return x;
    }
    int add(int n) {
        *seen = "add " + std::to_string(n);
        return n / 2;
    }
    bool flip(bool b) {
        *seen = b ? "flip true" : "flip false";
        return !b;
    }
    Shade shade(Shade s) {
        *seen = "shade " + std::to_string(static_cast<int>(s));
        return s;
    }
    double three(int a, float b, bool c) {
        *seen = "three " + std::to_string(a) + " " + number(b) + (c ? " true" : " false");
        return a + b;
    }
    int fail(int n) { throw std::runtime_error("refused " + std::to_string(n)); }
    utf8string label(unsigned n) const {
        *seen = "label";
        return "#" + std::to_string(n);
    }
    Mover* self() { return this; }

private:
    std::string* seen;
    float x = 0;
};

class OtherObject : public LuaObject {
public:
    OtherObject() { createLuaTable(); }
};

std::string* gSeen = nullptr;
float half(Mover*, float v) {
    *gSeen = "half " + number(v);
    return v / 2;
}
int twice(int n) {
    *gSeen = "twice " + std::to_string(n);
    return 2 * n;
}
int seven() {
    *gSeen = "seven";
    return 7;
}

// The general path alone, as every binding took it before the direct path existed.
template <typename R, typename T, typename... A>
void pushGeneral(LuaState* s, R (T::*m)(A...)) {
    LuaWrapperImpl<R, T*, A...>::push(s, boost::function<R(T*, A...)>(m));
}
template <typename R, typename T, typename... A>
void pushGeneral(LuaState* s, R (T::*m)(A...) const) {
    LuaWrapperImpl<R, const T*, A...>::push(s, boost::function<R(const T*, A...)>(m));
}
template <typename R, typename... A>
void pushGeneral(LuaState* s, R (*f)(A...)) {
    LuaWrapperImpl<R, A...>::push(s, boost::function<R(A...)>(f));
}

template <typename R, typename T, typename... A>
void pushDirect(LuaState* s, R (T::*m)(A...)) {
    static_assert(kLuaDirectParameters<T*, A...>);
    pushLuaMethod(s, m);
}
template <typename R, typename T, typename... A>
void pushDirect(LuaState* s, R (T::*m)(A...) const) {
    static_assert(kLuaDirectParameters<const T*, A...>);
    pushLuaMethod(s, m);
}
template <typename R, typename... A>
void pushDirect(LuaState* s, R (*f)(A...)) {
    static_assert(kLuaDirectParameters<A...>);
    pushLuaFunction(s, f);
}

// What does not qualify keeps the general wrapper.
static_assert(!kLuaDirectParameters<Mover*, const utf8string&>);
static_assert(!kLuaDirectParameters<Mover*, const LuaVar&>);
static_assert(!kLuaDirectParameters<LuaVar, Mover*>);
static_assert(!kLuaDirectParameters<Mover*, Mover*>);
static_assert(kLuaDirectParameters<const Mover*, const int&, Shade, bool, double>);

int gCalls = 0;
void countCall(lua_State*, lua_Debug*) { ++gCalls; }

// The same functions twice: D.name through the push operations (the direct path where the
// signature allows it), G.name through the general wrapper only.
class LuaDirectCallTest : public testsupport::ApplicationLuaFixture {
protected:
    LuaDirectCallTest() {
        gSeen = &seen;
        expose("obj", mover.getLuaTable());
        expose("other", other.getLuaTable());
        auto doomed = std::make_unique<Mover>(&seen);
        expose("dead", doomed->getLuaTable());
        run("stale = { __cpp = rawget(dead, '__cpp') }");
        doomed.reset();
        bindBoth("setX", &Mover::setX);
        bindBoth("getX", &Mover::getX);
        bindBoth("add", &Mover::add);
        bindBoth("flip", &Mover::flip);
        bindBoth("shade", &Mover::shade);
        bindBoth("three", &Mover::three);
        bindBoth("fail", &Mover::fail);
        bindBoth("label", &Mover::label);
        bindBoth("self", &Mover::self);
        bindBoth("half", &half);
        bindBoth("twice", &twice);
        bindBoth("seven", &seven);
        // show(...): how many values and each one's type and text; the object shows as obj.
        run("function show(...)\n"
            "  local parts = {}\n"
            "  for i = 1, select('#', ...) do\n"
            "    local v = select(i, ...)\n"
            "    parts[i] = type(v) .. ':' .. (rawequal(v, obj) and 'obj' or tostring(v))\n"
            "  end\n"
            "  return select('#', ...) .. ' ' .. table.concat(parts, ',')\n"
            "end");
    }
    ~LuaDirectCallTest() override { gSeen = nullptr; }

    template <typename F>
    void bindBoth(const char* name, F f) {
        LuaTableRef direct = state.globalRef("D")[name];
        pushDirect(&state, f);
        direct.assignFromStack();
        LuaTableRef general = state.globalRef("G")[name];
        pushGeneral(&state, f);
        general.assignFromStack();
    }

    // Runs `expression` with "$" standing for D or G; what it shows and what the function
    // received, and how many functions ran meanwhile.
    struct Outcome {
        std::string shown;
        int calls;
    };
    Outcome evaluate(std::string expression, const char* table) {
        for (std::size_t at; (at = expression.find('$')) != std::string::npos;) expression.replace(at, 1, table);
        seen = "(not run)";
        gCalls = 0;
        lua_sethook(raw(), &countCall, LUA_MASKCALL, 0);
        const std::string shown = runText("return show(" + expression + ")");
        lua_sethook(raw(), nullptr, 0, 0);
        return {shown + " | " + seen, gCalls};
    }

    std::string seen;
    Mover mover{&seen};
    OtherObject other;
};

TEST_F(LuaDirectCallTest, EveryCallGivesWhatTheGeneralPathGives) {
    // direct: the call is an ordinary one, which the direct path takes on its own; the general
    // path makes a protected call (a function run) for every argument handle, so it runs more
    // functions. Every other call ends in the general path, with the same count as G.
    struct Case {
        const char* expression;
        bool direct;
    };
    const Case cases[] = {
        // Numbers, numbers as texts, and what converts to 0, infinity or NaN.
        {"pcall($.setX, obj, 5)", true},
        {"pcall($.setX, obj, 2.5)", true},
        {"pcall($.setX, obj, '7')", true},
        {"pcall($.setX, obj, ' 0x10 ')", true},
        {"pcall($.setX, obj, '1e2x')", true},
        {"pcall($.setX, obj, 'x')", true},
        {"pcall($.setX, obj, nil)", true},
        {"pcall($.setX, obj, true)", true},
        {"pcall($.setX, obj, {})", true},
        {"pcall($.setX, obj, 1e300)", true},
        {"pcall($.setX, obj, -1e300)", true},
        {"pcall($.setX, obj, 0/0)", true},
        {"pcall($.add, obj, 2.9)", true},
        {"pcall($.add, obj, -2.9)", true},
        {"pcall($.add, obj, '7')", true},
        {"pcall($.add, obj, 1e300)", true},
        {"pcall($.add, obj, 0/0)", true},
        {"pcall($.shade, obj, 2)", true},
        {"pcall($.shade, obj, 2.7)", true},
        {"pcall($.label, obj, -5)", true},
        {"pcall($.label, obj, 3000000000)", true},
        // Lua truth: only nil and false are false.
        {"pcall($.flip, obj, 0)", true},
        {"pcall($.flip, obj, '')", true},
        {"pcall($.flip, obj, nil)", true},
        {"pcall($.flip, obj, false)", true},
        // Results of every kind, and an exception's message.
        {"pcall($.getX, obj)", true},
        {"pcall($.self, obj)", true},
        {"pcall($.three, obj, 1, 2.5, true)", true},
        {"pcall($.fail, obj, 3)", true},
        {"pcall($.half, obj, 3)", true},
        {"pcall($.twice, 4)", true},
        {"pcall($.twice, '4')", true},
        // A forged table that holds a live address is that object, on both paths.
        {"pcall($.setX, { __cpp = rawget(obj, '__cpp') }, 6)", true},
        {"pcall(coroutine.wrap(function(...) return $.setX(...) end), obj, 3)", true},
        {"pcall(coroutine.wrap(function(...) return $.getX(...) end), obj)", true},
        // Too few or too many arguments: the argument rule of each count.
        {"pcall($.setX, obj)", false},
        {"pcall($.setX, obj, 1, 2)", false},
        {"pcall($.setX, obj, 1, 2, 3)", false},
        {"pcall($.getX, obj, 1)", false},
        {"pcall($.flip, obj)", false},
        {"pcall($.three, obj, 1, 2.5)", false},
        {"pcall($.three, obj, 1, 2.5, true, 9)", false},
        {"pcall($.twice)", false},
        {"pcall($.twice, 1, 2)", false},
        {"pcall($.half, 3)", false},
        {"pcall($.seven)", false},  // no argument, no handle: the same count either way
        {"pcall($.seven, 1)", false},
        // A dot call, no object, a dead, stale or foreign one, an object of another class.
        {"pcall($.setX, 5)", false},
        {"pcall($.setX)", false},
        {"pcall($.setX, nil, 5)", false},
        {"pcall($.setX, dead, 5)", false},
        {"pcall($.setX, stale, 5)", false},
        {"pcall($.getX, stale)", false},
        {"pcall($.setX, other, 5)", false},
        {"pcall($.getX, other)", false},
        {"pcall($.setX, null, 5)", false},
        {"pcall($.setX, io.stdout, 5)", false},
        {"pcall($.setX, { __cpp = 5 }, 5)", false},
        // The object's address given bare, or found only through a metatable.
        {"pcall($.setX, rawget(obj, '__cpp'), 8)", false},
        {"pcall($.setX, setmetatable({}, { __index = obj }), 9)", false},
        {"pcall($.setX, setmetatable({}, { __index = function() error('no field') end }), 9)", false},
    };
    platform::sys::ScopedLogCapture log;  // the failing "__index" is logged, once per path
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const Outcome direct = evaluate(c.expression, "D");
        const Outcome general = evaluate(c.expression, "G");
        EXPECT_EQ(direct.shown, general.shown);
        if (c.direct) {
            EXPECT_LT(direct.calls, general.calls) << "the ordinary call did not take the direct path";
        } else {
            EXPECT_EQ(direct.calls, general.calls);
        }
    }
}

// A few outcomes spelled out, so that a fault shared by both paths shows too.
TEST_F(LuaDirectCallTest, OrdinaryCallsConvertByTheBridgeRules) {
    struct Case {
        const char* expression;
        const char* outcome;
    };
    const Case cases[] = {
        {"$.setX(obj, '7')", "0  | setX 7"},
        {"$.setX(obj, 'x')", "0  | setX 0"},
        {"$.setX(obj, 1e300)", "0  | setX inf"},
        {"obj.setX(5)", "0  | (not run)"},
        {"$.add(obj, -2.9)", "1 number:-1 | add -2"},
        {"$.add(obj, 0/0)", "1 number:0 | add 0"},
        {"$.flip(obj, 0)", "1 boolean:false | flip true"},
        {"$.label(obj, -5)", "1 string:#0 | label"},
        {"$.self(obj)", "1 table:obj | (not run)"},
        {"pcall($.fail, obj, 3)", "2 boolean:false,string:refused 3 | (not run)"},
        {"$.setX(dead, 5)", "0  | (not run)"},
        {"$.getX(other)", "0  | (not run)"},
    };
    run("obj.setX = D.setX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(evaluate(c.expression, "D").shown, c.outcome);
    }
}

}  // namespace
}  // namespace QV
