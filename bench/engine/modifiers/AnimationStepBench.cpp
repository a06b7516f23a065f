// Building scripted animations: 1,000 step tables of the kinds scripts write (moves, fades, paths,
// rotations with scales, blinks, colours, frames, visibility with a delay) turned into modifiers
// on a sprite and chained into sequences, as "addSequentialAnimation" does step after step.
// The tables are made once, outside the timing; each iteration builds into a fresh tree.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/render/Image.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kSteps = 1000;

// stepCount tables, cycling through the kinds.
const char* const kMakeSteps = R"(
local kinds = {
    function(i) return {x = i, y = 2 * i, duration = 300} end,
    function(i) return {alpha = 0, duration = 200, style = 'easeOut'} end,
    function(i) return {dX = 10, dy = -5, duration = 100, style = 'easeInOut'} end,
    function(i) return {path = {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, smooth = 4, duration = 800} end,
    function(i) return {rotation = 90, scale = 2, duration = 250} end,
    function(i) return {blink = {loops = 2, fadeIn = 50, fadeOut = 50}} end,
    function(i) return {color = 'red', duration = 0} end,
    function(i) return {startFrame = 0, endFrame = 3, frameTime = 40} end,
    function(i) return {visible = false, delay = 100, duration = 100} end,
}
local steps = {}
for i = 1, stepCount do steps[i] = kinds[(i - 1) % #kinds + 1](i) end
return steps
)";

void buildStepTables(benchmark::State& state) {
    QV::LuaState lua;
    lua.getGlobals()["stepCount"] = QV::LuaVar::fromNumber(&lua, kSteps);
    QV::LuaVar tables = lua.runString(QV::utf8string(kMakeSteps), false);
    std::vector<QV::LuaVar> steps;
    for (int i = 1; i <= kSteps; ++i) steps.push_back(tables.getIndex(i));
    if (!steps.back().isTable()) {
        state.SkipWithError("the step tables were not made");
        return;
    }
    QV::installAnimationSteps(true);
    QV::SmartPtr<QV::Sprite> sprite(new QV::Sprite(0.0f, 0.0f, 32.0f, 32.0f));
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(4);
    sprite->setImage(image);

    const int perAnimation = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto tree = boost::make_shared<QV::AnimTree>();
        tree->setTree(tree);
        auto root = boost::make_shared<QV::ModifierRoot>("Scene");
        tree->atEnd(root);
        for (int i = 0; i < kSteps; ++i) {
            if (i % perAnimation == 0) tree->beginAnimation(root, QV::utf8string());
            if (QV::ModifierPtr made = sprite->createAnimationStep(tree.get(), steps[i], 100)) tree->setCurrent(made);
        }
        benchmark::DoNotOptimize(tree->getCurrent());
        state.PauseTiming();
        // The release of a long chain is not part of building it.
        tree->setCurrent(QV::ModifierPtr());
        root->removeDescendants();
        tree.reset();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    QV::installAnimationSteps(false);
}
// Animations of 20 steps, as scenes write them, and one sequence of all 1,000 steps.
BENCHMARK(buildStepTables)->ArgName("stepsPerAnimation")->Arg(20)->Arg(kSteps)->Unit(benchmark::kMillisecond);

}  // namespace
