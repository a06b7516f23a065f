// The hero's order guidance: which requests a new order makes once its delivery hint has been
// shown (one chain per missing product occurrence, segments nested from the last to the first,
// custom designs through their slot), how the tray, its queue, the dispensers' stock and the
// sewing machines withdraw and renew them, and that every record goes with its request, also
// when a signal is being emitted while the tree is revoked.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"
#include "game/level/LevelLayer.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/SewingMachine.h"
#include "game/shop/SewingTemplate.h"
#include "game/shop/TrayQueue.h"
#include "platform/system/Log.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/shop/HeroShiftSupport.h"
#include "tests/game/shop/HintTreeText.h"

namespace {

// Tests which requests the hero makes for a customer's order and how they come and go. Each test
// sets the order of customer "ann" through order(), which also calls Hero::requestDeliveryHints,
// and takes the delivery hint for showing with showDelivery(). It then drives the tray, its queue,
// the dispensers' stock or a sewing machine directly and compares tree(), the hint manager's roots
// as text, with the expected nesting; a star appears once the delivery hint has been taken.
// Hero::liveHintRecords() counts records across tests, so SetUp notes the count, and TearDown
// clears the manager and requires the count to be back to it.
class HeroHintsTest : public herotest::HeroShiftTest {
protected:
    void SetUp() override {
        HeroShiftTest::SetUp();
        // The base fixture may already have failed fatally, and then the shift and application
        // cannot be relied on.
        if (HasFatalFailure()) return;
        // The record count is not reset between tests, so each check compares with the count taken
        // here, before this fixture adds anything.
        baseline = Hero::liveHintRecords();
        // Each hint kind used below gets an empty settings table before loadSettings reads them;
        // one test changes the delivery kind and loads again.
        lua("ArrowHints = { DeliverToCustomer = {}, MakeIngredient = {}, MakeCompoundIngredient = {}, Restock = {} } "
            "DialogHints = {}");
        hints = KavPlayer::current()->hintManager.get();
        ASSERT_NE(hints, nullptr);
        hints->loadSettings();
        // Compound products join their segments with '#'; the nested chains the tests expect are
        // built from these segments.
        for (const char* name : {"#shirt", "#shirt#red", "#shirt#blue", "#hat", "#gown", "#dress", "#coat"}) {
            shift->catalogue.add(name);
        }
        hero = add<Hero>("Hero", "name = 'hero'");
        ASSERT_NE(hero, nullptr);
        shift->setHero(hero.get());
        tray = addTray();
        // Buttons exist for the segments shirt, red and hat and for design slot custom2, but not
        // for blue, gown, dress or coat; several cases depend on these gaps.
        for (const char* name : {"shirt", "red", "hat", "custom2"}) {
            buttons.push_back(add<IngredientButton>("IngredientButton", std::string("name = '") + name + "'"));
        }
        customer = add<Customer>("Customer", "name = 'ann'");
        ASSERT_NE(customer, nullptr);
    }
    void TearDown() override {
        // Clearing first lets any request still standing release its records before the count is
        // checked.
        if (hints) hints->clearAll();
        EXPECT_EQ(Hero::liveHintRecords(), baseline) << "every record goes with its request";
        // The fixture's references are dropped before the base TearDown, which runs last.
        customer = nullptr;
        hero = nullptr;
        tray = nullptr;
        buttons.clear();
        HeroShiftTest::TearDown();
    }

    // Returns the first button with that name, or nullptr if none was added.
    IngredientButton* button(const std::string& name) {
        for (const auto& made : buttons) {
            if (made->getName().str() == name) return made.get();
        }
        return nullptr;
    }
    // The customer's order of those products, and the hero's request for it.
    void order(const std::string& items) {
        // Each call makes a new order that replaces the customer's current one. For example, items
        // "'#shirt', '#hat'" becomes the Lua table { items = { '#shirt', '#hat' } }, and an empty
        // string gives an order with no products.
        auto made = boost::make_shared<Order>();
        made->setup(lua("return { items = { " + items + " } }"));
        customer->order = made;
        // This adds only the delivery hint; the product chains are added once the hint has been
        // taken for showing.
        Hero::requestDeliveryHints(*customer);
    }
    // The delivery hint picked for showing, as the hint display does.
    Hint* showDelivery() { return hints->takeNextHint(); }
    void putOnTray(const char* name) {
        // A bare sprite is enough, because the tray and the hints match products by name.
        QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
        product->setName(name);
        tray->appendProduct(product.get());
    }
    // Removes only the first product with that name and does nothing if none is on the tray.
    void takeFromTray(const char* name) {
        for (const auto& product : tray->getProducts()) {
            if (product->getName().str() == name) {
                // A reference is held across the removal so the sprite stays valid while the
                // removal signals run.
                QV::SmartPtr<QV::Sprite> held = product;
                tray->removeProduct(held.get(), customer.get());
                return;
            }
        }
    }
    TrayQueue& queue() { return *tray->getQueue(hero.get()); }

    std::string tree() const { return herotest::hintTree(*hints); }

    hinttest::RecordingHintPresenter presenter;
    HintManager* hints = nullptr;
    int32_t baseline = 0;
    QV::SmartPtr<Hero> hero;
    QV::SmartPtr<Tray> tray;
    QV::SmartPtr<Customer> customer;
    std::vector<QV::SmartPtr<IngredientButton>> buttons;
};

TEST_F(HeroHintsTest, EachMissingOccurrenceGetsAChainFromItsLastSegmentToItsFirst) {
    // The expected chains follow from these settings. 2.7 is truncated to slot custom2. 'two' is
    // not a number, so the product keeps its own name, which has no button. 1e12 names no slot.
    lua("level.productSettings = { ['#gown'] = { customClothIndex = 2.7 }, ['#dress'] = { customClothIndex = 'two' }, "
        "  ['#coat'] = { customClothIndex = 1e12 } }");
    struct Case {
        const char* items;
        const char* chains;  // the delivery hint's children
    };
    const Case cases[] = {
        {"'#shirt#red', '#shirt#red'",
         "MakeCompoundIngredient@red[MakeCompoundIngredient@shirt] MakeCompoundIngredient@red[MakeCompoundIngredient@shirt]"},
        {"'#shirt'", "MakeIngredient@shirt"},
        {"'#hat', '#shirt', '#hat'", "MakeIngredient@hat MakeIngredient@shirt MakeIngredient@hat"},  // step order
        {"'#gown'", "MakeIngredient@custom2"},                    // the design's slot, truncated
        {"'#dress'", ""},                                         // not a number: its own name, no button
        {"'#shirt#blue'", "MakeCompoundIngredient@shirt"},        // no button for the last segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        order(c.items);
        EXPECT_EQ(tree(), "DeliverToCustomer@ann") << "nothing more before it is shown";
        ASSERT_NE(showDelivery(), nullptr);
        const std::string chains = c.chains;
        EXPECT_EQ(tree(), "DeliverToCustomer*@ann" + (chains.empty() ? "" : "[" + chains + "]"));
        // Clearing after each case returns the record count to the baseline, so the next case
        // starts from an empty tree.
        hints->clearAll();
        EXPECT_EQ(Hero::liveHintRecords(), baseline);
    }
    // An index out of range names no slot: logged, no chain.
    platform::sys::ScopedLogCapture capture;
    order("'#coat'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann");
    EXPECT_NE(capture.text().find("customClothIndex"), std::string::npos) << capture.text();
}

TEST_F(HeroHintsTest, NothingIsRequestedWithoutAnOrderProductsATrayOrAProfile) {
    // A customer without an order, and then an order with no products, request nothing at all.
    Hero::requestDeliveryHints(*customer);
    order("");
    EXPECT_EQ(tree(), "") << "no order, then an order without products";

    shift->tray = nullptr;
    order("'#shirt'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann") << "a hero without a tray gets no chain";
    hints->clearAll();
    shift->tray = tray.get();

    const auto profile = app->getPlayerManager()->current;
    // Without a current profile not even the delivery hint is requested. The profile is restored
    // before tree() so only the request is affected.
    app->getPlayerManager()->current = nullptr;
    order("'#shirt'");
    app->getPlayerManager()->current = profile;
    EXPECT_EQ(tree(), "");
}

TEST_F(HeroHintsTest, AProductOnTheTrayRetiresOneChainAndTakingItOffRenewsIt) {
    // The hat is already on the tray when the order is made, so only the two shirts get chains.
    putOnTray("#hat");
    order("'#shirt', '#shirt', '#hat'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt MakeIngredient@shirt]") << "the hat is on the tray";
    // The second chain is kept to check that adding a shirt retires the older chain and leaves
    // this one.
    Hint* second = hints->getRoots()[0]->children[1];

    putOnTray("#shirt");
    ASSERT_EQ(hints->getRoots()[0]->children.size(), 1u);
    EXPECT_EQ(hints->getRoots()[0]->children[0], second) << "the first chain made for it goes";
    putOnTray("#shirt");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann");

    // Each removal renews one chain, appended after the chains still standing.
    takeFromTray("#shirt");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt]");
    takeFromTray("#hat");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt MakeIngredient@hat]");
}

TEST_F(HeroHintsTest, WithoutAButtonForTheLastSegmentTheNextOneTopsTheChain) {
    order("'#shirt#blue', '#shirt#blue'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@shirt MakeCompoundIngredient@shirt]");
    // It watches the tray for the whole product, and its going makes the chains again.
    EXPECT_FALSE(queue().ingredientCommitted("#shirt")) << "a chain top waits for the product";
    putOnTray("#shirt#blue");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@shirt]");
    takeFromTray("#shirt#blue");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@shirt MakeCompoundIngredient@shirt]");
    // The tree text is unchanged, but both chains are built anew after the throw-away.
    queue().ingredientsCleared(true);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@shirt MakeCompoundIngredient@shirt]")
        << "thrown away: both chains made again";
}

TEST_F(HeroHintsTest, ThrowingTheCompoundAwayRenewsItsChainAndShowsTheNextHint) {
    order("'#shirt#red'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@red[MakeCompoundIngredient@shirt]]");

    // A segment committed once the chain is shown retires its own request.
    EXPECT_TRUE(queue().ingredientCommitted("#shirt"));
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@red]");
    EXPECT_FALSE(queue().ingredientCommitted("#shirt")) << "nobody waits for it any more";

    presenter.log.clear();
    // With false, nothing counts as having been assembled, so no chain is renewed.
    queue().ingredientsCleared(false);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@red]") << "nothing was being assembled";
    queue().ingredientsCleared(true);
    // The whole chain again; the delivery hint is on screen, so nothing more is shown.
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeCompoundIngredient@red[MakeCompoundIngredient@shirt]]");
    EXPECT_EQ(presenter.log, "");

    // With nothing on screen the next pending hint shows at once.
    hints->clearAll();
    order("'#shirt#red'");
    Hint* delivery = showDelivery();
    presenter.log.clear();
    // Marking the delivery hint inactive lets the renewal show the next pending hint at once.
    delivery->active = false;  // as if it had left the screen
    queue().ingredientsCleared(true);
    EXPECT_EQ(presenter.log, "show:DeliverToCustomer");
}

TEST_F(HeroHintsTest, ADeliveryHintShownWhileItIsRequestedBuildsNoChain) {
    // With immediate set, the hint is shown during the request itself, before the hero can attach
    // chains. The tray changes that follow add none either.
    lua("ArrowHints.DeliverToCustomer = { immediate = true }");
    hints->loadSettings();
    order("'#shirt'");
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann");
    putOnTray("#hat");
    takeFromTray("#hat");
    EXPECT_EQ(hints->takeNextHint(), nullptr);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann") << "its shown-callback came too late";
}

TEST_F(HeroHintsTest, AnEmptyDispenserAsksForARestockOnceUntilTheObjectIsClicked) {
    QV::SmartPtr<Object> shelf = add<Object>("Object", "name = 'shelf'");
    IngredientButton* shirt = button("shirt");
    shirt->usesStock = true;
    shirt->getLuaTable()["notifyObjectId"] = QV::LuaVar::fromString(app->getLuaState(), "shelf");

    // Stock already at zero when the chain is built asks for a restock at once.
    shirt->stock = 0;
    order("'#shirt'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt[Restock@shelf]]") << "empty: at once";
    hints->clearAll();

    // With stock 3 nothing is asked at first; the first drop, 3 to 2, asks.
    shirt->stock = 3;
    order("'#shirt'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt]");
    shirt->changeStock(-1);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt[Restock@shelf]]") << "the first drop";
    // A second drop or a rise adds no second restock while one is standing.
    shirt->changeStock(-1);
    shirt->changeStock(+1);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt[Restock@shelf]]") << "one at a time";
    // The click revokes it; the next drop asks again.
    hints->revokeRequest(hints->getRoots()[0]->children[0]->children[0]);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt]");
    // After the revoke, a rise still asks nothing, and only a drop asks again.
    shirt->changeStock(+1);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt]") << "a rise asks nothing";
    shirt->changeStock(-1);
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt[Restock@shelf]]");
}

TEST_F(HeroHintsTest, ANotifyObjectThatIsNoNameOrNamesNothingGetsNoRestock) {
    IngredientButton* shirt = button("shirt");
    shirt->usesStock = true;
    shirt->stock = 0;
    struct Case {
        const char* value;
        bool logged;
    };
    // A name without an object, or false, is skipped silently. A table or a function is not a name
    // and is logged.
    const Case cases[] = {{"'nowhere'", false}, {"false", false}, {"{ 'shelf' }", true}, {"print", true}};
    add<Object>("Object", "name = 'shelf'");
    setGlobal("shirt", shirt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        lua(std::string("shirt.notifyObjectId = ") + c.value);
        platform::sys::ScopedLogCapture capture;
        order("'#shirt'");
        showDelivery();
        EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@shirt]");
        EXPECT_EQ(capture.text().find("notifyObjectId") != std::string::npos, c.logged) << capture.text();
        hints->clearAll();
    }
}

TEST_F(HeroHintsTest, ASewingMachineOnAnotherDesignPointsAtTheRightTemplate) {
    QV::SmartPtr<SewingMachine> machine(new SewingMachine());
    machine->setName("machine");
    shift->getGameLayer()->addChild(machine.get());
    QV::SmartPtr<SewingTemplate> templates[3];
    const char* products[] = {"#gown", "#dress", "#coat"};
    for (int i = 0; i < 3; ++i) {
        templates[i] = new SewingTemplate();
        templates[i]->setName("template" + std::to_string(i + 1));
        shift->getGameLayer()->addChild(templates[i].get());
        templates[i]->setProduct(products[i]);
        machine->addTemplate(templates[i].get());
    }
    // The machine is set to the dress template while the order wants the gown, so a restock points
    // through the machine at template1.
    machine->setCurrentTemplate(templates[1].get());
    lua("level.productSettings = { ['#gown'] = { customClothIndex = 2 } }");
    IngredientButton* slot = button("custom2");
    slot->usesStock = true;
    slot->stock = 0;
    slot->getLuaTable()["notifyObjectId"] = QV::LuaVar::fromString(app->getLuaState(), "machine");

    order("'#gown'");
    showDelivery();
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@custom2[Restock@machine[Restock@template1]]]");
    // Switching to a third design asks again, adding a second template1 request; switching to the
    // gown's template adds none.
    machine->setCurrentTemplate(templates[2].get());
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@custom2[Restock@machine[Restock@template1 Restock@template1]]]")
        << "a switch to a third design asks again";
    machine->setCurrentTemplate(templates[0].get());
    EXPECT_EQ(hints->getRoots()[0]->children[0]->children[0]->children.size(), 2u) << "the right one asks nothing";
    // The click on the machine's hint ends the template watch with it.
    hints->revokeRequest(hints->getRoots()[0]->children[0]->children[0]);
    machine->setCurrentTemplate(templates[1].get());
    EXPECT_EQ(tree(), "DeliverToCustomer*@ann[MakeIngredient@custom2]");
    // After clearAll no record remains to answer a later switch, so the tree stays empty.
    hints->clearAll();
    EXPECT_EQ(Hero::liveHintRecords(), baseline);
    machine->setCurrentTemplate(templates[2].get());
    EXPECT_EQ(tree(), "");
}

TEST_F(HeroHintsTest, RevokingTheDeliveryReleasesEveryRecordAndSilencesTheSignals) {
    QV::SmartPtr<SewingMachine> machine(new SewingMachine());
    machine->setName("machine");
    shift->getGameLayer()->addChild(machine.get());
    IngredientButton* shirt = button("shirt");
    IngredientButton* red = button("red");
    for (IngredientButton* dispenser : {shirt, red}) {
        dispenser->usesStock = true;
        dispenser->stock = 0;
        dispenser->getLuaTable()["notifyObjectId"] = QV::LuaVar::fromString(app->getLuaState(), "machine");
    }
    order("'#shirt#red', '#shirt#red', '#hat'");
    Hint* delivery = showDelivery();
    // Two compound chains, a hat chain and the restocks give more than eight records for this
    // order.
    EXPECT_GT(Hero::liveHintRecords(), baseline + 8);

    hints->revokeRequest(delivery);
    EXPECT_EQ(tree(), "");
    EXPECT_EQ(Hero::liveHintRecords(), baseline);
    // Every signal the records listened to now reaches nobody.
    putOnTray("#shirt#red");
    takeFromTray("#shirt#red");
    // Once the records are released, no slot answers, so the queue reports false for both calls.
    EXPECT_FALSE(queue().ingredientsCleared(true));
    EXPECT_FALSE(queue().ingredientCommitted("#shirt"));
    shirt->changeStock(+2);
    shirt->changeStock(-1);
    machine->setCurrentTemplate(nullptr);
    EXPECT_EQ(tree(), "");
}

TEST_F(HeroHintsTest, ATrayEmittingWhileTheTreeGoesReachesNoReleasedRecord) {
    // A listener before the hero's: the first product revokes the whole tree mid-emission.
    Hint* delivery = nullptr;
    // Connected before order() runs, so this slot comes before the hero's. The product added at
    // 726 revokes the whole tree while the emission is still in progress.
    boost::signals2::scoped_connection first = tray->connectProductAdded([&](QV::Sprite*) {
        if (delivery) hints->revokeRequest(delivery);
        delivery = nullptr;
        return false;
    });
    // The removal does the same with clearAll, and the hero's slot, which runs later, must find no
    // released record.
    boost::signals2::scoped_connection removed = tray->connectProductRemoved([&](QV::Sprite*, QV::GameNode*) {
        hints->clearAll();
        return false;
    });
    order("'#shirt', '#shirt'");
    delivery = showDelivery();
    putOnTray("#shirt");
    EXPECT_EQ(tree(), "");
    EXPECT_EQ(Hero::liveHintRecords(), baseline);

    // The same through the removal: the manager clears everything before the hero's slot runs.
    order("'#shirt', '#hat'");
    showDelivery();
    takeFromTray("#shirt");
    EXPECT_EQ(tree(), "");
    EXPECT_EQ(Hero::liveHintRecords(), baseline);
}

TEST_F(HeroHintsTest, TheHintManagerGoingTakesTheRecordsWithIt) {
    order("'#shirt#red'");
    showDelivery();
    EXPECT_GT(Hero::liveHintRecords(), baseline);
    // Destroying the manager releases the records with it. hints is set to nullptr so TearDown
    // skips clearAll and checks only the count.
    KavPlayer::current()->hintManager.reset();
    hints = nullptr;
    EXPECT_EQ(Hero::liveHintRecords(), baseline);
    putOnTray("#shirt#red");
    takeFromTray("#shirt#red");
    EXPECT_FALSE(queue().ingredientsCleared(true));
}

}  // namespace
