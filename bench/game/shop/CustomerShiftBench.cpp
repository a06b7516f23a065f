// A whole shift of customers, served natively.
//
// shiftOf200Customers: one iteration is a shift from its first frame to its last: 200 customers
// come in groups of two (a new group each second while fewer than four groups are in), each
// thinks, the first of a group asks for one product's attention (a roll of the application's
// generator), each orders two products and waits; the hero serves them one at a time by a work
// at the customer, the harness putting what the customer still needs on the hero's tray as the
// player's making would, so the customer's own work hooks hand the products over and earn the
// delivery bonuses; then the customer asks to pay, pays in the level's "onOrderWantsToPay" and
// leaves. A frame is 20 ms: the level (its task system), every node on the game layer and the
// purge. The counter is frames simulated per second.
// No window: a small application (its Lua state, its class registry and its seeded generator)
// in a private work folder; there are no pictures or sounds to load.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game/shop/ShopBenchClasses.h"
#include "bench/support/TextFiles.h"
#include "engine/app/Application.h"
#include "engine/app/EngineClasses.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCustomers = 200;
constexpr int kGroupSize = 2;
constexpr int kGroupsInside = 4;
constexpr int32_t kFrameMs = 20;
constexpr int32_t kGroupEvery = 50;  // frames: a second
constexpr int32_t kFrameLimit = 200000;

// The running shift as the shop sees it: the hero's tray, the chains and the two delivery
// sequences, whose entries are counted when they are shown.
class BenchShift : public Level, public iShopShift {
public:
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return {}; }
    void requestExitAllCharacters() override {}
    Tray* findTrayHolder(Object*) const override { return tray; }
    bool isFirstOrderPlaced() const override { return firstOrder; }
    void markFirstOrderPlaced() override { firstOrder = true; }
    int32_t getCustomerChain() const override { return customerChain; }
    void raiseCustomerChain() override { ++customerChain; }
    int32_t getInspirationChain() const override { return inspirationChain; }
    void raiseInspirationChain() override { ++inspirationChain; }
    void beginDeliverSequence() override {
        if (!deliveries) deliveries = boost::make_shared<DeliverFloaterSequence>();
    }
    void beginSecondDeliverSequence() override {
        if (!deliveries2) deliveries2 = boost::make_shared<DeliverFloaterSequence>();
    }
    DeliverFloaterSequence* openDeliverSequence() const override { return deliveries.get(); }
    DeliverFloaterSequence* openSecondDeliverSequence() const override { return deliveries2.get(); }
    void flushDeliverSequence() override { shown(deliveries); }
    void flushSecondDeliverSequence() override { shown(deliveries2); }

    void shown(boost::shared_ptr<DeliverFloaterSequence>& sequence) {
        if (!sequence) return;
        for (const DeliverFloaterSequence::Record& record : sequence->getRecords()) entries += record.entries.size();
        sequence.reset();
    }

    ProductCatalogue catalogue;
    Tray* tray = nullptr;
    bool firstOrder = false;
    int32_t customerChain = 0;
    int32_t inspirationChain = 0;
    boost::shared_ptr<DeliverFloaterSequence> deliveries;
    boost::shared_ptr<DeliverFloaterSequence> deliveries2;
    int64_t entries = 0;
};

// A small application without a window (its generator seeded, so the attention rolls repeat) in
// a private work folder, with the classes a shift of customers is made of; made once for all
// iterations, each shift built on it anew.
class BenchApp : public QV::Application {
public:
    BenchApp() : Application("script/Application.lua") {}
    void registerClasses() override {
        Application::registerClasses();
        QV::ObjectFactory* factory = getObjectFactory();
        if (!factory) return;
        registerShared<Order>(*factory);
        registerShared<Task>(*factory);
        registerShared<WorkTask>(*factory);
        registerShared<OrderTask>(*factory);
        registerShared<PayTask>(*factory);
        registerShared<RequestAttentionTask>(*factory);
    }

private:
    template <typename T>
    static void registerShared(QV::ObjectFactory& factory) {
        factory.registerSharedFactory(T::kClassName, boost::make_shared<QV::ScriptableFactory<T>>());
    }
};

using benchsupport::readAll;
using benchsupport::writeAll;

class Rig {
public:
    Rig() {
        const std::string core = readAll(fs::path(__FILE__).parent_path() / "../../../data/engine/core.lua");
        if (core.empty()) return;
        char pattern[] = "/tmp/qv-customer-shift-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        writeAll(root / "work/engine/core.lua", core);
        writeAll(root / "work/script/Application.lua", "return { { name = 'Random', seed = { value = 7 } } }");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        setenv("QV_MESSAGE_BOX", "log", 1);
        // The application reads its scripts from the working folder while it starts; the other
        // benches of this program find theirs from where it was started.
        const fs::path start = fs::current_path();
        fs::current_path(root / "work");
        app = std::make_unique<BenchApp>();
        app->init();
        fs::current_path(start);
        state = app->getLuaState();
        if (!state || !QV::Application::getRandom()) return;
        shopbench::registerCharacterClasses(*state);
        Customer::registerLuaClass(state);
        CustomerGroup::registerLuaClass(state);
        Tray::registerLuaClass(state);
        Order::registerLuaClass(state);
        Task::registerLuaClass(state);
        TaskSystem::registerLuaClass(state);
        WorkTask::registerLuaClass(state);
        OrderTask::registerLuaClass(state);
        PayTask::registerLuaClass(state);
        RequestAttentionTask::registerLuaClass(state);
        state->runString("levelDesc = { characterTypes = { default = {} } } "
                         "moodAppearances = { 'angry', 'annoyed', 'normal', 'happy', 'ecstatic' }",
                         false);
    }
    ~Rig() {
        app.reset();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    bool ready() const { return state && state->globalRef("createCppClass").isCallable(); }

    fs::path root;
    std::unique_ptr<BenchApp> app;
    QV::LuaState* state = nullptr;
};

Rig& rig() {
    static Rig made;
    return made;
}

// One shift from its start: the level with its game layer, task system, hero and tray, and the
// level's script (tuning, the products, the orders in turn, the payment on request).
struct Shift {
    explicit Shift(QV::LuaState& state) : state(state) {
        level = new BenchShift();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        tasks = level->createTaskSystem();
        state.runString(
            "level.getDifficultyValue = function(self, entry) return entry end "
            "level.values = { moodDropTime = 8000, thinkTime = 500, checkoutBonus = 10, "
            "  moneyFullOrderAtOncePerProduct = 5, moneyCustomerChain2 = 10, moneyCustomerChain3 = 20, "
            "  checkoutBonusMoodEcstatic = 8, checkoutBonusMoodHappy = 4 } "
            "level.productSettings = { scarf = { points = 12, deliverDuration = 300 }, "
            "  hat = { points = 9, deliverDuration = 300 }, belt = { points = 6, deliverDuration = 200 }, "
            "  bag = { points = 15, deliverDuration = 400 } } "
            "local products, last = { 'scarf', 'hat', 'belt', 'bag' }, 0 "
            "level.generateOrderDescription = function(self, count, size, customer, attention) "
            "  local items = {} "
            "  for _ = 1, math.max(size or 0, 1) do "
            "    last = last % #products + 1 "
            "    items[#items + 1] = products[last] "
            "  end "
            "  if attention then return { class = 'Order', items = items, timeMS = 4000, attentionPoints = 3 } end "
            "  return { class = 'Order', items = items } "
            "end "
            "level.onWorkStart = function(self, task) return false end "
            "level.fireTrigger = function(self, name, ...) end "
            "level.onOrderWantsToPay = function(self, customer, order) customer:handleCustomerPay() end",
            false);
        QV::GameNode* floor = level->getGameLayer();
        hero = new Character();
        hero->setName("hero");
        hero->setX(600.0f);
        hero->setY(400.0f);
        floor->addChild(hero.get());
        level->setHero(hero.get());
        tray = new Tray();
        floor->addChild(tray.get());
        level->tray = tray.get();
        customerDesc = state.runString("return { class = 'Customer', orderSize = 2, moodPos = { 0, -180 }, "
                                       "queueLeaveRoomTask = function(self) end }",
                                       false);
        attentiveDesc = state.runString("return { class = 'Customer', orderSize = 2, moodPos = { 0, -180 }, "
                                        "attentionPlaces = { [''] = true }, "
                                        "queueLeaveRoomTask = function(self) end }",
                                        false);
    }
    ~Shift() {
        if (tasks) {
            for (const QV::SmartPtr<Customer>& customer : inside) tasks->cancelAllTasksFor(customer.get());
            tasks->cancelAllTasksFor(hero.get());
        }
        inside.clear();
        tray = nullptr;
        hero = nullptr;
        tasks = nullptr;
        level = nullptr;
        Level::unloadCurrent();
    }

    void queue(const char* description, QV::GameNode* actor, QV::GameNode* target = nullptr) {
        QV::LuaVar task = state.runString(description, false);
        task["actor"] = actor->getLuaTable();
        if (target) task["target"] = target->getLuaTable();
        tasks->addTask(task);
    }

    // A group of two at the counter: each thinks, orders and then asks to pay.
    void bringGroup() {
        QV::SmartPtr<CustomerGroup> group(new CustomerGroup());
        level->getGameLayer()->addChild(group.get());
        for (int k = 0; k < kGroupSize; ++k) {
            QV::SmartPtr<Customer> customer(new Customer());
            customer->setX(float(200 + (brought % 8) * 120));
            customer->setY(700.0f);
            level->getGameLayer()->addChild(customer.get());
            customer->setup(k == 0 ? attentiveDesc : customerDesc);
            group->addCustomer(customer.get());
            queue("return { class = 'Task', name = 'think', duration = 500 }", customer.get());
            if (k == 0) queue("return { class = 'RequestAttentionTask' }", customer.get());
            queue("return { class = 'OrderTask' }", customer.get());
            queue("return { class = 'PayTask' }", customer.get());
            inside.push_back(customer);
            ++brought;
        }
        ++groups;
    }

    // The player: while the hero stands idle with an empty tray, the first waiting customer's
    // missing products go on the tray and the hero is sent to work at the customer.
    void serve() {
        if (tasks->hasAnyTaskFor(hero.get()) || !tray->getProducts().empty()) return;
        for (const QV::SmartPtr<Customer>& customer : inside) {
            const Step* step = customer->order ? customer->order->currentStep() : nullptr;
            const int32_t now = customer->getState();
            if (!step || step->numProductsLeft() == 0 || now == static_cast<int32_t>(CustomerState::Thinking) ||
                now == static_cast<int32_t>(CustomerState::WantsToPay)) {
                continue;
            }
            for (const QV::utf8string& name : step->productNames) {
                QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
                product->setName(name);
                tray->appendProduct(product.get());
            }
            queue("return { class = 'WorkTask' }", hero.get(), customer.get());
            return;
        }
    }

    // A customer that has paid and has nothing left to do goes.
    void letPaidGo() {
        for (size_t k = 0; k < inside.size();) {
            Customer& customer = *inside[k];
            if (customer.order && customer.order->paid && !tasks->hasAnyTaskFor(&customer)) {
                customer.setObsolete(true);
                inside.erase(inside.begin() + static_cast<std::ptrdiff_t>(k));
                ++left;
            } else {
                ++k;
            }
        }
    }

    void frame() {
        ++frames;
        if (brought < kCustomers && frames % kGroupEvery == 1 &&
            static_cast<int>(inside.size()) < kGroupsInside * kGroupSize) {
            bringGroup();
        }
        serve();
        level->update(kFrameMs);
        ticked.clear();
        for (QV::GameNode* n = level->getGameLayer()->getFirstChild(); n; n = n->getSibling()) ticked.emplace_back(n);
        for (const QV::SmartPtr<QV::GameNode>& n : ticked) {
            if (!n->isObsolete()) n->tick(kFrameMs);
        }
        ticked.clear();
        letPaidGo();
        QV::GameNode::purgeObsolete(level->getGameLayer());
    }

    // The whole shift; whether every customer came, was served, paid and left in time.
    bool run() {
        while (left < kCustomers && frames < kFrameLimit) frame();
        return left == kCustomers;
    }

    QV::LuaState& state;
    QV::SmartPtr<BenchShift> level;
    QV::SmartPtr<TaskSystem> tasks;
    QV::SmartPtr<Character> hero;
    QV::SmartPtr<Tray> tray;
    QV::LuaVar customerDesc;
    QV::LuaVar attentiveDesc;  // always asks for attention
    std::vector<QV::SmartPtr<Customer>> inside;
    std::vector<QV::SmartPtr<QV::GameNode>> ticked;
    int brought = 0;
    int groups = 0;
    int left = 0;
    int64_t frames = 0;
};

void shiftOf200Customers(benchmark::State& state) {
    Rig& made = rig();
    if (!made.ready()) {
        state.SkipWithError("no application (engine/core.lua not found)");
        return;
    }
    int64_t frames = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shift = std::make_unique<Shift>(*made.state);
        state.ResumeTiming();
        const bool done = shift->run();
        state.PauseTiming();
        frames += shift->frames;
        entries += shift->level->entries;
        const int served = shift->left;
        shift.reset();
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError(("only " + std::to_string(served) + " customers were served and left").c_str());
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["framesPerShift"] = benchmark::Counter(double(frames) / iterations);
    state.counters["floaterEntriesPerShift"] = benchmark::Counter(double(entries) / iterations);
    state.SetItemsProcessed(state.iterations() * kCustomers);
}

BENCHMARK(shiftOf200Customers)->Unit(benchmark::kMillisecond);

}  // namespace
