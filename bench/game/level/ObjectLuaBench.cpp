// What a script pays for the members of the class "Object": each call goes through a bound
// wrapper that finds the object behind the table's "__cpp" and checks it against the live
// objects before it calls.
//
// millionStockReads: a Lua loop reading "stock" a million times (the class's getter, found
// through "__getters"); items are reads.
// millionStockWrites: the same loop writing "stock" (its setter); items are writes.
// millionClicks: a Lua loop calling obj:onClick() a million times (a method of no argument that
// calls the object's virtual); items are calls.
// millionWorkUpdates: obj:default_onWorkUpdate(nil, 16) a million times (three values, a null
// task converted on the way); items are calls.
// No window and no level: a Lua state stands in for the application's.
#include <benchmark/benchmark.h>

#include "bench/support/AppLuaState.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Object.h"

namespace {

constexpr int kCalls = 1000000;

// The engine's class scripts, the class "Object" and one object in the global "obj", with the
// four loops as global functions of the count.
struct World : benchsupport::AppLuaState {
    World() {
        if (!ready) return;
        Object::registerLuaClass(&state);
        object = new Object();
        object->maxStock = 1000;
        state.getGlobals()["obj"] = object->getLuaTable();
        state.runString("function reads(n) local s = 0 for i = 1, n do s = s + obj.stock end return s end\n"
                        "function writes(n) for i = 1, n do obj.stock = i % 100 end return obj.stock end\n"
                        "function clicks(n) local c = 0 for i = 1, n do if obj:onClick() then c = c + 1 end end "
                        "return c end\n"
                        "function updates(n) local c = 0 for i = 1, n do if obj:default_onWorkUpdate(nil, 16) "
                        "then c = c + 1 end end return c end\n",
                        false);
    }
    QV::SmartPtr<Object> object;
};

World& world() {
    static World made;
    return made;
}

// Runs the loop of that name over a million calls per iteration; skipped when the world is not
// usable or the loop does not answer with the value expected.
void runLoop(benchmark::State& state, const char* loop, double expected) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    const QV::LuaVar function = w.state.getGlobals().getField(loop);
    QV::LuaVar result;
    for (auto _ : state) {
        result = function.call(kCalls);
        benchmark::DoNotOptimize(result);
    }
    if (!result.isNumber() || result.toNumber() != expected) state.SkipWithError("the loop did not call through");
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void millionStockReads(benchmark::State& state) {
    if (world().object) world().object->setStock(3);
    runLoop(state, "reads", 3.0 * kCalls);
}
void millionStockWrites(benchmark::State& state) { runLoop(state, "writes", kCalls % 100); }
void millionClicks(benchmark::State& state) { runLoop(state, "clicks", 0); }
void millionWorkUpdates(benchmark::State& state) { runLoop(state, "updates", 0); }

}  // namespace

BENCHMARK(millionStockReads)->Unit(benchmark::kMillisecond);
BENCHMARK(millionStockWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(millionClicks)->Unit(benchmark::kMillisecond);
BENCHMARK(millionWorkUpdates)->Unit(benchmark::kMillisecond);
