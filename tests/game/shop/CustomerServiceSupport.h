/*
 * Builds a live shop shift for each test on top of the looks harness. SetUp registers the node and
 * scriptable factories, starts a ServiceShift with its sprite images and loads the recording
 * sounds. It then places a tray, a hero, a counter station, one customer and a group handled by
 * the counter. ServiceShift answers the customers from plain public fields that tests set
 * directly, and turns floater calls into words on its log, so a test compares one string. Lua
 * hooks on the level collect customer events in a Lua table that events() reads and empties, and
 * TearDown releases every held node before the harness shuts down.
 */
#pragma once
// The customer service tests' shift: the shop floor's level answering as a shift (one tray that
// serves everyone, the chain counters, the delivery sequences written to a log as they open and
// are shown, the checkout floaters, the tutorial switch), its task system, a profile whose hints
// show through a recording presenter, the order, the visit tasks and the customers' factories,
// a hero, a tray and a customer at a station named "counter".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerGroupHandler.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace servicetest {

// A running shift as the customers see it; what they ask of it goes to `log`, one space apart:
// "begin" / "begin2" for the sequences opened, "flush(...)" / "flush2(...)" for those shown with
// their entries as kind:value:count ("flush-" when none was open), "pay:<amount>" for checkout
// floaters.
class ServiceShift : public looks::AnsweringLevel, public iShopShift {
public:
    // Returned by reference, so the names SetUp adds to the catalogue are what the customers look
    // up.
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return "icons"; }
    void requestExitAllCharacters() override {}
    // Every character gets the same tray, whatever is passed, and setting holder to null makes
    // every lookup come back empty.
    Tray* findTrayHolder(Object* /*character*/) const override { return holder.get(); }
    bool isFirstOrderPlaced() const override { return firstOrder; }
    // Once raised, the flag stays set; only a test lowers it again.
    void markFirstOrderPlaced() override { firstOrder = true; }
    int32_t getCustomerChain() const override { return customerChain; }
    // Both chains rise by exactly one per call, and tests set them back directly between cases.
    void raiseCustomerChain() override { ++customerChain; }
    int32_t getInspirationChain() const override { return inspirationChain; }
    void raiseInspirationChain() override { ++inspirationChain; }
    // Each begin replaces the previous sequence object, so a sequence that was never flushed is
    // dropped without reaching the log.
    void beginDeliverSequence() override {
        note("begin");
        first = boost::make_shared<DeliverFloaterSequence>();
    }
    void beginSecondDeliverSequence() override {
        note("begin2");
        second = boost::make_shared<DeliverFloaterSequence>();
    }
    // These accessors return null until the matching begin and again after the matching flush,
    // because shown resets the pointer.
    DeliverFloaterSequence* openDeliverSequence() const override { return first.get(); }
    DeliverFloaterSequence* openSecondDeliverSequence() const override { return second.get(); }
    // The prefix is followed by shown's text, so an empty open sequence logs "flush()" and a
    // missing one logs "flush-".
    void flushDeliverSequence() override { note("flush" + shown(first)); }
    void flushSecondDeliverSequence() override { note("flush2" + shown(second)); }
    // Only the amount is logged; the node, bonus and count are ignored, so a checkout leaves just
    // "pay:12" when it pays 12.
    void floaterPositionFor(SpriteExt* /*node*/, int32_t amount, int32_t /*comboBonus*/,
                            int32_t /*comboCount*/) override {
        note("pay:" + std::to_string(amount));
    }
    bool isTutorialActive() const override { return tutorial; }

    ProductCatalogue catalogue;
    QV::SmartPtr<Tray> holder;
    bool firstOrder = false;
    int32_t customerChain = 0;
    int32_t inspirationChain = 0;
    bool tutorial = false;
    std::string log;

private:
    // Joins with one space and no leading space, so note("begin") then note("flush()") gives
    // "begin flush()".
    void note(const std::string& text) { log += (log.empty() ? "" : " ") + text; }
    // The sequence's entries, then the sequence closed.
    static std::string shown(boost::shared_ptr<DeliverFloaterSequence>& sequence) {
        // With no sequence the caller gets "-" and there is nothing to reset.
        if (!sequence) return "-";
        std::string text;
        for (const DeliverFloaterSequence::Record& record : sequence->getRecords()) {
            for (const DeliverFloaterSequence::Entry& entry : record.entries) {
                // Entries of all records are flattened into one comma list, with extra widened to
                // int so it prints as a number; kind 0, value 5 and extra 3 give "0:5:3".
                text += (text.empty() ? "" : ",") + std::to_string(entry.kind) + ":" + std::to_string(entry.value) +
                        ":" + std::to_string(static_cast<int>(entry.extra));
            }
        }
        // After this reset the matching open accessor returns null, and a second flush without a
        // begin logs "-".
        sequence.reset();
        return "(" + text + ")";
    }
    boost::shared_ptr<DeliverFloaterSequence> first;
    boost::shared_ptr<DeliverFloaterSequence> second;
};

// A hero that notes the animations asked of it by name, as name@frameTime.
class ProbeHero : public Character {
public:
    // Only the name and frame time are recorded, and the call still goes on to Character; 'throw'
    // played at 40 is noted as "throw@40".
    void playAnimation(const QV::utf8string& name, int32_t cycles, int32_t whenFinished, int32_t frameTime,
                       bool reversed) override {
        played += (played.empty() ? "" : " ") + name.str() + "@" + std::to_string(frameTime);
        Character::playAnimation(name, cycles, whenFinished, frameTime, reversed);
    }
    std::string played;
};

// A station the customers' groups stand at: it only names itself.
class Station : public Object, public CustomerGroupHandler {
public:
    // The handler name is the node's own name, so the station set up as 'counter' answers
    // "counter", the key the attention settings use in these tests.
    QV::utf8string getHandlerName() const override { return getName(); }
};

// Base fixture for the customer tests: SetUp fills the fields in dependency order and TearDown
// releases them in reverse.
class ServiceTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        // After a fatal failure in the harness setup, app cannot be relied on, so setup stops
        // here.
        if (HasFatalFailure()) return;
        state = app->getLuaState();
        QV::ObjectFactory* registry = app->getObjectFactory();
        // Nodes come from NodeFactory through registerFactory, while orders and tasks, which tests
        // hold in boost::shared_ptr, use ScriptableFactory through registerSharedFactory.
        registry->registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerFactory("CustomerGroup", boost::make_shared<QV::NodeFactory<CustomerGroup>>());
        registry->registerFactory("Tray", boost::make_shared<QV::NodeFactory<Tray>>());
        registry->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<Order>>());
        registry->registerSharedFactory("Task", boost::make_shared<QV::ScriptableFactory<Task>>());
        registry->registerSharedFactory("WorkTask", boost::make_shared<QV::ScriptableFactory<WorkTask>>());
        registry->registerSharedFactory("OrderTask", boost::make_shared<QV::ScriptableFactory<OrderTask>>());
        registry->registerSharedFactory("PayTask", boost::make_shared<QV::ScriptableFactory<PayTask>>());
        registry->registerSharedFactory("RequestAttentionTask",
                                        boost::make_shared<QV::ScriptableFactory<RequestAttentionTask>>());
        // Registered before any of the scripts below builds orders or task systems from Lua.
        Order::registerLuaClass(state);
        TaskSystem::registerLuaClass(state);
        // The images the shift and the customers' balloons draw are declared before the shift
        // starts; the attention balloon images are 100 high, which CustomerTasksTest::meter
        // divides by.
        shift = start<ServiceShift>(
            {{"tray3", "gamescene", 1, 200, 80},
             {"pay_icon", "gamescene", 4, 20, 20},
             {"think_icon", "gamescene", 1, 20, 20},
             {"big_heart", "gamescene", 1, 20, 20},
             {"thunder", "gamescene", 1, 20, 20},
             {"attention_balloon_full", "gamescene", 1, 40, 100},
             {"attention_balloon_empty", "gamescene", 1, 40, 100}});
        ASSERT_NE(shift, nullptr);
        // The three sounds are RecordingSound resources, so tests count requests by id and no
        // audio plays; the list is written and added before loadResourceLists reads it.
        write("script/servicesounds.lua",
              "resourceList = {\n"
              "  { id = 'sound_serve_food_to_counter_customer', class = 'RecordingSound', file = 'none.ogg', "
              "sections = 'sound' },\n"
              "  { id = 'sound_customer_annoyed', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "  { id = 'sound_customer_orders', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "}\n");
        app->getResourceManager()->addResourceList("script/servicesounds.lua");
        app->getResourceManager()->loadResourceLists();
        // Tuning values are the numbers themselves.
        lua("function level:getDifficultyValue(v) return v end");
        // From here on scripts reach the shift as `level`, where the event hooks, values and
        // settings below are stored.
        setGlobal("level", shift);
        // Created once `level` exists; the tests queue their tasks into it.
        tasks = shift->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        // Catalogue names carry the same '#' prefix that orders and tray products use.
        for (const char* name : {"#skirt", "#hat", "#dress", "#gown", "#skirt_silk", "#hat_wool", "#bow"}) {
            shift->catalogue.add(name);
        }
        // The dynamic_cast gives null if the factory built anything other than a Tray, and the
        // assertion below catches that.
        tray = QV::SmartPtr<Tray>(dynamic_cast<Tray*>(shift->add(lua("return { class = 'Tray', name = 'tray' }"))));
        ASSERT_NE(tray, nullptr);
        // The shift hands this one tray to every character that asks.
        shift->holder = tray;
        // The hero and the counter are built directly rather than through the factories, then set
        // up from Lua and attached to the game layer.
        hero = QV::SmartPtr<ProbeHero>(new ProbeHero());
        hero->setup(lua("return { name = 'hero', x = 300, y = 300 }"));
        shift->getGameLayer()->addChild(hero.get());
        // Makes the probe the shift's hero, so the animations played on the shift's hero show up
        // in `played`.
        shift->hero = hero;
        counter = QV::SmartPtr<Station>(new Station());
        counter->setup(lua("return { name = 'counter', x = 400, y = 300 }"));
        shift->getGameLayer()->addChild(counter.get());
        // The mood holds still unless a test lets it drop.
        lua("level.values = { moodDropTime = 1000000 }");
        // The 'shy' trait is the one the attention chance cases look up in their per-trait
        // chances.
        customer = QV::SmartPtr<Customer>(dynamic_cast<Customer*>(
            shift->add(lua("return { class = 'Customer', name = 'ann', x = 400, y = 320, traits = 'shy' }"))));
        ASSERT_NE(customer, nullptr);
        // The global lets the group description list the customer and lets scripts call
        // ann:handleCustomerPay().
        setGlobal("ann", customer.get());
        QV::SmartPtr<QV::GameNode> made = app->getObjectFactory()->createFromDescription<QV::GameNode>(
            lua("return { class = 'CustomerGroup', customers = { ann } }"));
        group = QV::SmartPtr<CustomerGroup>(dynamic_cast<CustomerGroup*>(made.get()));
        ASSERT_NE(group, nullptr);
        shift->getGameLayer()->addChild(group.get());
        // The group stands at the counter, whose handler name is "counter".
        group->handler = counter.get();
        // Each of the six level callbacks appends "name:customer:order" to `events`, using '?'
        // with no customer and 'nil' with no order, for example "onOrderPlaced:ann:order".
        lua("events = {} "
            "local function noted(name) return function(self, c, o) "
            "  events[#events + 1] = name .. ':' .. (c and c.name or '?') .. ':' .. (o and 'order' or 'nil') end end "
            "for _, name in ipairs({'onOrderPlaced', 'onOrderDelivered', 'onOrderWantsToPay', 'onOrderPaid', "
            "  'onAttentionRequested', 'onAttentionGiven'}) do level[name] = noted(name) end");
        // Requests made during setup are cleared so that each test counts sounds from zero.
        looks::RecordingSound::requests().clear();
    }
    void TearDown() override {
        // The presenter goes first, then the nodes from customer back to the shift, all before the
        // base TearDown shuts the application down.
        presenter.reset();
        customer = nullptr;
        group = nullptr;
        counter = nullptr;
        hero = nullptr;
        tray = nullptr;
        shift = nullptr;
        LooksTest::TearDown();
    }

    // A profile made current, its hints running through the presenter, with these hint ids
    // defined.
    KavPlayer& hintedProfile(const std::string& ids) {
        // emplace destroys any earlier presenter, so each call starts a fresh recording.
        KavPlayer& player = addProfile();
        presenter.emplace();
        // The ids are split on whitespace and each becomes an empty ArrowHints entry, so
        // 'ThinkingCustomer Waiting' defines two hints.
        lua("ArrowHints = {} for id in string.gmatch('" + ids + "', '%S+') do ArrowHints[id] = {} end");
        // Loaded after ArrowHints is filled, so the manager sees exactly these ids.
        player.hintManager->loadSettings();
        return player;
    }
    // The customer's order from the description, held by the customer.
    boost::shared_ptr<Order> giveOrder(const std::string& description) {
        auto made = boost::make_shared<Order>();
        // The description is Lua source, either a list such as "{ '#skirt' }" or a table with step
        // and steps.
        made->setup(lua("return " + description));
        // Replaces the customer's order; the order is returned so tests can inspect it later.
        customer->setOrder(made);
        return made;
    }
    // Products of those names on the tray.
    void putOnTray(const std::vector<const char*>& names) {
        for (const char* name : names) {
            QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
            product->setName(name);
            tray->appendProduct(product.get());
        }
    }
    // The hero's work at the customer.
    boost::shared_ptr<WorkTask> heroWork() {
        // The work is aimed at the customer with the hero as actor, but it is not queued with the
        // task system.
        auto work = boost::make_shared<WorkTask>(customer.get());
        work->setActor(hero.get());
        return work;
    }
    std::string events() {
        std::string text;
        const QV::LuaVar list = lua("return events");
        // Lua arrays are 1-based, so entries 1 to length are read and joined with spaces; the
        // table is then emptied, so each call reports only the events since the last one.
        for (int i = 1; i <= list.length(); ++i) text += (text.empty() ? "" : " ") + list.getIndex(i).toString().str();
        lua("events = {}");
        return text;
    }
    static std::string joined(const QV::QVVector<QV::utf8string>& names) {
        std::string text;
        for (const QV::utf8string& name : names) text += (text.empty() ? "" : " ") + name.str();
        return text;
    }

    QV::LuaState* state = nullptr;
    ServiceShift* shift = nullptr;
    TaskSystem* tasks = nullptr;
    QV::SmartPtr<Tray> tray;
    QV::SmartPtr<ProbeHero> hero;
    QV::SmartPtr<Station> counter;
    QV::SmartPtr<Customer> customer;
    QV::SmartPtr<CustomerGroup> group;
    std::optional<hinttest::RecordingHintPresenter> presenter;
};

}  // namespace servicetest
