#pragma once
// The customer tests' shop: the sprite looks tests' application with the customer's icons
// ("pay_icon" of four frames, "think_icon", "big_heart", "thunder" of three frames) and recording
// sounds, a running level that answers as a shift (or, made with ShiftKind::None, a plain level),
// the order class, and customers made from descriptions whose leave hook writes each call into
// the Lua global "leaves".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Station.h"
#include "game/shop/iShopShift.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace customertest {

// A running shift as far as a customer asks: whether it is ending, whether an order was placed,
// the exit it draws and its cloth drop point.
class VisitShift : public looks::AnsweringLevel, public iShopShift {
public:
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return QV::utf8string(); }
    void requestExitAllCharacters() override {}
    bool isFirstOrderPlaced() const override { return firstOrder; }
    void markFirstOrderPlaced() override { firstOrder = true; }
    bool hasShiftFinished() const override { return finished; }
    int32_t randomExitIndex() const override { return exitIndex; }
    CustomerGroupHandler* discardedClothHandler() const override { return dropPoint; }

    ProductCatalogue catalogue;
    bool firstOrder = false;
    bool finished = false;
    int32_t exitIndex = 0;
    CustomerGroupHandler* dropPoint = nullptr;
};

// A station that takes groups and notes the customers handed to it.
class NotingHandler : public Object, public CustomerGroupHandler {
public:
    QV::utf8string getHandlerName() const override { return getName(); }
    void handleCustomer(Customer* customer) override { taken.push_back(customer); }
    std::vector<Customer*> taken;
};

enum class ShiftKind { Shift, None };

class CustomerFixture : public looks::LooksTest {
protected:
    void startShop(ShiftKind kind) {
        state = app->getLuaState();
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerFactory("CustomerGroup", boost::make_shared<QV::NodeFactory<CustomerGroup>>());
        registry->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<Order>>());
        Order::registerLuaClass(state);
        const std::vector<looks::ImageSpec> images = {{"pay_icon", "gamescene", 4, 20, 20},
                                                      {"think_icon", "gamescene", 1, 20, 20},
                                                      {"big_heart", "gamescene", 1, 20, 20},
                                                      {"thunder", "gamescene", 3, 20, 20}};
        if (kind == ShiftKind::Shift) {
            shift = start<VisitShift>(images);
            shop = shift;
            for (const char* name : {"#skirt", "#hat"}) shift->catalogue.add(name);
        } else {
            shop = start(images);
        }
        ASSERT_NE(shop, nullptr);
        write("script/customersounds.lua",
              "resourceList = {\n"
              "  { id = 'sound_customer_annoyed', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "  { id = 'sound_customer_angry', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "  { id = 'sound_customer_wants_to_pay', class = 'RecordingSound', file = 'none.ogg', sections = 'sounds' },\n"
              "  { id = 'customer_leaves', class = 'RecordingSound', file = 'none.ogg', sections = 'sounds' },\n"
              "}\n");
        app->getResourceManager()->addResourceList("script/customersounds.lua");
        app->getResourceManager()->loadResourceLists();
        // Tuning values are the numbers themselves.
        lua("function level:getDifficultyValue(v) return v end");
        lua("leaves = {}");
        looks::RecordingSound::requests().clear();
    }

    // A customer of the level made from the description's fields (inside the braces, after the
    // class), whose "queueLeaveRoomTask" records its call in "leaves" unless noLeaveHook.
    QV::SmartPtr<Customer> customer(const std::string& fields = "", bool noLeaveHook = false) {
        SpriteExt* made = shop->add(lua("return { class = 'Customer', name = 'ann', x = 400, y = 300, " + fields + " }"));
        QV::SmartPtr<Customer> typed(dynamic_cast<Customer*>(made));
        if (typed && !noLeaveHook) {
            setGlobal("made", typed.get());
            lua("made.queueLeaveRoomTask = function(self, n, exit, done) "
                "  leaves[#leaves + 1] = { self = self, n = n, exit = exit, done = done } end");
        }
        return typed;
    }

    // An order of the description, not given to anyone.
    boost::shared_ptr<Order> order(const std::string& descCode) {
        boost::shared_ptr<QV::BaseObject> made = app->getObjectFactory()->createShared("Order", lua("return " + descCode));
        return boost::dynamic_pointer_cast<Order>(made);
    }

    int sounds(const std::string& name) { return looks::RecordingSound::requests()[name]; }
    int leaveCount() { return static_cast<int>(lua("return #leaves").toNumber()); }

    QV::LuaState* state = nullptr;
    Level* shop = nullptr;
    VisitShift* shift = nullptr;
};

}  // namespace customertest
