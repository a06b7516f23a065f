// Reading description fields through LuaVar, as nodes and widgets do every frame: one plain
// field, a field found through "a|b" alternatives, a number key, and a class property found
// through the metatable's __index.
#include <benchmark/benchmark.h>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace {

constexpr const char* kDescription =
    "local Class = { speed = 3 }\n"
    "Class.__index = Class\n"
    "return setmetatable({ x = 12.5, w = 64, name = 'button', 10, 20, 30 }, Class)";

void BM_LuaVarFieldRead(benchmark::State& st, const char* field) {
    QV::LuaState lua;
    QV::LuaVar desc = lua.runString(QV::utf8string(kDescription), false);
    QV::utf8string name(field);
    double sum = desc.getField(name).toNumber();  // warm-up outside the timed loop
    for (auto _ : st) {
        sum += desc.getField(name).toNumber();
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations());
}

void BM_LuaVarIndexRead(benchmark::State& st) {
    QV::LuaState lua;
    QV::LuaVar desc = lua.runString(QV::utf8string(kDescription), false);
    double sum = 0;
    for (auto _ : st) {
        sum += desc.getIndex(2).toNumber();
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_LuaVarFieldRead, plain, "x");
BENCHMARK_CAPTURE(BM_LuaVarFieldRead, alternatives, "width|w");
BENCHMARK_CAPTURE(BM_LuaVarFieldRead, through_metatable, "speed");
BENCHMARK(BM_LuaVarIndexRead);
