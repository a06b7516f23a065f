// Bound functions called from a Lua loop, one workload per wrapper shape: what a script pays per
// call into native code (argument rule, conversions, the guarded call, the result push).
#include <benchmark/benchmark.h>

#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace {

QV::LuaState* gState = nullptr;
QV::LuaState* benchState() { return gState; }

// A scriptable object with methods of several shapes.
class Counter : public QV::LuaObject {
public:
    Counter() { createLuaTable(); }
    void tick() { ++total; }
    int add(int n) {
        total += n;
        return total;
    }
    QV::utf8string label(const QV::utf8string& prefix) const { return prefix; }
    void takeMany(const QV::LuaVar& values) { total += values.length(); }
    void three(int a, float b, bool c) { total += a + static_cast<int>(b) + (c ? 1 : 0); }
    int total = 0;
};

// Calls per iteration of the benchmark loop; the loop itself runs in Lua.
constexpr int kCallsPerRun = 1000;

template <typename Method>
void bind(QV::LuaState& lua, const Counter& counter, const char* name, Method method) {
    QV::LuaVar table = counter.getLuaTable();
    QV::LuaTableRef field = table[name];
    QV::pushLuaMethod(&lua, method);
    field.assignFromStack();
}

void BM_BoundMethodFromLua(benchmark::State& st, const char* loopBody) {
    QV::LuaState lua;
    gState = &lua;
    QV::LuaStateAccessor previous = QV::setApplicationLuaStateAccessor(&benchState);
    {
        Counter counter;
        bind(lua, counter, "tick", &Counter::tick);
        bind(lua, counter, "add", &Counter::add);
        bind(lua, counter, "label", &Counter::label);
        bind(lua, counter, "takeMany", &Counter::takeMany);
        bind(lua, counter, "three", &Counter::three);
        QV::LuaVar loop =
            lua.runString(QV::utf8string("return function(o, n) for i = 1, n do ") + loopBody + " end end", false);
        loop.call(counter.getLuaTable(), 10);  // warm-up outside the timed loop
        for (auto _ : st) loop.call(counter.getLuaTable(), kCallsPerRun);
        st.SetItemsProcessed(st.iterations() * kCallsPerRun);
        benchmark::DoNotOptimize(counter.total);
    }
    QV::setApplicationLuaStateAccessor(previous);
    gState = nullptr;
}

BENCHMARK_CAPTURE(BM_BoundMethodFromLua, noArgument, "o:tick()");
BENCHMARK_CAPTURE(BM_BoundMethodFromLua, intToInt, "o:add(i)");
BENCHMARK_CAPTURE(BM_BoundMethodFromLua, textToText, "o:label('item')");
BENCHMARK_CAPTURE(BM_BoundMethodFromLua, packedArguments, "o:takeMany(1, 2, 3)");
BENCHMARK_CAPTURE(BM_BoundMethodFromLua, threeParameters, "o:three(i, 0.5, true)");

}  // namespace
