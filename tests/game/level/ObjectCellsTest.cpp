// What a level object holds of the level: the walk-grid cells it obstructs (following its
// visibility, its offsets and its place, given back exactly once), the cell its position lock
// reserves, its order with the order balloon, its message balloons, and what a copy of it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "tests/game/level/ObjectTestSupport.h"

namespace {

using objecttest::FakeOrder;
using objecttest::ObjectAppTest;

class ObjectCellsTest : public ObjectAppTest {
protected:
    void SetUp() override {
        ObjectAppTest::SetUp();
        if (HasFatalFailure()) return;
        grid = makeGrid();
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override {
        grid = nullptr;
        ObjectAppTest::TearDown();
    }

    // Every counted cell of the grid, row by row: "x,y" with "×n" for more than one; "-" for
    // none. position: the second counter instead of the obstruction counter.
    std::string lockedCells(bool position = false) const {
        std::string text;
        for (int32_t y = 0; y < grid->getGridHeight(); ++y) {
            for (int32_t x = 0; x < grid->getGridWidth(); ++x) {
                const GridNode* node = grid->getNode(x, y);
                const int32_t count = position ? node->positionLocks : node->obstructionLocks;
                if (count == 0) continue;
                text += (text.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
                if (count != 1) text += "x" + std::to_string(count);
            }
        }
        return text.empty() ? "-" : text;
    }
    // Makes the node obsolete and purges the game layer, so that the level holds it no more.
    void purge(QV::GameNode* node) {
        node->setObsolete(true);
        QV::GameNode::purgeObsolete(shop->getGameLayer());
    }

    Grid* grid = nullptr;
};

TEST_F(ObjectCellsTest, ObstructedCellsFollowVisibilityOffsetsAndPlace) {
    // At (25, 35): cell (2, 3) of cells of 10 units.
    QV::SmartPtr<Object> crate =
        makeObject("name = 'crate', x = 25, y = 35, obstructs = { { 0, 0 }, { x = 1, y = 0 }, { 0, -1 } }");
    ASSERT_NE(crate, nullptr);
    setGlobal("crate", crate.get());
    struct Step {
        const char* lua;
        const char* cells;
    };
    const Step steps[] = {
        {"", "2,2 2,3 3,3"},
        {"crate.visible = false", "-"},
        {"crate.visible = true", "2,2 2,3 3,3"},
        // Alpha alone changes nothing until the cells are worked out again.
        {"crate.alpha = 0", "2,2 2,3 3,3"},
        {"crate:calcSpriteObstructs()", "-"},
        {"crate.alwaysLockObstructPoints = true; crate:calcSpriteObstructs()", "2,2 2,3 3,3"},
        {"crate.visible = false", "2,2 2,3 3,3"},
        {"crate.alwaysLockObstructPoints = false; crate.visible = true; crate.alpha = 1; crate:calcSpriteObstructs()",
         "2,2 2,3 3,3"},
        // The setter replaces the offsets; given twice, the cells are counted once.
        {"crate.obstructs = { { 5, 5 } }", "7,8"},
        {"crate.obstructs = { { 5, 5 } }", "7,8"},
        // Offsets that leave the grid are skipped.
        {"crate.obstructs = { { -3, 0 }, { 100, 0 }, { 0, 7 }, { 7, 6 }, { 0, -4 } }", "9,9"},
        {"crate.obstructs = { { 0, 0 } }", "2,3"},
        // Moving takes the cells along.
        {"crate.x = 55", "5,3"},
        {"crate.y = 95", "5,9"},
        {"crate.obstructs = {}", "-"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lua);
        lua(s.lua);
        EXPECT_EQ(lockedCells(), s.cells);
    }
}

TEST_F(ObjectCellsTest, DescribedOffsetsAreAddedToThoseAlreadyThere) {
    // A description applied again appends; only the setter empties first.
    QV::SmartPtr<Object> crate = makeObject("name = 'crate', x = 25, y = 35, obstructs = { { 0, 0 } }");
    setGlobal("crate", crate.get());
    lua("crate:setup({ obstructs = { { 1, 1 } } })");
    EXPECT_EQ(crate->obstructs.size(), 2);
    EXPECT_EQ(lockedCells(), "2,3 3,4");
}

TEST_F(ObjectCellsTest, EveryLockIsGivenBackOnceWhenObjectsGo) {
    QV::SmartPtr<Object> a = makeObject("name = 'a', x = 25, y = 35, obstructs = { { 0, 0 }, { 1, 0 } }");
    QV::SmartPtr<Object> b =
        makeObject("name = 'b', x = 35, y = 35, obstructs = { { 0, 0 } }, alwaysLockObstructPoints = true");
    setGlobal("a", a.get());
    setGlobal("b", b.get());
    lua("a.positionLock = { 55, 65 }; b.positionLock = 'a'");
    EXPECT_EQ(lockedCells(), "2,3 3,3x2");
    EXPECT_EQ(lockedCells(true), "2,3 5,6") << "b's lock is at a's work position, its own place";

    // A copy takes the offsets but none of the locks.
    {
        QV::SmartPtr<Object> copy(new Object(*a));
        EXPECT_EQ(copy->obstructs.size(), 2);
        EXPECT_TRUE(copy->obstructedCells.empty());
        EXPECT_EQ(copy->positionLock, nullptr);
        EXPECT_EQ(copy->peekController(), nullptr);
    }
    EXPECT_EQ(lockedCells(), "2,3 3,3x2");

    a->setVisible(false);
    EXPECT_EQ(lockedCells(), "3,3");
    purge(a.get());
    a.reset();
    EXPECT_EQ(lockedCells(), "3,3");
    EXPECT_EQ(lockedCells(true), "2,3");
    purge(b.get());
    b.reset();
    EXPECT_EQ(lockedCells(), "-");
    EXPECT_EQ(lockedCells(true), "-");
}

TEST_F(ObjectCellsTest, LocksOfAGridInitialisedAgainCountNothing) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate', x = 25, y = 35, obstructs = { { 0, 0 } }");
    EXPECT_EQ(lockedCells(), "2,3");
    grid->init(4, 4, 10, 10);
    EXPECT_EQ(lockedCells(), "-");
    crate->calcSpriteObstructs();
    EXPECT_EQ(lockedCells(), "2,3");
    purge(crate.get());
    crate.reset();
    EXPECT_EQ(lockedCells(), "-");
}

TEST_F(ObjectCellsTest, APositionLockReservesOneCell) {
    QV::SmartPtr<Object> crate = makeObject("name = 'crate', x = 25, y = 35");
    setGlobal("crate", crate.get());
    struct Step {
        const char* lua;
        const char* cells;
    };
    const Step steps[] = {
        {"crate.positionLock = { 55, 65 }", "5,6"},
        {"crate.positionLock = { x = 55, y = 65 }", "5,6"},
        {"crate.positionLock = { 15, 15 }", "1,1"},
        // Points outside the grid take the nearest cell.
        {"crate.positionLock = { -40, 500 }", "0,9"},
        {"crate.positionLock = 'nothing here'", "-"},
        {"crate.positionLock = 'crate'", "2,3"},
        {"crate.positionLock = 7", "-"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lua);
        lua(s.lua);
        EXPECT_EQ(lockedCells(true), s.cells);
        EXPECT_EQ(lockedCells(), "-") << "the obstruction counter is another";
    }
}

TEST_F(ObjectCellsTest, TheOrderBalloonShowsWhileTheCurrentStepHasItems) {
    registerOrders();
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', x = 100, y = 100");
    setGlobal("desk", desk.get());
    lua("desk:createOrder({ items = { 3, 0, -1 } })");
    const boost::shared_ptr<iOrder> held = desk->getOrder();  // kept past its removal below
    auto* order = dynamic_cast<FakeOrder*>(held.get());
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(lua("return desk.order == desk.order and desk.order ~= nil").toBool());
    EXPECT_EQ(lua("return desk.order").getCppPointer(), static_cast<QV::LuaObject*>(order));

    struct Step {
        const char* what;
        int32_t current;  // the order's current step; -1: the order removed first
        bool animate;
        const char* calls;  // what the order was asked
        bool overhead;      // whether the balloon is the overhead afterwards
    };
    const Step steps[] = {
        {"3 items", 0, true, "show(2,10,animated) update(3) ", true},
        {"0 items", 1, true, "", false},
        {"3 items, still", 0, false, "show(2,10,still) update(3) ", true},
        {"a count below 0 leaves it", 2, true, "", true},
        {"a step out of range", 5, true, "", false},
        {"no order", -1, true, "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.current < 0) {
            lua("desk:removeOrder()");
            EXPECT_TRUE(lua("return desk.order == nil").toBool());
        } else {
            order->current = s.current;
            order->calls.clear();
        }
        lua(std::string("desk:updateOrderOverhead(") + (s.animate ? "true" : "false") + ")");
        if (s.current >= 0) {
            EXPECT_EQ(order->calls, s.calls);
        }
        EXPECT_EQ(desk->overhead != nullptr && desk->overhead == order->balloon, s.overhead);
    }

    // A new order replaces the old one; without a description it has one empty step. The slot
    // counts are the object's.
    lua("desk.orderMaxSlotCount = 12; desk.orderMaxHorizontalSlotCount = 4; desk:createOrder()");
    auto* fresh = dynamic_cast<FakeOrder*>(desk->getOrder().get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->calls, "empty ");
    EXPECT_EQ(fresh->steps, std::vector<int32_t>{0});
    fresh->steps = {2};
    lua("desk:updateOrderOverhead(false)");
    EXPECT_EQ(fresh->calls, "empty show(4,12,still) update(2) ");
    EXPECT_EQ(lua("return desk.orderMaxHorizontalSlotCount").toNumber(), 4);
    EXPECT_TRUE(lua("return desk.orderMaxSlotCount == nil").toBool()) << "a setter without a getter";
}

TEST_F(ObjectCellsTest, WithoutAnOrderClassNoOrderIsMade) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk'");
    setGlobal("desk", desk.get());
    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(lua("return desk:createOrder({ items = { 1 } }) == nil").toBool());
    EXPECT_EQ(desk->getOrder(), nullptr);
    EXPECT_NE(log.text().find("no class \"Order\""), std::string::npos) << log.text();
    lua("desk:updateOrderOverhead(true)");
    EXPECT_EQ(desk->overhead, nullptr);
}

TEST_F(ObjectCellsTest, MessageBalloonsAreNodesTheObjectLetsGoOf) {
    QV::SmartPtr<Object> desk = makeObject("name = 'desk', x = 100, y = 100");
    QV::SmartPtr<SpriteExt> note(shop->add(lua("return { class = 'SpriteExt', name = 'note' }")));
    ASSERT_NE(note, nullptr);
    setGlobal("desk", desk.get());
    // Not a table, or values that are no balloons: nothing happens, whenever it is asked.
    for (const char* value : {"5", "'dialogs'", "{ 1, 'two', {} }", "{ level:getSpriteExt('note') }"}) {
        SCOPED_TRACE(value);
        lua(std::string("desk.messageDialogs = ") + value + "; desk:calcMessagePosition(); desk.x = desk.x + 1");
        EXPECT_FALSE(note->isObsolete());
    }
    // When the object goes, the nodes among them go with it.
    purge(desk.get());
    desk.reset();
    EXPECT_TRUE(note->isObsolete());
}

}  // namespace
