// The tick task's walk over a tree of 10,000 nodes, in three shapes: one flat list, a bushy tree
// of 10 children per node, and a narrow one of 2 per node. No scripts: each node's Lua lookup is
// paid once in the warm-up walk, as in a running game.
#include <benchmark/benchmark.h>

#include <deque>

#include "engine/app/TaskTickUpdate.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"

namespace {

constexpr int kNodes = 10000;

// kNodes nodes below the root, filled breadth first with `branching` children per node.
QV::SmartPtr<QV::GameTree> buildTree(int branching) {
    QV::SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    std::deque<QV::GameNode*> open{root.get()};
    int made = 0;
    while (made < kNodes) {
        QV::GameNode* parent = open.front();
        open.pop_front();
        for (int i = 0; i < branching && made < kNodes; ++i, ++made) {
            open.push_back(parent->addChild(new QV::GameNode()));
        }
    }
    return root;
}

void tickWalk(benchmark::State& state) {
    QV::SmartPtr<QV::GameTree> root = buildTree(static_cast<int>(state.range(0)));
    QV::TaskTickUpdate::tickWalk(root.get(), 16);  // warm-up: every node settles its Lua lookup
    for (auto _ : state) QV::TaskTickUpdate::tickWalk(root.get(), 16);
    state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(tickWalk)->ArgName("childrenPerNode")->Arg(kNodes)->Arg(10)->Arg(2);

}  // namespace
