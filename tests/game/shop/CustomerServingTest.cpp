// Serving a customer: what the hero's work at it hands over from the tray and what a served step
// gives (mood, the full-order and chain money, the inspiration of attention products, the
// checkout records, the counted product groups), the click in each state, the payment, and
// scripts' settings of the wrong types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "game/progress/GameStatistics.h"
#include "game/shop/OrderBalloon.h"
#include "tests/game/shop/CustomerServiceSupport.h"

namespace {

using servicetest::ServiceTest;

// Serving fixture: the customer, tray and hero come from ServiceTest, and only the money tuning is
// added here.
class CustomerServingTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (HasFatalFailure()) return;
        // 5 per product for a full order delivered at once, 20 and 30 for the second and third
        // customer of a chain, and 7 inspiration for the second of an inspiration chain.
        lua("level.values.moneyFullOrderAtOncePerProduct = 5 level.values.moneyCustomerChain2 = 20 "
            "level.values.moneyCustomerChain3 = 30 level.values.inspirationCustomerChain2 = 7");
    }

    // The hero's whole work at the customer: its start, then its end.
    void serve() {
        const boost::shared_ptr<WorkTask> work = heroWork();
        // If the start refuses the work, the expectation fails but the finish still runs.
        EXPECT_TRUE(customer->onWorkStart(work.get()));
        customer->onWorkFinish(work.get());
    }
    std::string onTray() const {
        std::string text;
        // Product names in tray order, separated by spaces.
        for (const auto& product : tray->getProducts()) text += (text.empty() ? "" : " ") + product->getName().str();
        return text;
    }
};

TEST_F(CustomerServingTest, AServedStepPaysTheFullOrderAndTheChainIntoTheOpenSequence) {
    struct Case {
        const char* what;
        const char* order;
        std::vector<const char*> tray;
        int32_t chain;
        const char* log;      // the shift's sequences
        int32_t moodAfter;    // from 2
        int32_t chainAfter;
    };
    // The "three products" case logs 0:5:3, the full-order money of 5 per product with a count of
    // 3. With chain 1, "1:20:2" is moneyCustomerChain2 paid as the chain reaches 2. With chain 2,
    // both entries appear: 5 for each of 2 products and 30 as the chain reaches 3. The partial
    // case leaves the mood at 2 and the chain at 1.
    const Case cases[] = {
        {"three products at once", "{ '#skirt', '#hat', '#dress' }", {"#skirt", "#hat", "#dress"}, 0,
         "begin flush(0:5:3)", 3, 1},
        {"one product never earns the full order", "{ '#skirt' }", {"#skirt"}, 0, "begin flush()", 3, 1},
        {"the second of a chain", "{ '#skirt' }", {"#skirt"}, 1, "begin flush(1:20:2)", 3, 2},
        {"both at once", "{ '#skirt', '#hat' }", {"#hat", "#skirt"}, 2, "begin flush(0:5:2,1:30:3)", 3, 3},
        {"a partial step changes no mood and pays nothing", "{ '#skirt', '#hat', '#dress' }", {"#skirt", "#gown"}, 1,
         "begin flush()", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Iterates over a copy because removing products while looping over the tray's own
        // container would invalidate the loop.
        for (const auto& product : std::vector(tray->getProducts().begin(), tray->getProducts().end())) {
            tray->removeProduct(product.get(), nullptr);
        }
        putOnTray(c.tray);
        const boost::shared_ptr<Order> order = giveOrder(c.order);
        // Each case starts from a waiting customer at mood 2 with its own chain, an empty log and
        // zero sound counts.
        customer->setState(static_cast<int32_t>(CustomerState::Waiting), false);
        customer->mood = 2;
        shift->customerChain = c.chain;
        shift->log.clear();
        looks::RecordingSound::requests().clear();

        serve();
        EXPECT_EQ(shift->log, c.log);
        EXPECT_EQ(customer->mood, c.moodAfter);
        EXPECT_EQ(shift->customerChain, c.chainAfter);
        // The serving sound is expected exactly when the step has nothing left; in the partial
        // case the hat and dress are still owed, so it stays 0.
        const bool complete = order->currentStep()->numProductsLeft() == 0;
        EXPECT_EQ(looks::RecordingSound::requests()["sound_serve_food_to_counter_customer"], complete ? 1 : 0);
        // A partial step shows what is left without the ordering sound.
        EXPECT_EQ(looks::RecordingSound::requests()["sound_customer_orders"], 0);
        // Puts the customer back to None between cases.
        customer->setState(static_cast<int32_t>(CustomerState::None), false);
    }
    // The unmatched product stays on the tray.
    EXPECT_EQ(onTray(), "#gown");
}

TEST_F(CustomerServingTest, TheWorkStartSetsTheDurationAndAnimationAndOpensTheSequencesByProductKind) {
    // Settings are keyed with or without the '#'. The expected duration of 300 is the hat's 300.9
    // cut to an integer, the animation comes from the skirt at speed 40, and the dress's animation
    // is ignored because it has no duration.
    lua("level.productSettings = { "
        "  skirt = { deliverDuration = 700, deliverAnimation = 'throw', deliverAnimationSpeed = 40 }, "
        "  ['#hat'] = { deliverDuration = 300.9, attentionProduct = true }, "
        "  dress = { deliverAnimation = 'ignored without a duration' } }");
    giveOrder("{ '#skirt', '#hat', '#dress' }");
    putOnTray({"#skirt"});
    const boost::shared_ptr<WorkTask> work = heroWork();
    EXPECT_TRUE(customer->onWorkStart(work.get()));
    // The ordinary sequence closes for the attention product, which opens the second; the dress
    // closes that again and opens a new ordinary one.
    EXPECT_EQ(shift->log, "begin flush() begin2 flush2() begin");
    EXPECT_EQ(work->timer.getDuration(), 300);
    EXPECT_EQ(hero->played, "throw@40");
}

TEST_F(CustomerServingTest, NothingToHandOverAsksForTheHintAndTheWrongAnimationOnlyWhenTheHeroIsIdle) {
    hintedProfile("DeliveredNoProducts");
    // Counts calls to the customer's Lua doWrongAnimation in the global `wrong`.
    lua("wrong = 0 function ann:doWrongAnimation(task) wrong = wrong + 1 end");
    giveOrder("{ '#skirt' }");
    // The tray holds only a hat, which the order does not ask for, so there is nothing to hand
    // over.
    putOnTray({"#hat"});
    serve();
    EXPECT_EQ(presenter->log, "show:DeliveredNoProducts");
    EXPECT_EQ(lua("return wrong").toNumber(), 1.0);
    // With nothing handed over, no sequence is begun or flushed.
    EXPECT_EQ(shift->log, "");
    EXPECT_EQ(onTray(), "#hat");

    // With a further task waiting for the hero it does not play.
    auto next = boost::make_shared<Task>(-1);
    next->setActor(hero.get());
    ASSERT_NE(tasks->addTask(next->getLuaTable()), nullptr);
    serve();
    EXPECT_EQ(lua("return wrong").toNumber(), 1.0);

    // Without a tray at all: the hint again, nothing else happens, and the work still ends.
    shift->holder = nullptr;
    bool finished = false;
    // The scoped connection disconnects when the test leaves this scope.
    boost::signals2::scoped_connection heard =
        customer->connectWorkFinished([&finished](WorkTask*) { finished = true; });
    serve();
    EXPECT_TRUE(finished);
    // Even without a tray, the end of the work clears the pending service request.
    EXPECT_FALSE(customer->servicePending);
}

TEST_F(CustomerServingTest, ProductEffectsGroupsAndAttentionProducts) {
    KavPlayer& player = addProfile();
    // The tests expect products whose names carry silk or wool to take the Cute and Relaxing
    // effects named here.
    lua("CoinUnlocks = { silk = { effect = 'Cute' }, wool = { effect = 'Relaxing' } } "
        "level.productSettings = { skirt_silk = { productGroup = 'skirts' }, hat_wool = { productGroup = 'hats' }, "
        "  bow = { attentionProduct = true, productGroup = 'bows' } }");

    // Mood 1 with a cute product: straight to 4, without the annoyed sound.
    giveOrder("{ '#skirt_silk', '#hat_wool' }");
    customer->mood = 1;
    putOnTray({"#skirt_silk", "#hat_wool"});
    serve();
    EXPECT_EQ(customer->mood, 4);
    // Besides the mood jump, the mood timer is expected to run at half speed afterwards.
    EXPECT_TRUE(customer->halfSpeedMoodTimer);
    EXPECT_EQ(looks::RecordingSound::requests()["sound_customer_annoyed"], 0);
    // Counts are kept per product group; the three bow cases below raise the bows count to 3.
    EXPECT_EQ(player.servedProductGroupCount(1, "skirts"), 1);
    EXPECT_EQ(player.servedProductGroupCount(1, "hats"), 1);
    EXPECT_EQ(player.servedProductGroupCount(2, "skirts"), 0);
    // The complete step went into the checkout records, marked served.
    EXPECT_EQ(player.gameStats.lastCheckout.customer, customer->serial);
    EXPECT_EQ(joined(player.gameStats.lastCheckout.products), "#skirt_silk #hat_wool");
    EXPECT_TRUE(player.gameStats.lastCheckout.marked);

    // An attention product: the second sequence, the inspiration chain, the heart while the mood
    // never dropped.
    struct Case {
        const char* what;
        bool dropped;
        int32_t chain;
        const char* log;
        int32_t moodAfter;
    };
    // "6:7:2" is the inspirationCustomerChain2 value of 7 paid as the inspiration chain reaches 2.
    // The heart lifts mood 2 to 3 only while moodHasDropped is false.
    const Case cases[] = {
        {"first of its chain", false, 0, "begin2 flush2()", 3},
        {"second of its chain", false, 1, "begin2 flush2(6:7:2)", 3},
        {"a mood that once dropped", true, 0, "begin2 flush2()", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        giveOrder("{ '#bow' }");
        putOnTray({"#bow"});
        customer->mood = 2;
        customer->moodHasDropped = c.dropped;
        shift->inspirationChain = c.chain;
        shift->log.clear();
        serve();
        EXPECT_EQ(shift->log, c.log);
        EXPECT_EQ(customer->mood, c.moodAfter);
        // The inspiration chain rises in every case, even when nothing is paid.
        EXPECT_EQ(shift->inspirationChain, c.chain + 1);
    }
    EXPECT_EQ(player.servedProductGroupCount(1, "bows"), 3);
}

TEST_F(CustomerServingTest, ThePaymentIsTheBonusTheOrderValueAndTheMoodBonus) {
    // Each part of the payment is cut to an integer before it is added. For skirt and hat at mood
    // 3 that is 2 + 10 + 5 + 1 = 18. Silk gives 2 + 1 + 100 = 103, plus the happy 1 makes 104. The
    // dress at mood 0 gives 2 + 0 - 3 = -1. An order past its last step gives 2 + 1 = 3, and no
    // order gives 0.
    lua("CoinUnlocks = { silk = { effect = 'Fancy' } } "
        "level.values.checkoutBonusFancyFabric = 100 "
        "level.productSettings = { skirt = { points = 10.7 }, hat = { points = 5 }, skirt_silk = { points = 1 }, "
        "  dress = { points = 'many' } }");
    customer->getLuaTable()["values"] = lua("return { checkoutBonus = 2.9, checkoutBonusMoodHappy = 1.5, "
                                            "checkoutBonusMoodAngry = -3 }");
    struct Case {
        const char* what;
        const char* order;  // nil: none
        const char* delivered;
        int32_t mood;
        int32_t amount;
    };
    const Case cases[] = {
        {"bonus, points and mood", "{ '#skirt', '#hat' }", "#skirt #hat", 3, 18},
        {"a fancy product", "{ '#skirt_silk' }", "#skirt_silk", 3, 104},
        {"points that are no number, an angry mood", "{ '#dress' }", "#dress", 0, -1},
        {"an order past its last step counts no value", "{ step = 5, steps = { { '#skirt' } } }", "", 3, 3},
        {"no order", nullptr, "", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::shared_ptr<Order> order;
        if (c.order) {
            order = giveOrder(c.order);
            if (Step* step = order->currentStep()) {
                // Iterates over a copy so that delivering cannot disturb the loop over the step's
                // own list.
                for (const QV::utf8string& name : std::vector(step->productNames.begin(), step->productNames.end())) {
                    step->deliverProduct(name, true);
                }
                EXPECT_EQ(joined(step->deliveredProductNames), c.delivered);
            }
        } else {
            // An empty pointer leaves the customer with no order at all.
            customer->setOrder({});
        }
        customer->mood = c.mood;
        customer->setState(static_cast<int32_t>(CustomerState::WantsToPay), false);
        // Paying is driven from Lua, and its return value is the amount paid.
        EXPECT_EQ(lua("return ann:handleCustomerPay()").toNumber(), static_cast<double>(c.amount));
        EXPECT_EQ(customer->getState(), static_cast<int32_t>(CustomerState::None));
        if (order) {
            EXPECT_TRUE(order->paid);
        }
    }
}

TEST_F(CustomerServingTest, AClickHintsWhileThinkingOrPayingAndOtherwiseAsksForService) {
    KavPlayer& player = hintedProfile("ThinkingCustomer Waiting");
    HintManager& hints = *player.hintManager;

    customer->setState(static_cast<int32_t>(CustomerState::Thinking), false);
    EXPECT_TRUE(customer->onClick());
    EXPECT_EQ(presenter->log, "show:ThinkingCustomer");
    EXPECT_FALSE(customer->servicePending);
    hints.clearAll();
    presenter->log.clear();

    // Paying: a pending request shows at once, unless one shows already.
    customer->setState(static_cast<int32_t>(CustomerState::WantsToPay), false);
    // A pending Waiting hint for this customer is not shown until the click.
    hints.requestHint("Waiting", customer.get(), true, false, nullptr, {});
    EXPECT_EQ(presenter->log, "");
    EXPECT_TRUE(customer->onClick());
    EXPECT_EQ(presenter->log, "show:Waiting");
    // A second request for another object shows nothing more while the first is showing.
    hints.requestHint("Waiting", counter.get(), true, false, nullptr, {});
    EXPECT_TRUE(customer->onClick());
    EXPECT_EQ(presenter->log, "show:Waiting");
    EXPECT_FALSE(customer->servicePending);

    // In the None and Waiting states the click is not consumed and marks service as pending.
    for (CustomerState other : {CustomerState::None, CustomerState::Waiting}) {
        customer->setState(static_cast<int32_t>(other), false);
        customer->servicePending = false;
        EXPECT_FALSE(customer->onClick());
        EXPECT_TRUE(customer->servicePending);
    }
    // The end of the hero's work clears it.
    serve();
    EXPECT_FALSE(customer->servicePending);
}

// Every setting below has the wrong type: the coin table is a number, the skirt's settings are a
// number, and every field of the hat's settings has the wrong type.
TEST_F(CustomerServingTest, SettingsOfTheWrongTypesCountAsMissing) {
    lua("CoinUnlocks = 5 "
        "level.productSettings = { skirt = 5, hat = { deliverDuration = 'long', deliverAnimation = 7, "
        "  attentionProduct = 'yes', productGroup = 3, points = {} } }");
    KavPlayer& player = addProfile();
    const boost::shared_ptr<Order> order = giveOrder("{ '#skirt', '#hat' }");
    putOnTray({"#skirt", "#hat"});
    const boost::shared_ptr<WorkTask> work = heroWork();
    const int32_t duration = work->timer.getDuration();
    customer->onWorkStart(work.get());
    customer->onWorkFinish(work.get());
    EXPECT_EQ(work->timer.getDuration(), duration);
    // The full-order money for two products is still paid, and no attention sequence opens because
    // the hat's 'yes' does not count as true.
    EXPECT_EQ(shift->log, "begin flush(0:5:2)");
    EXPECT_TRUE(player.productGroupCounts.empty());
    EXPECT_EQ(Customer::getOrderValue(*order), 0);

    // Without the settings table at all.
    lua("level.productSettings = 'none'");
    // A settings table that is not a table gives nil for every product.
    EXPECT_TRUE(Customer::getProductSettings("#skirt").isNil());
}

}  // namespace
