// One check of a grouped switch in a 5,000-node tree: 50 groups of 100 nodes, every tenth a
// switch of the same group, the rest plain sprites. Checking a switch walks the whole tree under
// the topmost ancestor, collects the group's members and unchecks the one checked before; the
// loop checks two switches in turn, so every iteration unchecks one and checks the other.
// Counter: nodes walked per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Switch.h"

namespace {

using QV::SmartPtr;

constexpr int32_t kGroups = 50;
constexpr int32_t kPerGroup = 100;

void SwitchGroupCheck(benchmark::State& state) {
    SmartPtr<QV::GameNode> root(new QV::GameNode());
    SmartPtr<QV::Switch> first;
    SmartPtr<QV::Switch> last;
    for (int32_t g = 0; g < kGroups; ++g) {
        SmartPtr<QV::GameNode> group(new QV::GameNode());
        root->addChild(group.get());
        for (int32_t i = 0; i < kPerGroup; ++i) {
            if (i % 10 == 0) {
                SmartPtr<QV::Switch> member(new QV::Switch());
                member->setGroup(1);
                group->addChild(member.get());
                if (!first) first = member;
                last = member;
            } else {
                SmartPtr<QV::Sprite> sprite(new QV::Sprite());
                group->addChild(sprite.get());
            }
        }
    }
    first->setChecked(true);
    bool toLast = true;
    for (auto _ : state) {
        (toLast ? last : first)->setChecked(true);
        toLast = !toLast;
    }
    benchmark::DoNotOptimize(first->isChecked());
    state.SetItemsProcessed(state.iterations() * (kGroups * (kPerGroup + 1) + 1));
}
BENCHMARK(SwitchGroupCheck);

}  // namespace
