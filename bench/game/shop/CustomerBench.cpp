// The customers' frame while they wait.
//
// waitingFrame: 200 customers waiting for their orders, moods spread over 0 to 4, their mood
// timers ("moodDropTime" 1600 ms) staggered so that about two of them drop a step each frame (a
// drop at 4 ends the heart, a drop to 0 starts the thunder). One iteration is one frame of 16 ms:
// every customer's tick (its character's step and its mood timer) and one step of the level's
// animation root, which runs the hearts' pulses and the thunder clouds' frames and shakes. A
// customer about to drop at 0 (and so to leave) is made ecstatic again, so the frame's mix of
// hearts, bare heads and thunder stays the same from one iteration to the next.
// No window and no application: the level and the customers live in a Lua state with the
// engine's class scripts; there are no pictures or sounds to load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/game/shop/ShopBenchClasses.h"
#include "bench/support/AppLuaState.h"
#include "bench/support/NodeRegistry.h"
#include "engine/core/SmartPtr.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/KavCharacter.h"

namespace {

constexpr int kCustomers = 200;
constexpr int32_t kFrameMs = 16;
constexpr int32_t kMoodDropTime = 1600;

// The level with its game layer and its tuning (every entry as it is given), and the waiting
// customers, each with its "moodPos" and a way out that keeps it in the shop.
struct Shop : benchsupport::AppLuaState {
    Shop() {
        if (!ready) return;
        shopbench::registerCharacterClasses(state);
        Customer::registerLuaClass(&state);
        state.runString("levelDesc = { characterTypes = { default = {} } } "
                        "moodAppearances = { 'angry', 'annoyed', 'normal', 'happy', 'ecstatic' }",
                        false);
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        state.runString("level.getDifficultyValue = function(self, entry) return entry end "
                        "level.values = { moodDropTime = " + std::to_string(kMoodDropTime) + " }",
                        false);
        const QV::LuaVar desc =
            state.runString("return { class = 'Customer', moodPos = { 0, -180 }, "
                            "queueLeaveRoomTask = function(self) end }",
                            false);
        for (int k = 0; k < kCustomers; ++k) {
            QV::SmartPtr<Customer> customer(new Customer());
            customer->setX(float(40 + (k % 20) * 90));
            customer->setY(float(300 + (k / 20) * 120));
            level->getGameLayer()->addChild(customer.get());
            customer->setup(desc);
            customer->setState(static_cast<int32_t>(CustomerState::Waiting), false);
            customer->changeMood(k % 5 - customer->getMood());
            // Staggered: customer k is k × 8 ms into its wait for the next drop.
            customer->moodTimer.update((k * 8) % kMoodDropTime);
            customers.push_back(customer);
        }
    }
    ~Shop() {
        customers.clear();
        level = nullptr;
        Level::unloadCurrent();
    }
    bool usable() const {
        if (customers.size() != size_t(kCustomers) || !level->getAnimationRoot()) return false;
        for (const QV::SmartPtr<Customer>& customer : customers) {
            if (!customer->canMoodDrop() || customer->moodTimer.getDuration() != kMoodDropTime) return false;
        }
        return true;
    }

    benchsupport::NodeRegistry registry{*this};
    QV::SmartPtr<Level> level;
    std::vector<QV::SmartPtr<Customer>> customers;
};

void waitingFrame(benchmark::State& state) {
    Shop shop;
    if (!shop.ready || !shop.level || !shop.usable()) {
        state.SkipWithError("no shop of waiting customers: start the program from the build folder");
        return;
    }
    const boost::shared_ptr<QV::ModifierGroup> root = shop.level->getAnimationRoot();
    int64_t drops = 0;
    for (auto _ : state) {
        for (const QV::SmartPtr<Customer>& customer : shop.customers) {
            const int32_t before = customer->getMood();
            if (before == 0 && customer->moodTimer.getTime() + kFrameMs >= kMoodDropTime) {
                customer->changeMood(5);  // above 4: ecstatic, the timer restarted
            }
            customer->tick(kFrameMs);
            drops += customer->getMood() < before ? 1 : 0;
        }
        root->update(kFrameMs);
    }
    for (const QV::SmartPtr<Customer>& customer : shop.customers) {
        if (customer->isObsolete() || !customer->waiting) {
            state.SkipWithError("a customer stopped waiting");
            return;
        }
    }
    state.counters["dropsPerFrame"] =
        benchmark::Counter(double(drops) / double(state.iterations()), benchmark::Counter::kDefaults);
    state.SetItemsProcessed(state.iterations() * kCustomers);
}

BENCHMARK(waitingFrame);

}  // namespace
