// The node tree's per-frame costs: the tick walk plus the purge over a 5,000-node tree of which
// 1 % goes obsolete (and is replaced) every frame; appending to one long child list, removing
// its children one by one and releasing them all at once (each should cost the same per child at
// 1,000 and 10,000 children, but for the caches: 1,000 nodes fit in a 1 MB L2, 10,000 do not);
// and a lookup by name at the bottom of a deep tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"

namespace {

using QV::GameNode;
using QV::SmartPtr;

// The tick task's walk: suspended and obsolete subtrees are skipped below the top.
void tickWalk(GameNode* root, int32_t dt) {
    GameNode::walk(root, [root, dt](GameNode* visited) {
        if (visited != root && (visited->isSuspended() || visited->isObsolete())) return 2;
        visited->update(dt);
        return 0;
    });
}

// 50 groups of 99 leaves under the root: 5,000 nodes with the groups.
constexpr int kGroups = 50;
constexpr int kLeaves = 99;

void BM_TickAndPurgeWithChurn(benchmark::State& st) {
    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    std::vector<GameNode*> groups;
    for (int g = 0; g < kGroups; ++g) {
        GameNode* group = root->addChild(new GameNode());
        groups.push_back(group);
        for (int i = 0; i < kLeaves; ++i) group->addChild(new GameNode());
    }
    int frame = 0;
    for (auto _ : st) {
        // One leaf of each group goes (1 % of the tree) and a new one takes its place.
        for (GameNode* group : groups) {
            GameNode* leaf = group->getFirstChild();
            for (int skip = frame % kLeaves; skip > 0 && leaf->getSibling(); --skip) leaf = leaf->getSibling();
            leaf->setObsolete(true);
            group->addChild(new GameNode());
        }
        tickWalk(root.get(), 16);
        GameNode::purgeObsolete(root.get());
        ++frame;
    }
    st.SetItemsProcessed(st.iterations() * (kGroups * (kLeaves + 1)));
}

// Making the children and appending them; releasing them all is BM_ReleaseChildren.
void BM_AppendToOneParent(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    for (auto _ : st) {
        SmartPtr<GameNode> parent(new GameNode());
        for (int i = 0; i < count; ++i) parent->addChild(new GameNode());
        benchmark::DoNotOptimize(parent->getFirstChild());
        st.PauseTiming();
        parent = nullptr;
        st.ResumeTiming();
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// Destroying a parent with its children, which go last first.
void BM_ReleaseChildren(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        SmartPtr<GameNode> parent(new GameNode());
        for (int i = 0; i < count; ++i) parent->addChild(new GameNode());
        st.ResumeTiming();
        parent = nullptr;
    }
    st.SetItemsProcessed(st.iterations() * count);
}

// Args: children, order (0: last first, which searched the whole list for the node before it;
// 1: scattered, a stride prime to the count). Each removal releases the node's last reference.
void BM_RemoveFromOneParent(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    const bool scattered = st.range(1) != 0;
    std::vector<GameNode*> children(static_cast<size_t>(count));
    for (auto _ : st) {
        st.PauseTiming();
        SmartPtr<GameNode> parent(new GameNode());
        for (GameNode*& child : children) child = parent->addChild(new GameNode());
        st.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            const size_t at = scattered ? static_cast<size_t>(i) * 7919 % static_cast<size_t>(count)
                                        : static_cast<size_t>(count - 1 - i);
            GameNode::detachForRelink(children[at]);  // the link's reference passes to us
            children[at]->release();
        }
        benchmark::DoNotOptimize(parent->getFirstChild());
    }
    st.SetItemsProcessed(st.iterations() * count);
}

void BM_FindChildInDeepTree(benchmark::State& st) {
    const int depth = static_cast<int>(st.range(0));
    SmartPtr<GameNode> root(new GameNode());
    GameNode* level = root.get();
    // Each level has a few siblings to search past before the one that goes deeper.
    for (int d = 0; d < depth; ++d) {
        for (int s = 0; s < 4; ++s) level->addChild(new GameNode("sibling"));
        level = level->addChild(new GameNode("level"));
    }
    level->addChild(new GameNode("wanted"));
    const QV::utf8string wanted("wanted");
    for (auto _ : st) {
        benchmark::DoNotOptimize(root->findChild(wanted, true));
    }
    st.SetItemsProcessed(st.iterations() * depth * 5);
}

}  // namespace

BENCHMARK(BM_TickAndPurgeWithChurn);
BENCHMARK(BM_AppendToOneParent)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReleaseChildren)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RemoveFromOneParent)->ArgNames({"children", "scattered"})->ArgsProduct({{1000, 10000}, {0, 1}});
BENCHMARK(BM_FindChildInDeepTree)->Arg(100)->Arg(900);
