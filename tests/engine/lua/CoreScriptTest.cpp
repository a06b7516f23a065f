// The engine script data/engine/core.lua: saving data, copying tables, the class machinery and
// JSON, each driven through the interpreter the engine runs it in.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"

namespace {

using QV::LuaState;
using QV::LuaVar;
using QV::utf8string;

using testsupport::readFile;
using testsupport::writeFile;

// Gives each test a fresh interpreter with core.lua loaded, a temporary folder, and a global
// deepEqual. deepEqual treats two NaNs as equal. Its seen map pairs each table of a with the one
// reached in b, so cycles terminate and must match in shape.
class CoreScript : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.isOpen());
        testsupport::loadCoreScript(state);
        // If the script failed to load, this global is missing, and the tests stop here rather
        // than fail one by one.
        ASSERT_TRUE(state.globalRef("serializeTable").isCallable()) << "core.lua did not load";
        ASSERT_TRUE(temp.made());
        dir = temp.path();
        // Helpers for the checks below: a deep comparison that takes NaN as equal to NaN.
        run(R"(
            function deepEqual(a, b, seen)
                if a ~= a and b ~= b then return true end
                if type(a) ~= "table" or type(b) ~= "table" then return a == b end
                seen = seen or {}
                if seen[a] then return seen[a] == b end
                seen[a] = b
                for k, v in pairs(a) do if not deepEqual(v, b[k], seen) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
            return "ok")");
    }

    // Runs a chunk; its result as text, or what went wrong.
    std::string run(const std::string& code) {
        LuaVar result = state.runString(utf8string(code), false);
        // Any result that is not a string is shown by its type name, so a comparison with "ok"
        // fails with readable output instead of an empty string.
        return result.isString() ? result.toString().str() : "<no text: " + result.typeName().str() + ">";
    }

    // Runs a check body that returns nothing when all is well or raises what went wrong.
    std::string check(const std::string& body) {
        // The body runs inside pcall and yields 'ok' or the error text. The newline before "end"
        // keeps a trailing line comment in the body from swallowing it.
        return run("local ok, err = pcall(function()\n" + body +
                   "\nend)\nif ok then return 'ok' end\nreturn tostring(err)");
    }

    LuaState state;
    // SetUp asserts that the folder was made before any test writes to it.
    testsupport::TempDir temp{"qv-core-script"};
    std::string dir;
};

// The same helper in Lua for the check bodies.
const char* const kExpect = R"(
    local function expect(cond, what) if not cond then error(what, 2) end end
)";

// Strings with quotes, control bytes and long-bracket sequences, infinities, NaN, large and
// fractional numbers, and boolean, fractional and negative keys must all come back equal.
TEST_F(CoreScript, SerializeTableRoundTripsHostileData) {
    ASSERT_EQ(check(R"(
        original = {
            quotes = 'say "hi" \\ back\\slash',
            lines = "one\ntwo\r\nthree\ttab",
            control = "nul\0bel\7del\127esc\27",
            brackets = "]] ]]] [[ ]=] ]",
            utf8 = "caf\195\169 \226\130\172",
            numbers = { 1/0, -1/0, 0/0, 0.1, -0.5, 1e300, 2^53, 123456789012345678, 1/3 },
            flags = { yes = true, no = false },
            nested = { a = { b = { c = { "deep" } } } },
            [7] = "seven", [1.5] = "one and a half", [-2] = "minus two", [true] = "true key",
            ["key with \"quote\" and ]]"] = 1,
        })"),
              "ok");
    LuaVar original = state.getGlobals().getField("original");
    std::string path = dir + "/saved.lua";

    // The returned text must match the file byte for byte, and must contain no "]]": strings are
    // written escaped rather than as long-bracket literals.
    LuaVar text = state.serializeTable(original, "restored", path, false, 3);
    ASSERT_TRUE(text.isString());
    EXPECT_EQ(readFile(path), text.toString().str());
    EXPECT_EQ(text.toString().str().find("]]"), std::string::npos);

    // Runs back as the engine loads it, and as data only: nothing but constructors, in an empty
    // environment.
    state.runFile(utf8string(path), false);
    // Reloading the file in an empty environment proves it only builds tables and calls nothing
    // global. NaN is checked on its own because deepEqual accepts any NaN pair.
    EXPECT_EQ(check(std::string(kExpect) + R"(
        expect(deepEqual(restored, original), "restored differs from original")
        local f = assert(io.open(")" + path + R"(", "rb")); local text = f:read("*a"); f:close()
        local chunk = assert(loadstring(text))
        local env = {}
        setfenv(chunk, env)
        chunk()
        expect(deepEqual(env.restored, original), "does not load in an empty environment")
        local nan = env.restored.numbers[3]
        expect(nan ~= nan, "0/0 did not come back as NaN"))"),
              "ok");
}

TEST_F(CoreScript, SerializeTableWritesOneLineWithoutIndentation) {
    LuaVar value = state.runString(utf8string("return { 1, x = 'a', t = {} }"), false);
    LuaVar text = state.serializeTable(value, "QV.registry", "", false, 0);
    // With 0 the output is one line ending in a newline. Every key is bracketed, keys appear in
    // sorted order ([1], "t", "x"), and a dotted variable name is accepted.
    EXPECT_EQ(text.toString().str(), "QV.registry = {[1] = 1, [\"t\"] = {}, [\"x\"] = \"a\"}\n");
}

// Each refused value or name makes serializeTable return nil without touching the file. The
// nesting case builds 100 tables below the root, one level past the limit. The variable must be a
// Lua name and not a keyword.
TEST_F(CoreScript, SerializeTableRefusesWhatIsNotDataAndLeavesTheFile) {
    struct Case {
        const char* name;
        const char* value;
        const char* variable;
    };
    const Case cases[] = {
        {"a cycle", "local t = { a = {} }; t.a.back = t; return t", "saved"},
        {"a function", "return { f = print }", "saved"},
        {"a full userdata", "return { out = io.stdout }", "saved"},
        {"a light userdata", "return { n = null }", "saved"},
        {"a table key", "return { [{}] = 1 }", "saved"},
        {"nesting past 100 levels",
         "local t = {}; local c = t; for i = 1, 100 do c.a = {}; c = c.a end; return t", "saved"},
        {"a name that is not a Lua name", "return {}", "saved = os.exit() --"},
        {"a keyword as name", "return {}", "end"},
    };
    std::string path = dir + "/keep.lua";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten before every case, so a write by an earlier case cannot hide a
        // later one.
        writeFile(path, "previous contents");
        LuaVar value = state.runString(utf8string(c.value), false);
        EXPECT_TRUE(state.serializeTable(value, c.variable, path, false, 3).isNil());
        EXPECT_EQ(readFile(path), "previous contents");
    }
    // A table reached twice without a cycle is data.
    LuaVar shared = state.runString(utf8string("local s = { 1 }; return { a = s, b = s }"), false);
    EXPECT_TRUE(state.serializeTable(shared, "saved", path, false, 3).isString());
}

TEST_F(CoreScript, SerializeTableReportsAnUnwritableFile) {
    LuaVar value = state.runString(utf8string("return { 1 }"), false);
    // The missing folder makes the write fail, and the native call returns nil.
    EXPECT_TRUE(state.serializeTable(value, "saved", dir + "/missing/folder/file.lua", false, 3).isNil());
    // From Lua, the arguments come in the order name, table, path, indent. A failure returns a
    // table holding an empty string, true and a message.
    EXPECT_EQ(check(std::string(kExpect) + R"(
        local r = serializeTable("saved", { 1 }, ")" + dir + R"(/missing/x.lua", 3)
        expect(r[1] == "" and r[2] == true and type(r[3]) == "string", "failure not reported"))"),
              "ok");
}

// copy_into(dst, src, depth, keepExisting, withMetatables): -1 means no depth limit, and 0 copies
// nothing. Tables with __cpp or a metatable are shared unless withMetatables is set. Without
// keepExisting, nested destination tables are replaced rather than merged. A non-table source
// returns dst unchanged, and a non-table destination raises an error.
TEST_F(CoreScript, CopyIntoFollowsDepthAndOptions) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"unlimited depth copies every level and keeps cycles as cycles", R"(
            local src = { a = 1, t = { u = { v = 2 } } }; src.me = src
            local c = table.copy_into({}, src, -1)
            expect(c.t ~= src.t and c.t.u ~= src.t.u and c.t.u.v == 2, "not deep")
            expect(c.me == c, "cycle not mapped onto the copy"))"},
        {"depth 1 shares nested tables", R"(
            local src = { t = {} }
            expect(table.copy_into({}, src, 1).t == src.t, "nested table copied"))"},
        {"depth 2 copies one nested level", R"(
            local src = { t = { u = {} } }
            local c = table.copy_into({}, src, 2)
            expect(c.t ~= src.t and c.t.u == src.t.u, "wrong level copied"))"},
        {"depth 0 copies nothing", R"(
            expect(next(table.copy_into({}, { a = 1 }, 0)) == nil, "something copied"))"},
        {"keepExisting fills only missing keys and merges nested tables", R"(
            local dst = { a = 9, t = { b = 7 } }
            table.copy_into(dst, { a = 1, c = 3, t = { b = 2, z = 4 } }, -1, true)
            expect(dst.a == 9 and dst.c == 3 and dst.t.b == 7 and dst.t.z == 4, "not merged"))"},
        {"without keepExisting the source wins", R"(
            local dst = { a = 9, t = { b = 7 } }
            table.copy_into(dst, { a = 1, t = { z = 4 } }, -1, false)
            expect(dst.a == 1 and dst.t.b == nil and dst.t.z == 4, "not replaced"))"},
        {"objects and class instances are shared", R"(
            local object = { __cpp = 1 }
            local instance = setmetatable({}, { __index = {} })
            local c = table.copy_into({}, { o = object, i = instance }, -1)
            expect(c.o == object and c.i == instance, "copied"))"},
        {"withMetatables copies instances with their metatable", R"(
            local mt = { __index = {} }
            local instance = setmetatable({ x = 1 }, mt)
            local c = table.copy_into({}, { i = instance, o = { __cpp = 1 } }, -1, false, true)
            expect(c.i ~= instance and getmetatable(c.i) == mt and c.i.x == 1, "instance not copied")
            expect(rawget(c.o, "__cpp") == 1 and c.o ~= nil, "object lost"))"},
        {"a source that is not a table leaves the destination", R"(
            local dst = { a = 1 }
            expect(table.copy_into(dst, 5, -1) == dst and dst.a == 1, "destination changed")
            expect(not pcall(table.copy_into, 5, {}, -1), "a non-table destination was accepted"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(std::string(kExpect) + c.body), "ok");
    }
}

TEST_F(CoreScript, NativeCopiesGoThroughCopyInto) {
    LuaVar original = state.runString(utf8string("return { a = { b = 1 } }"), false);
    // LuaVar::copy must be deep: changing the nested field of the copy leaves the original at 1.
    LuaVar copy = original.copy();
    ASSERT_TRUE(copy.isTable());
    copy.getField("a")["b"] = LuaVar::fromNumber(&state, 5);
    EXPECT_EQ(original.getField("a").getField("b").toNumber(), 1);
    EXPECT_EQ(copy.getField("a").getField("b").toNumber(), 5);
}

// Only tables whose keys are exactly 1..n with no gap qualify; the empty table counts, and
// non-tables never do.
TEST_F(CoreScript, IsArrayAcceptsExactlyOneToN) {
    struct Case {
        const char* value;
        bool array;
    };
    const Case cases[] = {
        {"{}", true},           {"{ 1, 2, 3 }", true},         {"{ 'a', { } }", true},
        {"{ 1, nil, 3 }", false}, {"{ 1, x = 2 }", false},     {"{ [2] = 1 }", false},
        {"{ [1.5] = 1 }", false}, {"{ [0] = 1, 2 }", false},   {"5", false},
        {"'text'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LuaVar value = state.runString(utf8string("return ") + c.value, false);
        EXPECT_EQ(value.isArray(), c.array);
    }
}

TEST_F(CoreScript, ClassMachinery) {
    // Builds the chain Base, Node, Button with Node's getters, setters, method and __tostring,
    // then derives Leaf afterwards. The stubbed name registry leaves Base out, so Base counts as a
    // script class.
    ASSERT_EQ(check(R"(
        createCppClass("Base"); setupMetatable("Base")
        createCppClass("Node"); setupMetatable("Node", "Base")
        createCppClass("Button"); setupMetatable("Button", "Node")
        local Node = getClass("Node")
        Node.__getters.alpha = function(self) return rawget(self, "_alpha") or 1 end
        Node.__setters.alpha = function(self, v) rawset(self, "_alpha", v * 2) end
        Node.__getters.id = function(self) return 42 end
        Node.show = function(self) return "shown" end
        Node.__tostring = function() return "a node" end
        createCppClass("Leaf"); setupMetatable("Leaf", "Node")
        QV.getCppClassNames = function() return { Node = true, Button = true, Leaf = true } end)"),
              "ok");
    struct Case {
        const char* name;
        const char* body;
    };
    // All cases share one state and run in order. The last case reopens Fancy from the one before
    // it and clears QV.getCppClassNames, so it must stay last. The cycle case checks that a
    // refused reparenting leaves Button's chain intact.
    const Case cases[] = {
        {"properties read and write through the bases' getters and setters", R"(
            local b = setmetatable({}, getClass("Button"))
            expect(b.alpha == 1, "getter default")
            b.alpha = 3
            expect(b.alpha == 6 and rawget(b, "alpha") == nil, "setter not used"))"},
        {"a key without a setter is stored in the object", R"(
            local b = setmetatable({}, getClass("Button"))
            b.free = 5
            expect(rawget(b, "free") == 5, "not stored"))"},
        {"methods of the bases are reachable", R"(
            local b = setmetatable({}, getClass("Button"))
            expect(b:show() == "shown", "base method missing")
            expect(type(b.copySetupTable) == "function", "root method missing"))"},
        {"metamethods set before a class is derived are inherited", R"(
            expect(tostring(setmetatable({}, getClass("Leaf"))) == "a node", "no __tostring"))"},
        {"registering again keeps the class table and its bindings", R"(
            local Button = getClass("Button")
            expect(createCppClass("Button") == Button, "new table")
            expect(setupMetatable("Button", "Node") == Button, "new table from setupMetatable")
            expect(setmetatable({}, Button).alpha == 1, "getters lost"))"},
        {"a base that is not defined is an error", R"(
            expect(not pcall(setupMetatable, "Orphan", "Missing"), "setupMetatable accepted it")
            expect(not pcall(class, "Orphan2", "Missing"), "class accepted it"))"},
        {"a class cannot derive from its own descendant", R"(
            expect(not pcall(setupMetatable, "Node", "Button"), "cycle accepted")
            expect(setmetatable({}, getClass("Button")):show() == "shown", "chain broken"))"},
        {"script classes derive from native ones", R"(
            local Fancy = class("Fancy", "Button")
            function Fancy:hello() return "hello" end
            local f = setmetatable({}, Fancy)
            expect(f:hello() == "hello" and f:show() == "shown" and f.id == 42, "lookup")
            expect(class("Fancy") == Fancy, "reopening gave another table")
            expect(getClass("Fancy") == Fancy and defineClass == class, "not registered"))"},
        {"getTopMostCppClassName walks the ancestry", R"(
            class("Fancy", "Button"); class("Fancier", "Fancy"); class("Loose")
            expect(getTopMostCppClassName("Fancier") == "Button", "two levels")
            expect(getTopMostCppClassName("Button") == "Button", "itself")
            expect(getTopMostCppClassName("Base") == nil, "non-native base")
            expect(getTopMostCppClassName("Loose") == nil, "no ancestry")
            expect(getTopMostCppClassName("Unknown") == nil, "unknown class")
            QV.getCppClassNames = nil
            expect(getTopMostCppClassName("Fancier") == nil, "without the registry"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(std::string(kExpect) + c.body), "ok");
    }
}

TEST_F(CoreScript, CopySetupTableAppliesDescriptions) {
    // Widget gets two setters that append to a log in call order, a getter with no setter (size),
    // and a method.
    ASSERT_EQ(check(R"(
        createCppClass("Widget"); local W = setupMetatable("Widget")
        W.__setters.width = function(self, v) rawset(self, "log", (rawget(self, "log") or "") .. "w" .. v) end
        W.__setters.height = function(self, v) rawset(self, "log", (rawget(self, "log") or "") .. "h" .. v) end
        W.__getters.size = function(self) return 10 end
        W.show = function() return "method" end)"),
              "ok");
    struct Case {
        const char* name;
        const char* body;
    };
    // The log "h2w1" shows height set before width, so setters run in sorted key order, not in
    // table order.
    const Case cases[] = {
        {"setters run in key order", R"(
            local w = setmetatable({}, getClass("Widget"))
            w:copySetupTable({ width = 1, height = 2 })
            expect(rawget(w, "log") == "h2w1", tostring(rawget(w, "log"))))"},
        {"other keys land in the object, plain tables as copies", R"(
            local points = { { 1, 2 } }
            local target = setmetatable({ __cpp = 1 }, {})
            local w = setmetatable({}, getClass("Widget"))
            w:copySetupTable({ caption = "x", points = points, target = target })
            expect(rawget(w, "caption") == "x", "caption")
            expect(w.points ~= points and w.points[1] ~= points[1] and w.points[1][2] == 2, "not copied")
            expect(w.target == target, "object copied"))"},
        {"keys the native side reads, and private keys, are left alone", R"(
            local w = setmetatable({ __cpp = 1 }, getClass("Widget"))
            w:copySetupTable({ setup = {}, init = 5, class = "Widget", __cpp = 2, __deleted = true, [1] = "a" })
            for _, k in ipairs({ "setup", "init", "class", "__deleted", 1 }) do
                expect(rawget(w, k) == nil, "copied " .. tostring(k))
            end
            expect(rawget(w, "__cpp") == 1, "__cpp replaced"))"},
        {"data never hides a method or a read-only property; a function replaces a method", R"(
            local w = setmetatable({}, getClass("Widget"))
            w:copySetupTable({ show = 5, size = 3 })
            expect(w:show() == "method" and w.size == 10, "hidden")
            w:copySetupTable({ show = function() return "replaced" end })
            expect(w:show() == "replaced", "not replaced"))"},
        {"a description that is not a table changes nothing", R"(
            local w = setmetatable({}, getClass("Widget"))
            w:copySetupTable(nil); w:copySetupTable(5)
            expect(next(w) == nil, "changed"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(std::string(kExpect) + c.body), "ok");
    }
}

TEST_F(CoreScript, SerializeToJsonEscapesAndShapes) {
    struct Case {
        const char* value;
        const char* json;  // null: refused
    };
    const Case cases[] = {
        {"{ a = { 1, 2, 'x' }, b = true }", R"({"a":[1,2,"x"],"b":true})"},
        {"'q\"b\\\\s\\n\\t\\1\\127'", "\"q\\\"b\\\\s\\n\\t\\u0001\x7f\""},
        {"{ 1/0, -1/0, 0/0, 0.5 }", "[null,null,null,0.5]"},
        {"{}", "{}"},
        {"{ [1] = 'a', [3] = 'c' }", R"({"1":"a","3":"c"})"},
        {"{ x = { y = {} } }", R"({"x":{"y":{}}})"},
        {"(function() local t = {}; t.t = t; return t end)()", nullptr},
        {"{ f = print }", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The second argument false asks for compact output.
        LuaVar result = state.runString(utf8string("return serializeToJSON(") + c.value + ", false)", false);
        if (c.json) {
            EXPECT_EQ(result.toString().str(), c.json);
        } else {
            EXPECT_TRUE(result.isNil());
        }
    }
    LuaVar pretty = state.runString(utf8string("return serializeToJSON({ a = { 1 } }, true)"), false);
    // Pretty output indents by two spaces, puts a space after each colon and has no trailing
    // newline.
    EXPECT_EQ(pretty.toString().str(), "{\n  \"a\": [\n    1\n  ]\n}");
}

}  // namespace
