// The Lua class "Object": callbacks described as functions or code text (text that does not
// compile fails later as nil, never a crash), the built-ins under their second names, the
// conversions of the bound members, and wrong-kind arguments that convert instead of failing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/level/ObjectController.h"
#include "platform/system/Log.h"
#include "tests/game/level/LuaNoObjectSupport.h"
#include "tests/game/level/ObjectTestSupport.h"

namespace {

using objecttest::ObjectAppTest;

// An object whose built-in click answers true and notes that it ran.
class ClickingObject : public Object {
public:
    ClickingObject() { setLuaClass("ClickingObject"); }
    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
        QV::createCppClass(state, "ClickingObject", Object::kClassName);
    }
    bool onClick() override {
        ++clicks;
        return true;
    }
    int clicks = 0;
};

// An object that notes what its callbacks receive, one entry a call, then answers as the
// built-ins do.
class NotingObject : public Object {
public:
    NotingObject() { setLuaClass("NotingObject"); }
    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
        QV::createCppClass(state, "NotingObject", Object::kClassName);
    }
    static std::string nameOf(const QV::GameNode* node) { return node ? node->getName().str() : "null"; }
    bool onClick() override {
        note("click");
        return Object::onClick();
    }
    void onMouseEnter(Object* other) override { note("enter " + nameOf(other)); }
    void onMouseLeave(Object* other) override { note("leave " + nameOf(other)); }
    bool onWorkStart(WorkTask* task) override {
        note(std::string("start ") + (task ? "task" : "null"));
        return Object::onWorkStart(task);
    }
    bool default_onWorkUpdate(WorkTask* task, int32_t dt) override {
        note(std::string("update ") + (task ? "task " : "null ") + std::to_string(dt));
        return Object::default_onWorkUpdate(task, dt);
    }
    bool onWorkClick(WorkTask* task, float x, float y) override {
        std::ostringstream text;
        text << "work click " << (task ? "task " : "null ") << x << "," << y;
        note(text.str());
        return Object::onWorkClick(task, x, y);
    }
    bool onMessageClick(const QV::utf8string& a, const QV::utf8string& b) override {
        note("message [" + a.str() + "] [" + b.str() + "]");
        return false;
    }
    void handleTrigger(const QV::utf8string& name, const QV::LuaVar& value) override {
        note("trigger [" + name.str() + "] " + value.typeName().str());
    }
    void changeStock(int32_t amount) override {
        note("stock " + std::to_string(amount));
        Object::changeStock(amount);
    }
    void note(const std::string& text) { notes += (notes.empty() ? "" : "; ") + text; }
    std::string notes;
};

class ObjectLuaTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("ClickingObject",
                                                 boost::make_shared<QV::NodeFactory<ClickingObject>>());
        app->getObjectFactory()->registerFactory("NotingObject", boost::make_shared<QV::NodeFactory<NotingObject>>());
    }
    void TearDown() override {
        made.clear();  // before the application and its Lua state go
        ObjectAppTest::TearDown();
    }
    // The object made from the fields, as a NotingObject, in the Lua global of its name.
    NotingObject* noting(const char* name) {
        made.push_back(makeObject(std::string("name = '") + name + "'", "NotingObject"));
        auto* object = dynamic_cast<NotingObject*>(made.back().get());
        if (object) setGlobal(name, object);
        return object;
    }
    // How many values the Lua expression gives back.
    int valueCount(const std::string& call) {
        return static_cast<int>(lua("return select('#', " + call + ")").toNumber());
    }
    std::vector<QV::SmartPtr<Object>> made;
};

TEST_F(ObjectLuaTest, CallbacksComeAsFunctionsOrCodeText) {
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<Object> desk = makeObject(
        "name = 'desk', "
        "onMouseDown = 'function(self) pressed = self.name return true end', "
        "onDragStart = 'function(self) dragged = true end', "
        "onTaskFinish = function(self) finished = true end, "
        "onClick = 'function(self', "
        "onDragEnd = '42', "
        "onMouseUp = 42");
    ASSERT_NE(desk, nullptr);
    setGlobal("desk", desk.get());
    const boost::shared_ptr<ObjectController> controller = desk->getController();
    EXPECT_TRUE(controller->onMouseDown());
    EXPECT_EQ(lua("return pressed").toString(), "desk");
    lua("desk:onDragStart(); desk:onTaskFinish()");
    EXPECT_TRUE(lua("return dragged and finished").toBool());
    // Text that does not compile is reported, the built-in answers the click; code that gives no
    // function and values of other kinds leave the table as the description copy left it.
    EXPECT_NE(log.text().find("\"onClick\" does not compile"), std::string::npos) << log.text();
    EXPECT_FALSE(controller->onClick());
    EXPECT_FALSE(controller->onMouseUp());
    EXPECT_TRUE(lua("return desk.onDragEnd == '42'").toBool());
    // A callback without a built-in holding text that never compiled fails as nil when called.
    QV::SmartPtr<Object> broken = makeObject("name = 'broken', onDragUpdate = 'function(', onMouseDown = 'function('");
    setGlobal("broken", broken.get());
    EXPECT_TRUE(lua("return broken.onDragUpdate == 'function('").toBool());
    EXPECT_TRUE(lua("return pcall(function() return broken:onDragUpdate() end) == false").toBool());
    EXPECT_FALSE(broken->getController()->onMouseDown());
}

TEST_F(ObjectLuaTest, TheBuiltInsStayReachableUnderTheirSecondNames) {
    QV::SmartPtr<Object> made = makeObject("name = 'desk'", "ClickingObject");
    auto* desk = dynamic_cast<ClickingObject*>(made.get());
    ASSERT_NE(desk, nullptr);
    setGlobal("desk", desk);
    EXPECT_TRUE(lua("local c = getmetatable(desk) return c.onClick == c.cpp_onClick and "
                    "c.onWorkStart == c.cpp_onWorkStart and c.onWorkFinish == c.cpp_onWorkFinish and "
                    "c.onWorkCancel == c.cpp_onWorkCancel and c.onWorkClick == c.cpp_onWorkClick")
                    .toBool());
    // The class's function calls the operation virtually: the derived class answers.
    EXPECT_TRUE(lua("return desk:onClick()").toBool());
    lua("desk.onClick = function(self) return false end");
    EXPECT_FALSE(desk->getController()->onClick());
    EXPECT_TRUE(lua("return desk:cpp_onClick()").toBool());
    EXPECT_EQ(desk->clicks, 2);
    // The other built-ins answer their defaults.
    EXPECT_TRUE(lua("return desk:cpp_onWorkStart(nil) == true and desk:default_onWorkUpdate(nil, 5) == false and "
                    "desk:cpp_onWorkClick(nil, 1, 2) == false and desk:onMessageClick('a', 'b') == false and "
                    "desk:onMouseDown() == false and desk:onMouseUp() == false")
                    .toBool());
}

TEST_F(ObjectLuaTest, MembersConvertTheirValues) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', x = 7, y = 8");
    setGlobal("desk", desk.get());
    struct Case {
        const char* set;
        const char* read;
        const char* value;
    };
    const Case cases[] = {
        {"desk.workPos = { 3, 4 }", "desk.workPos.x .. ',' .. desk.workPos.y", "3,4"},
        {"desk.workPos = { x = 3, y = 4 }", "desk.workPos.x .. ',' .. desk.workPos.y", "3,4"},
        {"desk.workPos = { x = 3 }", "desk.workPos.x .. ',' .. desk.workPos.y", "3,0"},
        {"desk.workPos = 'far'", "desk.workPos.x .. ',' .. desk.workPos.y", "0,0"},
        {"desk.workPos = { 5, 6 }", "desk.workTarget.x .. ',' .. desk.workTarget.y", "5,6"},
        {"", "tostring(desk.workPos ~= desk.workPos)", "true"},
        {"desk.stock = 2.9", "desk.stock", "2"},
        {"desk.stock = -2.9", "desk.stock", "-2"},
        {"desk.stock = 'many'", "desk.stock", "0"},
        {"desk.stock = '12'", "desk.stock", "12"},
        {"desk.maxStock = 1e12", "desk.maxStock", "2147483647"},
        {"desk.doHighlight = nil", "tostring(desk.doHighlight)", "false"},
        {"desk.doHighlight = 0", "tostring(desk.doHighlight)", "true"},
        {"desk.highlightTargetAlpha = 'x'", "desk.highlightTargetAlpha", "0"},
        {"desk.productGroup = 'hats'; desk.productPlace = 3.5; desk.productPart = 'x'",
         "desk.productGroup .. desk.productPlace .. desk.productPart", "hats30"},
        {"desk.blinkLikeProduct = 1", "tostring(desk.blinkLikeProduct)", "true"},
        {"desk.playIdleAnimations = true", "tostring(desk.playIdleAnimations)", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        lua(c.set);
        EXPECT_EQ(lua(std::string("return ") + c.read).toString(), c.value);
    }
    // Setters without getters: the values as the object keeps them.
    lua("desk.highlightSound = 12");
    EXPECT_EQ(desk->highlightSound, "12");
    lua("desk.highlightSound = {}");
    EXPECT_EQ(desk->highlightSound, "");
    lua("desk.orderMaxSlotCount = '7'");
    EXPECT_EQ(desk->orderMaxSlotCount, 7);
    // The actor's setter comes first in the class.
    lua("desk.acceptingTasks = false");
    EXPECT_FALSE(desk->isAcceptingTasks());
    lua("desk.acceptingTasks = 1");
    EXPECT_TRUE(desk->isAcceptingTasks());
}

TEST_F(ObjectLuaTest, WrongKindsOfArgumentsConvertAndNeverRaise) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', x = 7, y = 8");
    setGlobal("desk", desk.get());
    makeGrid();
    // Each line runs protected; none may raise, whatever it is given.
    const char* lines[] = {
        "desk:incStock('x')",
        "desk:incStock({ 'x', 'y' })",
        "desk:decStock({})",
        "desk:incDisplayStock({})",
        "desk:decDisplayStock(true)",
        "desk:resetStock(5)",
        "desk.stockPos = 5",
        "desk.stockPos = 'corner'",
        "desk.positionLock = {}",
        "desk.positionLock = true",
        "desk.obstructs = 'x'",
        "desk.obstructs = { 'a', {}, { x = 'y' } }",
        "desk.cursorType = {}",
        "desk.isInside = 5",
        "desk:onMouseEnter(5)",
        "desk:onMouseLeave(nil)",
        "desk:onMessageClick('a')",
        "desk:handleTrigger('only a name')",
        "desk:handleTrigger()",
        "desk:onWorkClick({}, 'x', 'y')",
        "desk:default_onWorkUpdate('task', {})",
        "desk:updateOrderOverhead('yes')",
        "desk:createOrder(5)",
        "desk:addObjectToController(5)",
        "desk:removeObjectFromController('desk')",
        "desk:onStockChange(1, 2, 3)",
        "getmetatable(desk).onClick({})",
        "getmetatable(desk).incStock(nil, 5)",
        "getmetatable(desk).resetStock()",
        "desk.onClick(5)",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(lua(std::string("return (pcall(function() ") + line + " end))").toBool());
    }
    // What the odd values became.
    EXPECT_EQ(desk->stock, 2147483647) << "the reset filled it up to the default maximum";
    EXPECT_EQ(desk->obstructs.size(), 3) << "offsets of zeros";
    EXPECT_FLOAT_EQ(desk->stockIndicator->getX(), 0.0f);
    EXPECT_EQ(desk->getController()->getObjects().size(), 1);
    EXPECT_EQ(desk->cursorHandle.getCursorId(), Object::kDefaultCursor);
    // Calls with fewer values than a member takes reach nothing, and no method runs on a self
    // that is no object.
    EXPECT_TRUE(lua("return getmetatable(desk).onClick({}) == nil and desk:onMessageClick('a') == nil").toBool());
}

TEST_F(ObjectLuaTest, ReadOnlyAndWriteOnlyNamesLackTheOtherFunction) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk'");
    setGlobal("desk", desk.get());
    desk->orderMaxSlotCount = 4;
    EXPECT_TRUE(lua("return desk.orderMaxSlotCount == nil").toBool()) << "no getter";
    desk->productChoice = 2;
    EXPECT_EQ(lua("return desk.productChoice").toNumber(), 2);
    // Without a setter the value goes to the object's own table and shadows the getter.
    lua("desk.productChoice = 5");
    EXPECT_EQ(desk->productChoice, 2);
    EXPECT_EQ(lua("return rawget(desk, 'productChoice')").toNumber(), 5);
}

TEST_F(ObjectLuaTest, OnStockChangeOfTheClassIgnoresWhateverItIsGiven) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', maxStock = 10, stock = 3");
    setGlobal("desk", desk.get());
    for (const char* call : {"desk:onStockChange()", "desk:onStockChange(1, 2)", "getClass('Object').onStockChange()",
                             "getClass('Object').onStockChange('x', {}, nil, true, 5, 6)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(valueCount(call), 0);
    }
    EXPECT_EQ(desk->stock, 3);
    // A script's own, per object, is what the stock operations call.
    lua("desk.onStockChange = function() changed = desk.stock end");
    lua("desk:incStock(2)");
    EXPECT_EQ(lua("return changed").toNumber(), 5);
}

TEST_F(ObjectLuaTest, TwoValuesToAOneValueFunctionArriveAsOneList) {
    NotingObject* desk = noting("desk");
    ASSERT_NE(desk, nullptr);
    desk->maxStock = 100;
    struct Case {
        const char* call;
        const char* notes;
        int32_t stock;
        int32_t display;
    };
    // Each starts from stock 10 shown as 10.
    const Case cases[] = {
        {"desk:incStock(2, true)", "stock 2", 12, 12},
        {"desk:incStock({ 2, true })", "stock 2", 12, 12},
        {"desk:incStock(2)", "stock 2", 12, 10},
        {"desk:incStock()", "stock 1", 11, 10},
        {"desk:incStock(true)", "stock 1", 11, 11},
        {"desk:decStock(3, true)", "", 7, 7},
        {"desk:incDisplayStock(4, 5)", "", 10, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        desk->setStock(10);
        desk->notes.clear();
        lua(c.call);
        EXPECT_EQ(desk->notes, c.notes);
        EXPECT_EQ(desk->stock, c.stock);
        EXPECT_EQ(desk->displayStock, c.display);
    }
}

TEST_F(ObjectLuaTest, ArgumentsOfTheWrongKindReachTheCalleeConverted) {
    NotingObject* desk = noting("desk");
    ASSERT_NE(desk, nullptr);
    QV::SmartPtr<SpriteExt> plain(new SpriteExt());
    plain->setName("plain");
    setGlobal("plain", plain.get());
    struct Case {
        const char* call;
        const char* notes;
        const char* result;
    };
    const Case cases[] = {
        {"desk:onMouseEnter(5)", "enter null", "nil"},
        {"desk:onMouseLeave(plain)", "leave null", "nil"},  // a sprite but no object
        {"desk:onMouseEnter(desk)", "enter desk", "nil"},
        {"desk:cpp_onWorkStart('task')", "start null", "true"},
        {"desk:default_onWorkUpdate({}, 'soon')", "update null 0", "false"},
        {"desk:default_onWorkUpdate(nil, 16.9)", "update null 16", "false"},
        {"desk:onWorkClick(desk, {}, '2.5')", "work click null 0,2.5", "false"},
        {"desk:onMessageClick({}, 7)", "message [] [7]", "false"},
        {"desk:onMessageClick(false, nil)", "message [] []", "false"},
        {"desk:handleTrigger(12, nil)", "trigger [12] nil", "nil"},
        {"desk:handleTrigger(true, {})", "trigger [] table", "nil"},
        {"desk:onClick(1, 2, 3)", "click", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        desk->notes.clear();
        EXPECT_EQ(lua(std::string("return tostring((") + c.call + "))").toString(), c.result);
        EXPECT_EQ(desk->notes, c.notes);
    }
}

// Calls that find no live Object in their first value, and calls of the three- and four-value
// functions with fewer values, run nothing, give back nothing and say so in the log.
TEST_F(ObjectLuaTest, CallsWithoutALiveObjectOrWithTooFewValuesRunNothing) {
    NotingObject* desk = noting("desk");
    ASSERT_NE(desk, nullptr);
    desk->maxStock = 100;
    desk->setStock(10);
    QV::SmartPtr<SpriteExt> plain(new SpriteExt());
    setGlobal("plain", plain.get());
    // A stale "__cpp": the table of an object that has gone.
    QV::SmartPtr<Object> gone = makeObject("name = 'gone'");
    setGlobal("gone", gone.get());
    lua("stale = { __cpp = gone.__cpp }; gone = nil");
    gone->setObsolete(true);
    QV::GameNode::purgeObsolete(shop);
    gone.reset();

    lua("C = getClass('Object')");
    auto run = [this](const std::string& code) { return lua(code); };
    luacalls::expectNoObjectFound(run, "Object",
                                  {"C.onClick(%s)", "C.incStock(%s, 3)", "C.onMouseEnter(%s, desk)",
                                   "C.__getters.stock(%s)", "C.__setters.stock(%s, 50)", "C.onWorkClick(%s, nil, 1, 2)"},
                                  {"nil", "5", "plain", "getClass('Object')", "{ __cpp = 7 }", "{ __cpp = plain.__cpp }",
                                   "stale"});
    // Dot calls, whose first value is not the object's table, and too few values.
    luacalls::expectNoObjectFound(run, "Object",
                                  {"desk.onClick()", "desk.incStock(3)", "desk:onMessageClick('a')",
                                   "desk:default_onWorkUpdate(nil)", "desk:handleTrigger('open')",
                                   "desk:onWorkClick(nil, 1)", "desk:cpp_onWorkClick()"});
    EXPECT_EQ(desk->notes, "");
    EXPECT_EQ(desk->stock, 10);
}

// The game registers "Object" more than once: each run binds every member anew, and a class
// over it that binds a name again keeps its own entry whichever class was registered last.
TEST_F(ObjectLuaTest, ASecondRegistrationReplacesTheEntriesAndSubclassesKeepTheirOwn) {
    QV::LuaState* state = app->getLuaState();
    QV::LuaVar probe = QV::createCppClass(state, "StockProbe", Object::kClassName);
    ASSERT_TRUE(probe.isTable());
    probe.getGettersTable()["stock"] = QV::boundFunction(state, +[](Object*) { return int32_t{99}; });
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', maxStock = 10, stock = 3");
    QV::SmartPtr<Object> shelf = makeObject("name = 'shelf', maxStock = 10, stock = 4");
    setGlobal("desk", desk.get());
    setGlobal("shelf", shelf.get());
    lua("setmetatable(shelf, getClass('StockProbe'))");
    lua("before = { read = getClass('Object').__getters.stock, click = getClass('Object').onClick }");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Object::registerLuaClass(state);
        EXPECT_TRUE(lua("local C = getClass('Object') return C.__getters.stock ~= before.read and "
                        "C.onClick ~= before.click and C.onClick == C.cpp_onClick")
                        .toBool());
        EXPECT_EQ(lua("return desk.stock .. ' ' .. shelf.stock").toString(), "3 99");
        // The replaced functions still work while a script holds them.
        EXPECT_EQ(lua("return before.read(desk)").toNumber(), 3);
    }
}

}  // namespace
