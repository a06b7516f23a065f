// The shop's people and the cloth drop point as the level sees them so far: which of them are
// characters, the staff's "stationaryActive", the customer group with its main customer, and the
// drop point as a customer-group handler.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

using ShopPeopleTest = shoptest::ShopAppTest;

// Seven sprites go in through the level's own add path, three of them non-characters, and the list
// that getCharacters returns must hold just the four character classes, in the order they were
// added.
TEST_F(ShopPeopleTest, TheLevelCountsEveryKindOfCharacterAndNothingElse) {
    for (const char* className : {"Character", "KavCharacter", "StationaryCharacter", "Customer", "Tray",
                                  "DiscardedClothQueue", "Object"}) {
        // add yields null when the made sprite is not an Object, and the streamed class name tells
        // which description failed.
        ASSERT_NE(add<Object>(className, std::string("name = '") + className + "'"), nullptr) << className;
    }
    // Joining the names with spaces makes this check both which objects are counted and that they
    // come back in the order they were added.
    EXPECT_EQ(lua("local names = {} "
                  "for _, c in ipairs(level:getCharacters()) do names[#names + 1] = c.name end "
                  "return table.concat(names, ' ')")
                  .toString(),
              "Character KavCharacter StationaryCharacter Customer");

    // Each with its own Lua class, and sent home at the end of the shift.
    for (const char* name : {"Character", "KavCharacter", "StationaryCharacter", "Customer"}) {
        SCOPED_TRACE(name);
        // The cast succeeding for each of the four names shows that every one of these classes is
        // a Character.
        auto* character = dynamic_cast<Character*>(shop->findNamed(name));
        ASSERT_NE(character, nullptr);
        EXPECT_TRUE(character->needsToExitForLevelEnd);
        // Comparing metatables with getClass of the same name shows that each sprite keeps its own
        // Lua class rather than its base Character's.
        EXPECT_TRUE(lua(std::string("return getmetatable(level:getSpriteExt('") + name + "')) == getClass('" + name +
                        "')")
                        .toBool());
    }
}

// Writes from Lua follow Lua truthiness: only false and nil turn the flag off, while 0 and a
// non-empty string count as true.
TEST_F(ShopPeopleTest, StationaryActiveTakesLuaTruth) {
    QV::SmartPtr<StationaryCharacter> staff = add<StationaryCharacter>("StationaryCharacter", "name = 'cleaner'");
    ASSERT_NE(staff, nullptr);
    // A freshly made staff member starts active when its description does not say otherwise.
    EXPECT_TRUE(staff->stationaryActive);
    setGlobal("staff", staff.get());
    EXPECT_TRUE(lua("return staff.stationaryActive == true").toBool());

    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"false", false}, {"true", true}, {"nil", false}, {"0", true}, {"'no'", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The field is first set to the opposite of the expected value, so a Lua write that did
        // nothing would fail the check.
        staff->stationaryActive = !c.expected;
        lua(std::string("staff.stationaryActive = ") + c.value);
        EXPECT_EQ(staff->stationaryActive, c.expected);
        // Reading back through Lua gives a plain boolean with the same value, not the value that
        // was written.
        EXPECT_EQ(lua("return staff.stationaryActive").toBool(), c.expected);
    }

    // From a description, as the level makes its staff.
    QV::SmartPtr<StationaryCharacter> resting =
        add<StationaryCharacter>("StationaryCharacter", "name = 'entertainer', stationaryActive = false");
    ASSERT_NE(resting, nullptr);
    // A stationaryActive field in the description overrides the default of true.
    EXPECT_FALSE(resting->stationaryActive);
}

TEST_F(ShopPeopleTest, AGroupsFirstMemberIsItsMainCustomerWhileItLives) {
    QV::SmartPtr<CustomerGroup> group = make<CustomerGroup>("CustomerGroup", "name = 'group'");
    ASSERT_NE(group, nullptr);
    shop->getGameLayer()->addChild(group.get());
    QV::SmartPtr<Customer> anna = add<Customer>("Customer", "name = 'anna'");
    QV::SmartPtr<Customer> ben = add<Customer>("Customer", "name = 'ben'");
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    // Before any addCustomer, the group has no main customer, no handler, and the customer has no
    // group.
    EXPECT_EQ(group->getMainCustomer(), nullptr);
    EXPECT_EQ(group->handler, nullptr);
    EXPECT_EQ(anna->getGroup(), nullptr);

    group->addCustomer(anna.get());
    // A null customer is skipped, so the size read below is 2 after three calls.
    group->addCustomer(nullptr);
    group->addCustomer(ben.get());
    // The main customer is the first one added.
    EXPECT_EQ(group->getMainCustomer(), anna.get());
    EXPECT_EQ(anna->getGroup(), group.get());
    EXPECT_EQ(ben->getGroup(), group.get());
    setGlobal("group", group.get());
    EXPECT_EQ(lua("return group.size").toNumber(), 2.0);
    EXPECT_TRUE(lua("return #group.customers == 2 and group.customers[1].name == 'anna' and "
                    "group.customers[2].name == 'ben'")
                    .toBool());

    // The first member gone: no main customer, not the next one.
    anna->setObsolete(true);
    // Purging the game layer takes the obsolete anna off the level, and clearing the test's own
    // pointer lets her be destroyed; the group must not hand the role to ben.
    QV::GameNode::purgeObsolete(shop->getGameLayer());
    anna = nullptr;
    EXPECT_EQ(group->getMainCustomer(), nullptr);
}

TEST_F(ShopPeopleTest, ACustomerLetsGoOfAGroupThatIsGone) {
    QV::SmartPtr<Customer> anna = add<Customer>("Customer", "name = 'anna'");
    ASSERT_NE(anna, nullptr);
    QV::WeakPtr<CustomerGroup> watch;
    {
        QV::SmartPtr<CustomerGroup> group = make<CustomerGroup>("CustomerGroup");
        ASSERT_NE(group, nullptr);
        group->addCustomer(anna.get());
        // The weak pointer watches the group without owning it, so its expiry shows when the group
        // is destroyed.
        watch = group;
        EXPECT_EQ(anna->getGroup(), group.get());
    }
    // Leaving the block dropped the only strong pointer, so the customer's link to the group does
    // not keep it alive.
    EXPECT_TRUE(watch.expired());
    // After the group is destroyed, getGroup answers null instead of a dangling pointer.
    EXPECT_EQ(anna->getGroup(), nullptr);
}

TEST_F(ShopPeopleTest, TheClothDropPointIsAHandlerWithoutFreePlaces) {
    QV::SmartPtr<DiscardedClothQueue> drop =
        add<DiscardedClothQueue>("DiscardedClothQueue", "name = 'DiscardedClothQueue'");
    ASSERT_NE(drop, nullptr);
    // Found the way the level finds handlers: a node of the game layer, cast at run time.
    QV::GameNode* node = shop->findNamed("DiscardedClothQueue");
    // The drop point has to be found through the game layer as a plain GameNode and cast at run
    // time, the same way the level finds its handlers.
    auto* handler = dynamic_cast<CustomerGroupHandler*>(node);
    ASSERT_NE(handler, nullptr);
    // The drop point never offers places to a group.
    EXPECT_EQ(handler->getFreePlaces(), 0);
    EXPECT_EQ(handler->getHandlerName(), "DiscardedClothQueue");
    drop->setName("drop");
    // The handler name is read from the node's current name on each call, so a rename shows at
    // once.
    EXPECT_EQ(handler->getHandlerName(), "drop");
    // A Tray cast the same way is not a handler, so the cast gives null.
    EXPECT_EQ(dynamic_cast<CustomerGroupHandler*>(static_cast<QV::GameNode*>(add<Tray>("Tray").get())), nullptr);
}

}  // namespace
