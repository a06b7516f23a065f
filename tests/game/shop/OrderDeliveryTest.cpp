// Orders against a shift's catalogue and a tray: which names a description keeps, which tray
// products a step takes (and the triggers it fires), what the level's "onDeliver" decides, the
// counts, and bad input (no tray, no trigger function, garbage descriptions).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "game/shop/Customer.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"
#include "platform/system/Log.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace ordertest {

// A running shift as the shop sees it: a level with a catalogue of its own.
class CatalogueLevel : public looks::AnsweringLevel, public iShopShift {
public:
    // The catalogue is what orders check their "#" names against; the other two overrides only
    // give fixed answers.
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return "icons"; }
    void requestExitAllCharacters() override {}
    ProductCatalogue catalogue;
};

class OrderShiftTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        // Tray and Customer are built from Lua tables through shift->add. Order gets a shared
        // factory and its Lua class, so order:deliver and the step methods can be called from Lua.
        registry->registerFactory("Tray", boost::make_shared<QV::NodeFactory<Tray>>());
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<Order>>());
        Order::registerLuaClass(app->getLuaState());
        shift = start<CatalogueLevel>({});
        ASSERT_NE(shift, nullptr);
        // The catalogue knows only these three names; "#cap" serves as the unknown name in the
        // tests.
        for (const char* name : {"#shirt", "#hat", "#dress"}) shift->catalogue.add(name);
        // The cast gives null unless the table built a Tray, and the assert then stops the test.
        tray = QV::SmartPtr<Tray>(dynamic_cast<Tray*>(shift->add(lua("return { class = 'Tray', name = 'tray' }"))));
        ASSERT_NE(tray, nullptr);
        setGlobal("tray", tray.get());
        // The Lua hooks reach the level through this global: fireTrigger is stored on it below,
        // and onDeliver is stored on it in the tests.
        setGlobal("level", shift);
        // The level's hooks note what they hear.
        lua("heard = {} "
            "level.fireTrigger = function(self, name, item, stored) "
            "  heard[#heard + 1] = name .. ':' .. item .. '>' .. stored end");
    }
    void TearDown() override {
        tray = nullptr;
        shift = nullptr;
        LooksTest::TearDown();
    }

    // Each call rebinds the global "order" to the newest order's Lua table. Lua snippets that
    // follow therefore act on the order made last, whichever C++ variable holds it.
    boost::shared_ptr<Order> orderOf(const std::string& description) {
        auto order = boost::make_shared<Order>();
        order->setup(lua("return " + description));
        app->getLuaState()->getGlobals()["order"] = order->getLuaTable();
        return order;
    }
    // Every product is a bare sprite whose name is its catalogue name, brackets included.
    void putOnTray(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
            product->setName(name);
            tray->appendProduct(product.get());
        }
    }
    // Lists the names in tray order, with spaces between them.
    std::string onTray() const {
        std::string text;
        for (const auto& product : tray->getProducts()) text += (text.empty() ? "" : " ") + product->getName().str();
        return text;
    }
    // Each record of the fireTrigger hook reads "name:item>stored".
    std::string heard() { return lua("return table.concat(heard, ' ')").toString().str(); }
    static std::string joined(const QV::QVVector<QV::utf8string>& names) {
        std::string text;
        for (const QV::utf8string& name : names) text += (text.empty() ? "" : " ") + name.str();
        return text;
    }

    CatalogueLevel* shift = nullptr;
    QV::SmartPtr<Tray> tray;
};

TEST_F(OrderShiftTest, HashNamesTheCatalogueDoesNotKnowAreLeftOut) {
    struct Case {
        const char* description;
        const char* expected;  // the steps' names, steps apart by ";"
    };
    // A name without "#" gets one added and is kept unchecked, so "shirt" becomes "#shirt". "#cap"
    // is dropped as unknown, and "#cap[red]" is checked as "#cap", while "#shirt[red]" keeps its
    // brackets. A table step with no names adds no step. In the mixed case only the entry keyed
    // 2.5 yields "#hat".
    const Case cases[] = {
        {"{ items = { 'shirt', '#hat' } }", "#shirt #hat"},
        {"{ items = { 'shirt', '#cap' } }", "#shirt"},        // names without "#" are never checked
        {"{ items = { '#cap' } }", ""},                        // nothing left: no step
        {"{ items = { '#shirt[red]', '#cap[red]' } }", "#shirt[red]"},  // checked stripped too
        {"{ steps = { { 'shirt' }, 'hat', {} } }", "#shirt;#hat"},
        {"{ steps = { '#cap' } }", "#cap"},                    // a string step is always kept
        {"{ steps = { '' } }", ""},
        {"{ steps = { { { 'hat' } }, { x = {} }, 5, true, { [2.5] = 'hat' } } }", "#hat"},
        {"{ items = { { '#hat' }, 7, print } }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        boost::shared_ptr<Order> order = orderOf(c.description);
        std::string text;
        // Steps are joined with ";" and their names with spaces, so an empty step would still show
        // as an empty part.
        for (int i = 0; i < order->steps.size(); ++i) {
            text += (i ? ";" : "") + joined(order->steps[i]->productNames);
        }
        EXPECT_EQ(text, c.expected);
    }
    // A string step, even empty, is one step; garbage makes none.
    EXPECT_EQ(orderOf("{ steps = { '' } }")->steps.size(), 1);
    // Without the 2.5-keyed entry the same garbage makes no step, and currentStep is then null.
    EXPECT_EQ(orderOf("{ steps = { { { 'hat' } }, 5, true } }")->steps.size(), 0);
    EXPECT_EQ(orderOf("{ steps = { { { 'hat' } }, 5, true } }")->currentStep(), nullptr);
}

TEST_F(OrderShiftTest, EachTrayItemTakesTheFirstNameItMatches) {
    struct Case {
        const char* step;
        std::initializer_list<const char*> tray;
        const char* delivered;  // the Lua result joined, "nil" for nil
        const char* left;       // the step's names left
        const char* trayAfter;
        const char* triggers;
    };
    // Each tray item, in tray order, has its brackets stripped and takes the first step name equal
    // to the result; step names keep their brackets. In the first case "#shirt[red]" takes
    // "#shirt", so the plain "#shirt" on the tray meets only "#shirt[red]" and stays. The
    // delivered list holds tray names, and the trigger's last field holds the step name matched.
    const Case cases[] = {
        {"'#shirt', '#shirt[red]'", {"#shirt[red]", "#shirt"}, "#shirt[red]", "#shirt[red]", "#shirt",
         "orderDelivered:#shirt[red]>#shirt"},
        {"'#shirt', '#shirt'", {"#shirt", "#shirt"}, "#shirt #shirt", "", "",
         "orderDelivered:#shirt>#shirt orderDelivered:#shirt>#shirt"},
        {"'#hat', '#shirt'", {"#dress", "#shirt", "#hat"}, "#shirt #hat", "", "#dress",
         "orderDelivered:#shirt>#shirt orderDelivered:#hat>#hat"},
        {"'#hat'", {"#shirt"}, "nil", "#hat", "#shirt", ""},
        {"'#shirt[red]'", {"#shirt"}, "nil", "#shirt[red]", "#shirt", ""},  // only the item is stripped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The cases share the fixture's tray and hook records, so both are reset first.
        lua("heard = {}");
        while (!tray->getProducts().empty()) tray->removeProduct(tray->getProducts()[0].get(), nullptr);
        boost::shared_ptr<Order> order = orderOf(std::string("{ items = { ") + c.step + " } }");
        putOnTray(c.tray);
        // deliver gives nil when no item matched, which the snippet turns into "nil".
        EXPECT_EQ(lua("local d = order:deliver(nil, tray) return d and table.concat(d, ' ') or 'nil'").toString(),
                  c.delivered);
        // The step is still current after all its names have been delivered.
        EXPECT_EQ(joined(order->currentStep()->productNames), c.left);
        EXPECT_EQ(onTray(), c.trayAfter);
        EXPECT_EQ(heard(), c.triggers);
    }
}

TEST_F(OrderShiftTest, StepCallsFromLua) {
    // 'shirts' becomes "#shirts", so the step holds four names.
    boost::shared_ptr<Order> order = orderOf("{ items = { '#shirt', '#hat', 'shirts', '#shirt[red]' } }");
    lua("step = order.currentStep");
    // Counting finds the stripped name inside every remaining name, over all steps.
    EXPECT_EQ(lua("return step:countProduct('#shirt[blue]')").toNumber(), 3.0);
    // '#shirt[blue]' is stripped to "#shirt", which is found in "#shirt", "#shirts" and
    // "#shirt[red]", giving 3. At order level 'shirt' matches the same three, and '' is inside all
    // four names.
    EXPECT_EQ(lua("return order:countProduct('shirt')").toNumber(), 3.0);
    EXPECT_EQ(lua("return step:countProduct('')").toNumber(), 4.0);
    // Without "#" nothing matches; without the flag nothing is recorded or fired.
    EXPECT_FALSE(lua("return step:removeProduct('shirt')").toBool());
    // The exact name "#shirt" is removed, leaving "#hat", "#shirts" and "#shirt[red]".
    EXPECT_TRUE(lua("return step:removeProduct('#shirt')").toBool());
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(lua("return #step.deliveredProductNames").toNumber(), 0.0);
    EXPECT_TRUE(lua("return step:removeProduct('#hat', true)").toBool());
    EXPECT_EQ(heard(), "orderDelivered:#hat>#hat");
    // deliverAll moves the rest without triggers; numProducts keeps every name added.
    lua("step:addProduct('dress') step:deliverAll()");
    EXPECT_EQ(heard(), "orderDelivered:#hat>#hat");
    // "#hat" came from the flagged removal; "#shirts", "#shirt[red]" and the added "#dress" came
    // from deliverAll.
    EXPECT_EQ(lua("return table.concat(step.deliveredProductNames, ' ')").toString(), "#hat #shirts #shirt[red] #dress");
    // The 5 includes "#shirt", dropped without the flag. It shows in originalProductNames but in
    // neither delivered list, so the order counts 4 delivered.
    EXPECT_EQ(lua("return step.numProductsLeft .. '/' .. step.numProducts").toString(), "0/5");
    EXPECT_EQ(lua("return table.concat(step.originalProductNames, ' ')").toString(),
              "#shirt #hat #shirts #shirt[red] #dress");
    EXPECT_EQ(lua("return table.concat(order.allDeliveredProductNames, ' ')").toString(),
              "#hat #shirts #shirt[red] #dress");
    EXPECT_EQ(order->countDeliveredProducts(), 4);
    // The lists are new tables on every read: changing one changes nothing.
    lua("local names = step.originalProductNames names[1] = 'x'");
    EXPECT_EQ(lua("return step.originalProductNames[1]").toString(), "#shirt");
}

TEST_F(OrderShiftTest, CountingCoversExactNamesOnly) {
    boost::shared_ptr<Order> order = orderOf("{ items = { '#shirt', '#hat', '#hat' } }");
    putOnTray({"#shirt[red]", "#hat", "#dress"});
    QV::QVVector<QV::utf8string> missing;
    // Counting compares names exactly: "#shirt[red]" does not count for "#shirt". The one "#hat"
    // covers one of the two, so "#shirt" and the other "#hat" are listed as missing.
    EXPECT_EQ(order->countItemsToDeliver(tray.get(), &missing), 1);
    EXPECT_EQ(joined(missing), "#shirt #hat");
    EXPECT_EQ(lua("return order:countItemsToDeliver(tray)").toNumber(), 1.0);
    EXPECT_EQ(lua("return order:countItemsToDeliver(nil)").toNumber(), 0.0);
    // A Lua argument that is no tray counts nothing.
    EXPECT_EQ(lua("return order:countItemsToDeliver(order)").toNumber(), 0.0);
    // ... while delivering strips the item's brackets.
    EXPECT_EQ(lua("return #order:deliver(nil, tray)").toNumber(), 2.0);
    // No current step: nothing counted or delivered.
    order->currentStepIndex = 3;
    // Index 3 is past the single step, so the tray keeps the earlier "#dress" and the new "#hat".
    putOnTray({"#hat"});
    EXPECT_EQ(order->countItemsToDeliver(tray.get(), nullptr), 0);
    EXPECT_TRUE(lua("return order:deliver(nil, tray) == nil").toBool());
    EXPECT_EQ(onTray(), "#dress #hat");
}

TEST_F(OrderShiftTest, OnlyTrueFromOnDeliverKeepsTheProductsOnTheTray) {
    QV::SmartPtr<Customer> customer(
        dynamic_cast<Customer*>(shift->add(lua("return { class = 'Customer', name = 'guest' }"))));
    ASSERT_NE(customer, nullptr);
    setGlobal("guest", customer.get());
    std::vector<std::string> thrownTo;
    // Records each product the tray removes and the target it goes to, with "none" when there is
    // no target.
    auto connection = tray->connectProductRemoved([&thrownTo](QV::Sprite* entry, QV::GameNode* target) {
        thrownTo.push_back(entry->getName().str() + ">" + (target ? target->getName().str() : "none"));
        return false;
    });
    struct Case {
        const char* answer;
        const char* target;
        const char* trayAfter;
        const char* thrown;
    };
    // Only boolean true from onDeliver keeps the delivered products on the tray. Any other answer
    // removes them toward the target, which is reported as none when it is nil or not a customer.
    const Case cases[] = {
        {"1", "guest", "#dress", "#shirt>guest"},
        {"'yes'", "tray", "#dress", "#shirt>none"},  // a target that is no customer
        {"true", "guest", "#dress #shirt", ""},
        {"nil", "nil", "#dress", "#shirt>none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        thrownTo.clear();
        while (!tray->getProducts().empty()) tray->removeProduct(tray->getProducts()[0].get(), nullptr);
        // The emptying loop above also fires the removal handler, so its records are cleared
        // again.
        thrownTo.clear();
        putOnTray({"#dress", "#shirt"});
        boost::shared_ptr<Order> order = orderOf("{ items = { '#shirt' } }");
        // onDeliver hears the order, the matched names and the target. heardDeliver notes whether
        // the order is the current global one and whether the target is the one passed.
        lua(std::string("heardDeliver = nil level.onDeliver = function(self, o, names, target) "
                        "  heardDeliver = (o == order) and table.concat(names, ',') .. '@' .. tostring(target == ") +
            c.target + ") return " + c.answer + " end");
        // Whatever onDeliver answers, deliver returns the delivered "#shirt".
        EXPECT_EQ(lua(std::string("return order:deliver(") + c.target + ", tray)[1]").toString(), "#shirt");
        EXPECT_EQ(lua("return heardDeliver").toString(), "#shirt@true");
        EXPECT_EQ(onTray(), c.trayAfter);
        std::string thrown;
        for (const std::string& t : thrownTo) thrown += t;
        EXPECT_EQ(thrown, c.thrown);
    }
    // Nothing matching: nil, but onDeliver still hears an empty array.
    boost::shared_ptr<Order> unmatched = orderOf("{ items = { '#hat' } }");
    lua("level.onDeliver = function(self, o, names) heardDeliver = #names return false end");
    // "order" now names the unmatched order, whose "#hat" is not on the tray.
    EXPECT_TRUE(lua("return order:deliver(nil, tray) == nil").toBool());
    EXPECT_EQ(lua("return heardDeliver").toNumber(), 0.0);
    // The handler captures thrownTo by reference, so it is disconnected before that vector goes
    // out of scope.
    connection.disconnect();
}

TEST_F(OrderShiftTest, TheCustomersDeliveryFillsItsListsAndLeavesTheTrayAlone) {
    boost::shared_ptr<Order> order = orderOf("{ items = { '#shirt', '#hat' } }");
    putOnTray({"#shirt[red]", "#dress", "#hat"});
    QV::QVVector<QV::SmartPtr<QV::Sprite>> delivered;
    QV::QVVector<QV::utf8string> matched;
    // With no onDeliver on the level the call returns false. matched gets the step names and
    // delivered gets the tray sprites with brackets kept, while the tray keeps every product and
    // the triggers still fire.
    EXPECT_FALSE(order->deliverFromTray(tray.get(), QV::LuaVar(), delivered, matched)) << "no onDeliver";
    EXPECT_EQ(joined(matched), "#shirt #hat");
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0]->getName(), "#shirt[red]");
    EXPECT_EQ(onTray(), "#shirt[red] #dress #hat");
    EXPECT_EQ(heard(), "orderDelivered:#shirt[red]>#shirt orderDelivered:#hat>#hat");

    boost::shared_ptr<Order> again = orderOf("{ items = { '#dress' } }");
    lua("level.onDeliver = function() return true end");
    // The call returns true once onDeliver answers true; a null tray gives false.
    EXPECT_TRUE(again->deliverFromTray(tray.get(), QV::LuaVar(), delivered, matched));
    EXPECT_FALSE(again->deliverFromTray(nullptr, QV::LuaVar(), delivered, matched));
}

TEST_F(OrderShiftTest, AMissingTriggerFunctionIsLoggedPerItemAndTheDeliveryGoesOn) {
    lua("level.fireTrigger = nil");
    boost::shared_ptr<Order> order = orderOf("{ items = { '#shirt', '#hat' } }");
    putOnTray({"#shirt", "#hat"});
    // Collects the log output from here to the end of the test.
    platform::sys::ScopedLogCapture log;
    // Both items are delivered and leave the tray even though each trigger call fails.
    EXPECT_EQ(lua("return #order:deliver(nil, tray)").toNumber(), 2.0);
    EXPECT_EQ(order->currentStep()->numProductsLeft(), 0);
    EXPECT_EQ(joined(order->currentStep()->deliveredProductNames), "#shirt #hat");
    EXPECT_EQ(onTray(), "");
    // One failed call reported for each delivered item.
    const std::string text = log.text();
    int failures = 0;
    // Counts every occurrence by searching again from one character past the last hit.
    for (size_t at = text.find("attempt to call a nil value"); at != std::string::npos;
         at = text.find("attempt to call a nil value", at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 2) << text;

    // A trigger that fails is reported the same way; a nil tray delivers nothing.
    lua("level.fireTrigger = function() error('broken trigger') end");
    // The global "order" now refers to this order, so the Lua calls below act on it.
    boost::shared_ptr<Order> broken = orderOf("{ items = { '#dress' } }");
    putOnTray({"#dress"});
    EXPECT_EQ(lua("return order:deliver(nil, tray)[1]").toString(), "#dress");
    EXPECT_TRUE(lua("return order:deliver(nil, nil) == nil").toBool());
}

}  // namespace ordertest
