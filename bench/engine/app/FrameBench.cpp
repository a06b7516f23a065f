// Frames of the draw context and the render task.
//
// contextFrame: one frame of the back buffer's draw context with N textured 16 x 16 quads:
// begin, N quad records, end (merge, draw, no present). "merged" quads share one texture, so
// the whole frame is one draw call; "unmerged" quads alternate between two textures, so every
// record is a draw call of its own with a texture switch. On the null system (the CPU cost of
// the context, the renderer and the device layer) and on GL (plus GL's submission).
// Counters: records and draw calls per frame.
//
// taskFrame: the render task's whole frame on GL, walk to present, over a tree of 1,000 quad
// nodes, with swap interval 0 and 1, once as fast as it goes and once paced like the timed
// task manager (the rest of a 16 ms period slept before the next frame), which is where a
// swap that waits for the vertical blank can halve the frame rate.
//
// The GL runs need a display (xvfb-run); without one they are skipped with an error line.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "engine/app/TaskRender.h"
#include "engine/render/Graphics.h"
#include "engine/render/RendererD3D.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/gfx/null/NullSystem.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "tests/engine/render/ContextQuads.h"

namespace {

namespace gfx = platform::gfx;
using QV::test::QuadStyle;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// The device renderer on a given window id, counting its draw calls.
class BenchRenderer : public QV::RendererD3D {
public:
    BenchRenderer(QV::GameWindow* window, uint32_t windowHandle) : RendererD3D(window, nullptr), handle(windowHandle) {}
    void drawRecord(const QV::DrawRecord& record) override {
        ++drawCalls;
        RendererD3D::drawRecord(record);
    }
    int64_t drawCalls = 0;

protected:
    uint32_t getWindowHandle() const override { return handle; }

private:
    uint32_t handle;
};

// A renderer on the null system or on a GL window of kWidth x kHeight; null when it cannot start.
class Stage {
public:
    explicit Stage(bool gl) {
        window.setClientSize(kWidth, kHeight);
        if (gl) {
            if (!platform::window::initVideo()) return;
            platform::window::WindowOptions options;
            options.title = "frame bench";
            options.client = {0, 0, kWidth, kHeight};
            windowId = platform::window::openWindow(options);
            if (windowId == 0) return;
        }
        auto made = boost::make_shared<BenchRenderer>(&window, gl ? windowId : 1);
        if (!gl) {
            made->setSystemOpener([](gfx::OpenError&) { return std::unique_ptr<gfx::System>(new gfx::NullSystem()); });
        }
        if (made->init() == 0) renderer = made;
    }
    ~Stage() {
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    QV::GameWindowWin32 window{nullptr};
    uint32_t windowId = 0;
    boost::shared_ptr<BenchRenderer> renderer;
};

boost::shared_ptr<QV::ImageData> solidTexture(QV::Renderer& renderer, uint32_t color) {
    auto image = renderer.createImageData("bench", 0, 32, 32, false, false);
    if (image && image->lock(QV::Lockable::kWrite)) {
        for (int32_t y = 0; y < image->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image->getBits() + ptrdiff_t(y) * image->pitch);
            for (int32_t x = 0; x < image->width; ++x) row[x] = color;
        }
        image->unlock();
    }
    return image;
}

// Args: quads per frame, merged (1) or unmerged (0), GL (1) or null (0).
void contextFrame(benchmark::State& state) {
    const int32_t quads = static_cast<int32_t>(state.range(0));
    const bool merged = state.range(1) != 0;
    Stage stage(state.range(2) != 0);
    if (!stage.renderer) {
        state.SkipWithError("no renderer (GL needs a display)");
        return;
    }
    BenchRenderer& renderer = *stage.renderer;
    const QuadStyle styles[2] = {{0xFFFFFFFFu, solidTexture(renderer, 0xFF808080u)},
                                 {0xFFFFFFFFu, solidTexture(renderer, 0xFF406080u)}};
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    auto frame = [&] {
        g.begin();
        for (int32_t i = 0; i < quads; ++i) {
            const float x = static_cast<float>((i * 16) % kWidth);
            const float y = static_cast<float>((i * 16 / kWidth * 16) % kHeight);
            QV::test::drawContextQuad(g, x, y, 16, 16, styles[merged ? 0 : i % 2]);
        }
        int32_t records = g.getUsedRecords();
        g.end();
        return records;
    };
    frame();  // warm-up: textures go to the card, buffers are sized
    int64_t records = 0;
    renderer.drawCalls = 0;
    for (auto _ : state) records += frame();
    state.counters["records/frame"] = benchmark::Counter(double(records) / double(state.iterations()));
    state.counters["drawCalls/frame"] = benchmark::Counter(double(renderer.drawCalls) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * quads);
}

BENCHMARK(contextFrame)
    ->ArgNames({"quads", "merged", "gl"})
    ->ArgsProduct({{1000, 5000}, {1, 0}, {0, 1}})
    ->UseRealTime();

// A 16 x 16 textured quad at the node's position, as a sprite draws itself.
class QuadNode : public QV::GameNode {
public:
    explicit QuadNode(QuadStyle quadStyle) : style(std::move(quadStyle)) {}
    void draw(QV::Graphics& g) override { QV::test::drawContextQuad(g, getX(), getY(), 16, 16, style); }

private:
    QuadStyle style;
};

// Args: swap interval, paced (1) or not (0).
void taskFrame(benchmark::State& state) {
    constexpr int32_t kNodes = 1000;
    constexpr auto kPeriod = std::chrono::milliseconds(16);
    const int interval = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    Stage stage(true);
    if (!stage.renderer) {
        state.SkipWithError("no GL renderer (needs a display)");
        return;
    }
    // The renderer asks for interval 1; the bench sets the context's interval itself.
    if (SDL_GL_SetSwapInterval(interval) != 0) state.SetLabel(std::string("interval refused: ") + SDL_GetError());

    QV::SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    const QuadStyle style{0xFFFFFFFFu, solidTexture(*stage.renderer, 0xFF808080u)};
    for (int32_t i = 0; i < kNodes; ++i) {
        QV::GameNode* node = root->addChild(new QuadNode(style));
        node->setPosition(static_cast<float>((i * 16) % kWidth), static_cast<float>((i * 16 / kWidth * 16) % kHeight));
    }
    QV::TaskRender task(root, stage.renderer.get());
    task.update(16);  // warm-up

    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (paced) {
            std::this_thread::sleep_until(next);
            next = std::max(next + kPeriod, std::chrono::steady_clock::now());
        }
        task.update(16);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(taskFrame)->ArgNames({"swapInterval", "paced"})->ArgsProduct({{0, 1}, {0, 1}})->UseRealTime();

}  // namespace
