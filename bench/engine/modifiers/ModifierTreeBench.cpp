// The animation tree at scale: one frame of 5,000 running modifiers side by side, the purge of a
// large tree (walking it, and detaching everything), and tearing down 5,000 nodes while 5,000
// modifiers are attached to the tree, one per node. No scripts: the Lua lookup of "onTick" is
// paid in the warm-up frame, as in a running game.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"

namespace {

using QV::AnimTree;
using QV::ModifierDelay;
using QV::ModifierPtr;

constexpr int kLongMs = 1 << 30;  // outlasts any run of the benchmark

boost::shared_ptr<AnimTree> makeTree() {
    auto tree = boost::make_shared<AnimTree>();
    tree->setTree(tree);
    return tree;
}

AnimTree* benchTree = nullptr;
AnimTree* currentTree() { return benchTree; }

// Makes a tree the application's for one benchmark, so that destroyed nodes reach it.
class ApplicationTree {
public:
    explicit ApplicationTree(AnimTree* tree) {
        benchTree = tree;
        previous = QV::setApplicationAnimTreeAccessor(&currentTree);
    }
    ~ApplicationTree() {
        QV::setApplicationAnimTreeAccessor(previous);
        benchTree = nullptr;
    }

private:
    QV::AnimTreeAccessor previous = nullptr;
};

void frameOfRunningModifiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto tree = makeTree();
    for (int i = 0; i < count; ++i) tree->atEnd(ModifierDelay::create(kLongMs));
    tree->update(16);  // warm-up: every modifier starts and settles its Lua lookup
    for (auto _ : state) benchmark::DoNotOptimize(tree->update(16));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(frameOfRunningModifiers)->ArgName("modifiers")->Arg(5000);

// `groups` groups side by side, each holding `steps` delays in a chain.
boost::shared_ptr<AnimTree> buildGroups(int groups, int steps, int stepMs) {
    auto tree = makeTree();
    for (int g = 0; g < groups; ++g) {
        auto group = tree->addGroup("group");
        ModifierPtr last = group->add(ModifierDelay::create(stepMs));
        for (int s = 1; s < steps; ++s) last = last->atEnd(ModifierDelay::create(stepMs));
    }
    return tree;
}

// A purge that finds nothing to detach: the walk every frame pays.
void purgeRunningTree(benchmark::State& state) {
    auto tree = buildGroups(1000, 10, kLongMs);
    tree->update(16);
    for (auto _ : state) QV::purgeModifier(tree);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(purgeRunningTree);

// A purge after the whole tree finished in one frame: everything leaves.
void purgeFinishedTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = buildGroups(1000, 10, 0);
        tree->update(16);
        state.ResumeTiming();
        QV::purgeModifier(tree);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(purgeFinishedTree)->Unit(benchmark::kMillisecond);

// 5,000 nodes under one parent, each the client of one running modifier; the parent goes, and
// every node tells the tree as it is destroyed.
void tearDownNodesWithModifiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = makeTree();
        ApplicationTree application(tree.get());
        QV::SmartPtr<QV::GameNode> parent(new QV::GameNode("parent"));
        for (int i = 0; i < count; ++i) {
            QV::GameNode* node = parent->addChild(new QV::GameNode());
            tree->atEnd(ModifierDelay::create(kLongMs))->setClient(node);
        }
        state.ResumeTiming();
        parent = nullptr;
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(tearDownNodesWithModifiers)->ArgName("nodes")->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
