// One frame of the shop shift's update in the states that search the shop floor.
//
// shiftFrame: the running level's game layer holds 100 customers and 30 staff characters, none
// busy and none with tasks. One iteration is one KavLevel::update of 16 ms in the state given as
// the argument: 4 (the shop closed, looking for a busy customer), 6 (waiting for the staff's last
// tasks), 8 (everyone sent home: 130 characters given a wait and a walk each) or 11 (waiting for
// them to leave). 8 and 11 move on, so the state is set again before every frame. No
// application: no Lua, no task system, no profile.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "game/level/LevelLayer.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"

namespace {

constexpr int kCustomers = 100;
constexpr int kStaff = 30;

void shiftFrame(benchmark::State& state) {
    QV::SmartPtr<KavLevel> level(new KavLevel());
    level->createLayers(1);
    level->setGameLayer(level->getLayers()[0].get());
    LevelLayer* layer = level->getGameLayer();
    if (!layer) {
        state.SkipWithError("no game layer");
        Level::unloadCurrent();
        return;
    }
    for (int i = 0; i < kCustomers; ++i) layer->addChild(new Customer());
    for (int i = 0; i < kStaff; ++i) layer->addChild(new Character());
    level->isShiftClosed = true;
    const auto shiftState = static_cast<ShiftState>(state.range(0));
    for (auto _ : state) {
        level->shiftState = shiftState;
        level->update(16);
    }
    state.SetItemsProcessed(state.iterations() * (kCustomers + kStaff));
    Level::unloadCurrent();
}

}  // namespace

BENCHMARK(shiftFrame)->Arg(4)->Arg(6)->Arg(8)->Arg(11);
