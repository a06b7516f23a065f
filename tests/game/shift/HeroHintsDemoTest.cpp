// The hero's order guidance in the demo's day 1, run headless on the frame driver with a hint
// presenter that records what is shown and hidden: the day's customers order, each order asks for
// "DeliverToCustomer" on its customer; once the display picks it, a chain per missing product
// leads to the day's dispensers (buttons named like its products; the scarves' is empty and points
// at the rack to restock), the tray the harness fills and empties retires and renews them, and by
// the end of the day every request has been revoked and every record released.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/HintManager.h"
#include "game/level/LevelLayer.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/Hero.h"
#include "game/shop/ExitTask.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/LeaveQueueTask.h"
#include "game/shop/Order.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/shift/DemoShiftDriver.h"
#include "tests/game/shop/HintTreeText.h"

namespace {

template <typename T>
void registerTask(QV::ObjectFactory& registry) {
    registry.registerSharedFactory(T::kClassName, boost::make_shared<QV::ScriptableFactory<T>>());
}

class HeroHints : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        // The program's walks and the customers' order task, as it registers them.
        QV::ObjectFactory& registry = *app->getObjectFactory();
        registerTask<WalkToTask>(registry);
        registerTask<OrderTask>(registry);
        registerTask<LeaveQueueTask>(registry);
        registerTask<ExitTask>(registry);
        registry.registerSharedFactory(Order::kClassName, boost::make_shared<QV::ScriptableFactory<Order>>());
        Order::registerLuaClass(app->getLuaState());
        ExitTask::registerLuaClass(app->getLuaState());
        OrderTask::registerLuaClass(app->getLuaState());
        LeaveQueueTask::registerLuaClass(app->getLuaState());
        WalkToTask::installWalkMaker();
        baseline = Hero::liveHintRecords();
    }
    void TearDown() override {
        TaskSystem::setWalkMaker({});
        DemoShiftDriver::TearDown();
        EXPECT_EQ(Hero::liveHintRecords(), baseline) << "every record went with its request";
    }

    // Day 1 from a new start; it has a dispenser for each of its products.
    void loadDay() {
        startDemoDay("script/levels/shift1_open.lua", true);
        if (HasFatalFailure()) return;
        hero = dynamic_cast<Hero*>(level->getSpriteExt("hero"));
        ASSERT_NE(hero, nullptr) << "the day's hero is a Hero";
        for (const char* product : {"scarf", "hat", "belt", "bag"}) {
            ASSERT_NE(dynamic_cast<IngredientButton*>(level->getSpriteExt(product)), nullptr) << product;
        }
        hints = KavPlayer::current()->hintManager.get();
        ASSERT_NE(hints, nullptr);
        // A new profile takes the game's hint definitions as the program's new profiles do.
        hints->loadSettings();
    }
    Tray* tray() const { return level->findTrayHolder(hero); }

    std::string tree() const { return herotest::hintTree(*hints); }
    void putOnTray(const char* name) {
        QV::SmartPtr<QV::Sprite> product(new QV::Sprite());
        product->setName(name);
        tray()->appendProduct(product.get());
    }
    void takeFromTray() {
        QV::SmartPtr<QV::Sprite> product = tray()->getProducts()[0];
        tray()->removeProduct(product.get(), nullptr);
    }
    // What the customers ordered so far, "<customer>:<products> ".
    std::string orders() const {
        std::string text;
        QV::QVVector<Object*> objects;
        level->collectObjects(objects);
        for (Object* object : objects) {
            auto* customer = dynamic_cast<Customer*>(object);
            const Step* step = customer && customer->order ? customer->order->currentStep() : nullptr;
            if (!step) continue;
            text += customer->getName().str() + ":";
            for (const QV::utf8string& name : step->productNames) text += name.str();
            text += " ";
        }
        return text;
    }

    hinttest::RecordingHintPresenter presenter;
    Hero* hero = nullptr;
    HintManager* hints = nullptr;
    int32_t baseline = 0;
};

TEST_F(HeroHints, OrderChains) {
    loadDay();
    if (HasFatalFailure()) return;
    ASSERT_NE(tray(), nullptr);
    // Until the orders come, nothing is asked for.
    ASSERT_TRUE(runUntil([&] { return !hints->getRoots().empty(); }, 3000)) << "an order asks for its delivery";
    const std::string ordered = orders();
    // The second customer, nearer the door, orders first.
    EXPECT_EQ(ordered, "secondCustomer:#scarf#hat ");
    EXPECT_EQ(tree(), "DeliverToCustomer@secondCustomer") << "no chain before the delivery hint is shown";
    ASSERT_TRUE(runUntil([&] { return hints->getRoots().size() == 2; }, 500));
    EXPECT_EQ(orders(), "firstCustomer:#belt#scarf secondCustomer:#scarf#hat ");
    EXPECT_EQ(tree(), "DeliverToCustomer@secondCustomer DeliverToCustomer@firstCustomer");

    // The display picks the second customer's hint: a chain for each of her products, the scarf's
    // empty button asking for a restock at the rack. The tray as the harness fills and empties it
    // retires and renews them.
    presenter.log.clear();
    hints->showHint(hints->takeNextHint());
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@scarf[Restock@rack] MakeIngredient@hat] "
                      "DeliverToCustomer@firstCustomer");
    putOnTray("#scarf");
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@hat] DeliverToCustomer@firstCustomer");
    // Then the first customer's: the scarf on the tray is hers too.
    hints->showHint(hints->takeNextHint());
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@hat] "
                      "DeliverToCustomer*@firstCustomer[MakeIngredient@belt]");
    putOnTray("#belt");
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@hat] DeliverToCustomer*@firstCustomer");
    const int32_t live = Hero::liveHintRecords();
    takeFromTray();  // the scarf
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@hat MakeIngredient@scarf[Restock@rack]] "
                      "DeliverToCustomer*@firstCustomer[MakeIngredient@scarf[Restock@rack]]");
    takeFromTray();  // the belt
    EXPECT_EQ(tree(), "DeliverToCustomer*@secondCustomer[MakeIngredient@hat MakeIngredient@scarf[Restock@rack]] "
                      "DeliverToCustomer*@firstCustomer[MakeIngredient@scarf[Restock@rack] MakeIngredient@belt]");
    // A record per new chain; a scarf's also has its restock watch and its restock request.
    EXPECT_EQ(Hero::liveHintRecords(), live + 3 + 3 + 1);
    EXPECT_EQ(presenter.log, "show:DeliverToCustomer show:DeliverToCustomer");

    // The customers' patience runs out and they leave: each takes its requests with it.
    presenter.log.clear();
    ASSERT_TRUE(runUntil([&] { return hints->getRoots().empty(); }, 6000)) << tree();
    EXPECT_EQ(presenter.log, "hide:DeliverToCustomer hide:DeliverToCustomer");
    EXPECT_EQ(Hero::liveHintRecords(), baseline);
}

}  // namespace
