// The Lua class "Object": callbacks described as functions or code text (text that does not
// compile fails later as nil, never a crash), the built-ins under their second names, the
// conversions of the bound members, and wrong-kind arguments that convert instead of failing.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaVar.h"
#include "game/level/ObjectController.h"
#include "platform/system/Log.h"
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

class ObjectLuaTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("ClickingObject",
                                                 boost::make_shared<QV::NodeFactory<ClickingObject>>());
    }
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

}  // namespace
