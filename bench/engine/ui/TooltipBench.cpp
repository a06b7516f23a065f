// A frame of the tooltip component over a 5,000-node tree: 50 groups of 100 sprites, every one
// carrying a tooltip text, the pointer over one sprite of the last group, so the search visits
// every node and hit-tests each of them. The first update (which finds the sprite and hands its
// text over) runs before the timed loop; each timed frame is one search and the countdowns.
// Counter: nodes visited per second.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Tooltip.h"
#include "engine/window/InputMessages.h"

namespace {

using QV::SmartPtr;

constexpr int32_t kGroups = 50;
constexpr int32_t kPerGroup = 100;

void TooltipSearchFrame(benchmark::State& state) {
    SmartPtr<QV::GameNode> root(new QV::GameNode());
    for (int32_t g = 0; g < kGroups; ++g) {
        SmartPtr<QV::GameNode> group(new QV::GameNode());
        root->addChild(group.get());
        for (int32_t i = 0; i < kPerGroup; ++i) {
            SmartPtr<QV::Sprite> sprite(new QV::Sprite());
            sprite->setPosition(static_cast<float>(i % 10) * 40.0f, static_cast<float>(i / 10) * 40.0f);
            sprite->setSize(30.0f, 30.0f);
            sprite->setTooltip("tip");
            group->addChild(sprite.get());
        }
    }
    SmartPtr<QV::Sprite> box(new QV::Sprite());
    box->setSize(100.0f, 20.0f);
    auto tip = boost::make_shared<QV::Tooltip>(root.get(), 1000, 10000, box.get());
    tip->start();
    tip->onMouseMove(QV::MouseMessageData({15.0f, 15.0f}, 0, false));
    tip->update(16);
    for (auto _ : state) {
        tip->update(0);
        benchmark::DoNotOptimize(tip->getHovered());
    }
    state.SetItemsProcessed(state.iterations() * (kGroups * (kPerGroup + 1) + 2));
}
BENCHMARK(TooltipSearchFrame);

}  // namespace
