// The CPU side of a sprite frame: N moving 32 x 32 sprites of one texture below the game tree,
// ticked by the tick task (each sprite moves itself) and drawn by the render task into the null
// graphics system, so that neither a display nor the raster is measured. "part": the tick walk
// alone (0), the draw walk alone (1), or both with the purge task, as a frame runs them (2).
// Items: sprites per second.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bench/support/NullRenderer.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskRender.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/render/ImageFrame.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr float kWidth = 1024;
constexpr float kHeight = 768;

// Moves by its speed every tick, turning back at the window's edges.
class BouncingSprite : public QV::Sprite {
public:
    BouncingSprite(float x, float y, float speedX, float speedY) : Sprite(x, y), vx(speedX), vy(speedY) {}
    void tick(int32_t dt) override {
        const float x = getX() + vx * static_cast<float>(dt);
        const float y = getY() + vy * static_cast<float>(dt);
        if (x < 0 || x > kWidth - 32) vx = -vx;
        if (y < 0 || y > kHeight - 32) vy = -vy;
        setPosition(std::clamp(x, 0.0f, kWidth - 32), std::clamp(y, 0.0f, kHeight - 32));
    }

private:
    float vx;
    float vy;
};

// Args: sprites, part.
void spriteWalks(benchmark::State& state) {
    const auto sprites = static_cast<int32_t>(state.range(0));
    const int64_t part = state.range(1);
    benchsupport::NullStage stage(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight),
                                  QV::Renderer::kMaxVertexCapacity);
    if (!stage.started) {
        state.SkipWithError("the null renderer did not start");
        return;
    }
    QV::Renderer* renderer = stage.renderer.get();
    auto texture = renderer->createImageData("sprite", 0, 32, 32, false, false);
    auto frame = boost::make_shared<QV::ImageFrame>(texture, QV::Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0);
    QV::SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    for (int32_t i = 0; i < sprites; ++i) {
        const auto x = static_cast<float>((i * 37) % static_cast<int32_t>(kWidth - 32));
        const auto y = static_cast<float>((i * 53) % static_cast<int32_t>(kHeight - 32));
        const float speedX = 0.05f * static_cast<float>(i % 7 - 3);
        const float speedY = 0.04f * static_cast<float>(i % 5 - 2);
        auto* sprite = new BouncingSprite(x, y, speedX, speedY);
        sprite->setImageFrame(frame);
        sprite->setSize(32, 32);
        root->addChild(sprite);
    }
    QV::TaskTickUpdate tick(root, nullptr, nullptr);
    QV::TaskRender render(root, renderer);
    QV::TaskPurge purge(root, nullptr);
    tick.update(16);  // warm-up: Lua lookups settled, buffers sized
    render.update(16);
    for (auto _ : state) {
        if (part != 1) tick.update(16);
        if (part != 0) render.update(16);
        if (part == 2) purge.update(16);
    }
    state.SetItemsProcessed(state.iterations() * sprites);
}

BENCHMARK(spriteWalks)->ArgNames({"sprites", "part"})->ArgsProduct({{1000, 10000}, {0, 1, 2}});

}  // namespace
