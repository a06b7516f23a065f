// Scriptable objects: the object's table, its class, setup from descriptions, detachment on
// destruction and the guard on "__cpp" addresses.
#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "support/LuaFixture.h"

namespace {

using QV::LuaObject;
using QV::LuaState;
using QV::LuaVar;
using QV::utf8string;

// A scriptable class with its own Lua class "Probe": records the tags of the descriptions its
// setup applies, natively, and counts calls of its bound method "ping".
class Probe : public LuaObject {
public:
    Probe() { setLuaClass("Probe"); }

    void setup(const LuaVar& desc) override {
        LuaObject::setup(desc);
        utf8string tag;
        if (desc.tryGetStringField("tag", tag)) applied.push_back(tag.str());
    }

    int ping() { return ++pings; }

    static void registerLuaClass(LuaState* state) {
        if (!QV::isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
        LuaVar luaClass = QV::createCppClass(state, "Probe", "LuaObject");
        QV::LuaTableRef ping = luaClass["ping"];
        QV::pushLuaMethod(state, &Probe::ping);
        ping.assignFromStack();
        QV::LuaTableRef toString = luaClass["__tostring"];
        QV::pushLuaFunction(state, &LuaObject::luaToString);
        toString.assignFromStack();
    }

    std::vector<std::string> applied;
    int pings = 0;
};

// Derives in both worlds; remembers the table its base constructor made.
class DerivedProbe : public Probe {
public:
    DerivedProbe() : tableFromBase(getLuaTable()) { setLuaClass("DerivedProbe"); }

    static void registerLuaClass(LuaState* state) {
        if (!QV::isLuaClassDefined(state, "Probe")) Probe::registerLuaClass(state);
        QV::createCppClass(state, "DerivedProbe", "Probe");
    }

    LuaVar tableFromBase;
};

// Builds a child Probe from the "child" table of any description it applies.
class Parent : public Probe {
public:
    void setup(const LuaVar& desc) override {
        Probe::setup(desc);
        LuaVar childDesc = desc.getField("child");
        if (!childDesc.isTable()) return;
        child = std::make_unique<Probe>();
        child->setup(childDesc);
    }

    std::unique_ptr<Probe> child;
};

// The application's state with core.lua and the probe classes; expose, check and eval come
// from the shared fixture.
class LuaObjectTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        DerivedProbe::registerLuaClass(&state);
        ASSERT_TRUE(QV::isLuaClassDefined(&state, "DerivedProbe"));
    }
};

TEST_F(LuaObjectTest, MostDerivedConstructorDecidesTheClassOfOneTable) {
    DerivedProbe object;
    const LuaVar& table = object.getLuaTable();
    ASSERT_TRUE(table.isTable());
    EXPECT_TRUE(table == object.tableFromBase);  // made once, by the base constructor
    EXPECT_TRUE(table.getMetatable() == state.getClass("DerivedProbe"));
    EXPECT_EQ(table.getCppPointer(), static_cast<void*>(static_cast<LuaObject*>(&object)));

    expose("obj", table);
    EXPECT_EQ(check("expect(obj:ping() == 1, 'base method not reached')"), "ok");
    EXPECT_EQ(object.pings, 1);
}

TEST_F(LuaObjectTest, AClassThatIsNoTableLeavesTheObjectWithoutAMetatable) {
    // The base constructor's class must not stay behind either: the object is of neither class.
    for (const char* answer : {"nil", "false", "5", "'DerivedProbe'"}) {
        SCOPED_TRACE(answer);
        ASSERT_EQ(check(std::string("realGetClass = realGetClass or getClass\n"
                                    "getClass = function(name)\n"
                                    "  if name == 'DerivedProbe' then return ") + answer + " end\n"
                                    "  return realGetClass(name)\n"
                                    "end"),
                  "ok");
        DerivedProbe object;
        ASSERT_TRUE(object.getLuaTable().isTable());
        EXPECT_TRUE(object.getLuaTable().getMetatable().isNil());
    }
    ASSERT_EQ(check("getClass = realGetClass"), "ok");
}

TEST_F(LuaObjectTest, WithoutAnApplicationStateThereIsNoTable) {
    testsupport::ScopedApplicationLuaState none(nullptr);
    Probe object;
    EXPECT_TRUE(object.getLuaTable().isNil());
    object.layout();
    object.setup(eval("{ tag = 'native keys still apply' }"));
    EXPECT_EQ(object.applied, std::vector<std::string>{"native keys still apply"});
}

TEST_F(LuaObjectTest, NestedSetupsApplyInnermostFirst) {
    ASSERT_EQ(check("tagLog = {}\n"
                    "getClass('Probe').__setters.tag = function(self, v) tagLog[#tagLog + 1] = v end"),
              "ok");
    Probe object;
    object.setup(eval("{ tag = 'outer', setup = { tag = 'middle', setup = { tag = 'inner' } } }"));
    EXPECT_EQ(object.applied, (std::vector<std::string>{"inner", "middle", "outer"}));
    EXPECT_EQ(check("expect(table.concat(tagLog, ' ') == 'inner middle outer', table.concat(tagLog, ' '))"), "ok");
}

TEST_F(LuaObjectTest, SetupTablesThatLeadBackToThemselvesApplyOnce) {
    struct Case {
        const char* name;
        const char* desc;
        std::vector<std::string> applied;
    };
    const Case cases[] = {
        {"its own setup", "(function() local d = { tag = 'd' }; d.setup = d; return d end)()", {"d"}},
        {"a loop of two",
         "(function() local a, b = { tag = 'a' }, { tag = 'b' }; a.setup = b; b.setup = a; return a end)()",
         {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe object;
        object.setup(eval(c.desc));
        EXPECT_EQ(object.applied, c.applied);
    }
    // Only the same object's chain counts: a child built while its parent applies P may apply P
    // itself. P = { setup = M }, M = { child = C }, C = { setup = P }.
    Parent parent;
    parent.setup(eval("(function() local P, M, C = { tag = 'P' }, { tag = 'M' }, { tag = 'C' }\n"
                      "P.setup = M; M.child = C; C.setup = P; return P end)()"));
    EXPECT_EQ(parent.applied, (std::vector<std::string>{"M", "P"}));
    ASSERT_NE(parent.child, nullptr);
    EXPECT_EQ(parent.child->applied, (std::vector<std::string>{"M", "P", "C"}));
}

TEST_F(LuaObjectTest, InitIsStoredOnlyWhenCallable) {
    struct Case {
        const char* init;
        bool stored;
    };
    const Case cases[] = {
        {"function() end", true},
        {"setmetatable({}, { __call = function() end })", true},
        {"5", false},
        {"{}", false},
        {"nil", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.init);
        Probe object;
        expose("obj", object.getLuaTable());
        ASSERT_EQ(check("previousInit = function() end; rawset(obj, 'init', previousInit)"), "ok");
        LuaVar init = eval(c.init);
        expose("givenInit", init);
        object.setup(eval("{ init = givenInit }"));
        EXPECT_EQ(check(c.stored ? "expect(rawget(obj, 'init') == givenInit, 'not stored')"
                                 : "expect(rawget(obj, 'init') == previousInit, 'replaced')"),
                  "ok");
    }
}

TEST_F(LuaObjectTest, SetupIsReachableFromLuaAndRunsTheMostDerivedSetup) {
    DerivedProbe object;
    expose("obj", object.getLuaTable());
    EXPECT_EQ(check("obj:setup({ tag = 'from lua' })"), "ok");
    EXPECT_EQ(object.applied, std::vector<std::string>{"from lua"});
}

TEST_F(LuaObjectTest, LayoutCallsTheScriptFunctionWhenThereIsOne) {
    struct Case {
        const char* name;
        const char* define;  // run with the object's table as obj
        int calls;
    };
    const Case cases[] = {
        {"in the class", "getClass('Probe').layout = function(self) layoutCalls[#layoutCalls + 1] = self end", 1},
        {"in the object's table", "rawset(obj, 'layout', function(self) layoutCalls[#layoutCalls + 1] = self end)", 1},
        {"nowhere", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe object;
        expose("obj", object.getLuaTable());
        ASSERT_EQ(check(std::string("layoutCalls = {}; getClass('Probe').layout = nil\n") + c.define), "ok");
        testing::internal::CaptureStdout();
        object.layout();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no failed call, no traceback
        EXPECT_EQ(check("expect(#layoutCalls == " + std::to_string(c.calls) +
                        ", 'calls: ' .. #layoutCalls); expect(#layoutCalls == 0 or layoutCalls[1] == obj, 'self')"),
                  "ok");
    }
}

TEST_F(LuaObjectTest, DestroyedObjectLeavesADetachedTable) {
    struct Case {
        const char* name;
        const char* prepare;
        const char* cppAfter;
    };
    const Case cases[] = {
        {"a live object", "", "type(t.__cpp) == 'string' and t.__cpp == '<deleted>'"},
        {"a table whose __cpp was cleared", "rawset(t, '__cpp', false)", "t.__cpp == false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = std::make_unique<Probe>();
        expose("t", object->getLuaTable());
        ASSERT_EQ(check(c.prepare), "ok");
        object.reset();
        EXPECT_EQ(check(std::string("expect(t.__deleted == true, '__deleted')\n"
                                    "expect(getmetatable(t) == nil, 'metatable kept')\n"
                                    "expect(not pcall(function() return t:ping() end), 'method still callable')\n"
                                    "expect(") + c.cppAfter + ", '__cpp: ' .. tostring(t.__cpp))"),
                  "ok");
    }
}

TEST_F(LuaObjectTest, StaleCppAddressConvertsToNull) {
    auto object = std::make_unique<Probe>();
    void* address = static_cast<LuaObject*>(object.get());
    expose("obj", object->getLuaTable());
    // A script keeps the address in a table of its own.
    ASSERT_EQ(check("stash = { __cpp = rawget(obj, '__cpp') }"), "ok");
    LuaVar stash = state.getGlobals().getField("stash");
    Probe* found = nullptr;
    EXPECT_TRUE(stash.toObject(found));
    EXPECT_EQ(found, object.get());
    EXPECT_TRUE(LuaObject::isLive(address));

    object.reset();
    EXPECT_FALSE(LuaObject::isLive(address));
    // Turning the address into its LuaObject part needs no look at the object, so a conversion
    // that trusted a dead address shows it here, before the conversions below read freed memory.
    LuaObject* part = nullptr;
    EXPECT_FALSE(stash.toObject(part)) << "a stale \"__cpp\" address was turned into an object";
    EXPECT_EQ(part, nullptr);
    found = nullptr;
    EXPECT_FALSE(stash.toObject(found));
    EXPECT_EQ(found, nullptr);
    // The bound method finds no object behind it and does not run.
    EXPECT_EQ(check("expect(getClass('Probe').ping(stash) == nil, 'ran on a dead object')"), "ok");
    EXPECT_FALSE(LuaObject::isLive(nullptr));
}

TEST_F(LuaObjectTest, LuaToStringTellsLiveFromDeleted) {
    auto object = std::make_unique<DerivedProbe>();
    LuaVar table = object->getLuaTable();
    expose("obj", table);
    EXPECT_EQ(LuaObject::luaToString(table).str(), "");
    // The class's "__tostring" (inherited from "Probe") gives the same.
    EXPECT_EQ(check("expect(tostring(obj) == '', 'tostring: ' .. tostring(obj))"), "ok");
    object.reset();
    EXPECT_EQ(LuaObject::luaToString(table).str(), "<deleted>");
    EXPECT_EQ(LuaObject::luaToString(LuaVar::fromNumber(&state, 2.5)).str(), "2.5");
    EXPECT_EQ(LuaObject::luaToString(LuaVar::fromString(&state, "text")).str(), "text");
}

// Objects without a table may be made and destroyed on other threads. The main thread asks
// without a lock, so what happened elsewhere reaches it through the side lists: both threads'
// answers follow each object's life, also when a dead object's address is reused elsewhere.
TEST(LuaObjectLivenessTest, ObjectsMadeOrDestroyedOnOtherThreadsAreKnownOnEveryThread) {
    const auto onWorker = [](const auto& body) { std::thread(body).join(); };
    const auto liveOnWorker = [&](const void* address) {
        bool live = false;
        onWorker([&] { live = LuaObject::isLive(address); });
        return live;
    };

    std::unique_ptr<LuaObject> madeElsewhere;
    onWorker([&] { madeElsewhere = std::make_unique<LuaObject>(); });
    const void* a = madeElsewhere.get();
    EXPECT_TRUE(LuaObject::isLive(a));
    EXPECT_TRUE(liveOnWorker(a));
    madeElsewhere.reset();
    EXPECT_FALSE(LuaObject::isLive(a));
    EXPECT_FALSE(liveOnWorker(a));

    auto madeHere = std::make_unique<LuaObject>();
    const void* b = madeHere.get();
    onWorker([&] { madeHere.reset(); });
    EXPECT_FALSE(liveOnWorker(b));
    EXPECT_FALSE(LuaObject::isLive(b));

    // One address: made here, died and made again elsewhere, died elsewhere, made here again.
    alignas(LuaObject) unsigned char memory[sizeof(LuaObject)];
    auto* first = new (memory) LuaObject;
    onWorker([&] {
        first->~LuaObject();
        new (memory) LuaObject;
    });
    EXPECT_TRUE(LuaObject::isLive(memory));
    EXPECT_TRUE(liveOnWorker(memory));
    onWorker([&] { std::launder(reinterpret_cast<LuaObject*>(memory))->~LuaObject(); });
    EXPECT_FALSE(liveOnWorker(memory));
    EXPECT_FALSE(LuaObject::isLive(memory));
    auto* last = new (memory) LuaObject;
    EXPECT_TRUE(LuaObject::isLive(memory));
    last->~LuaObject();
    EXPECT_FALSE(LuaObject::isLive(memory));
}

// A worker makes and destroys objects while the main thread makes, destroys and asks about its
// own: the main thread's answers stay right throughout.
TEST(LuaObjectLivenessTest, MainThreadAnswersStayRightWhileAnotherThreadMakesObjects) {
    std::vector<std::unique_ptr<LuaObject>> mine;
    for (int i = 0; i < 64; ++i) mine.push_back(std::make_unique<LuaObject>());
    std::atomic<bool> done{false};
    // The allocator may hand an address the main thread freed to the worker's next object, which
    // is then rightly live: such addresses are left out of the question about the dead.
    std::mutex madeLock;
    std::unordered_set<const void*> madeByWorker;
    std::thread worker([&] {
        std::vector<std::unique_ptr<LuaObject>> theirs;
        for (int round = 0; round < 2000; ++round) {
            {
                std::lock_guard<std::mutex> hold(madeLock);
                theirs.push_back(std::make_unique<LuaObject>());
                madeByWorker.insert(theirs.back().get());
            }
            if (round % 3 == 0) theirs.erase(theirs.begin());
        }
        done = true;
    });
    int wrong = 0;
    for (int round = 0; !done || round < 100; ++round) {
        for (const auto& object : mine) wrong += LuaObject::isLive(object.get()) ? 0 : 1;
        const void* gone = mine[round % mine.size()].get();
        mine[round % mine.size()] = std::make_unique<LuaObject>();
        if (gone == mine[round % mine.size()].get()) continue;
        std::lock_guard<std::mutex> hold(madeLock);
        if (LuaObject::isLive(gone) && !madeByWorker.contains(gone)) ++wrong;
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
