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
// spriteFrame: one frame of the draw context drawing N 16 x 16 sprites the way the walk draws
// them (setSettings, then draw by style: cull, clip test, texture coordinates, colours), every
// one a different frame of one atlas texture, or frames of four textures in turn. The frame
// buffers are raised to the most a 16-bit index reaches ("vertices" 65,535): the default 40,000
// vertices hold 9,999 quads, since the last index place is never used. Counters: records and
// draw calls per frame after merging (one atlas: 1 draw call), and sprites dropped for room.
//
// clipTurnedQuads: the clipper alone: quads turned 30 degrees, cut against a clip shape turned
// 20 degrees (a rectangle shape moved by a rotation, so only its fan is left), or against the
// intersection of two such shapes (several fans); the quads lie across the shape's edges.
// Counter: convex parts per quad.
//
// spriteFps: whole frames of N moving 32 x 32 sprites showing one generated texture, through the
// real tick walk (each sprite moves itself in its tick), the render task, the GL layer and the
// present, with swap interval 0 and no frame pacing. Counter: fps.
//
// The GL runs need a display (xvfb-run -a build/bin/engine_app_bench); without one they are
// skipped with an error line.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/Matrix3x3.h"
#include "engine/render/ClippedQuad.h"
#include "engine/render/Fans.h"
#include "engine/render/Geometry.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererD3D.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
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
    // vertices: the frame buffers' vertex capacity; 0 keeps the renderer's default.
    explicit Stage(bool gl, int32_t vertices = 0) {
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
        if (vertices > 0) made->setVertexCapacity(vertices);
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

// Args: sprites per frame, one atlas (1) or four textures in turn (0), GL (1) or null (0).
void spriteFrame(benchmark::State& state) {
    const int32_t sprites = static_cast<int32_t>(state.range(0));
    const bool atlas = state.range(1) != 0;
    Stage stage(state.range(2) != 0, QV::Renderer::kMaxVertexCapacity);
    if (!stage.renderer) {
        state.SkipWithError("no renderer (GL needs a display)");
        return;
    }
    BenchRenderer& renderer = *stage.renderer;
    // The atlas: a 128 x 128 texture of 64 frames of 16 x 16. The mixed case: four whole
    // textures of 32 x 32.
    std::vector<boost::shared_ptr<QV::ImageFrame>> frames;
    if (atlas) {
        auto sheet = renderer.createImageData("atlas", 0, 128, 128, true, false);
        for (int32_t k = 0; k < 64; ++k) {
            const QV::Rectangle_t<int32_t> cell{k % 8 * 16, k / 8 * 16, 16, 16};
            frames.push_back(boost::make_shared<QV::ImageFrame>(sheet, cell, 0, 0, 0, 0, 0, 0));
        }
    } else {
        for (uint32_t color : {0xFF808080u, 0xFF406080u, 0xFF804060u, 0xFF608040u}) {
            const QV::Rectangle_t<int32_t> whole{};  // the whole texture
            frames.push_back(
                boost::make_shared<QV::ImageFrame>(solidTexture(renderer, color), whole, 0, 0, 0, 0, 0, 0));
        }
    }
    std::vector<QV::SmartPtr<QV::Sprite>> states;
    for (int32_t i = 0; i < sprites; ++i) {
        const float x = static_cast<float>((i * 16) % kWidth);
        const float y = static_cast<float>((i * 16 / kWidth * 16) % kHeight);
        QV::SmartPtr<QV::Sprite> sprite(new QV::Sprite(x, y));
        sprite->setImageFrame(frames[size_t(i) % frames.size()]);
        sprite->setSize(16, 16);
        states.push_back(sprite);
    }
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    auto frame = [&] {
        g.begin();
        for (const QV::SmartPtr<QV::Sprite>& sprite : states) sprite->draw(g);
        int32_t records = g.getUsedRecords();
        g.end();
        return records;
    };
    frame();  // warm-up
    int64_t records = 0;
    renderer.drawCalls = 0;
    for (auto _ : state) records += frame();
    const double iterations = double(state.iterations());
    state.counters["records/frame"] = benchmark::Counter(double(records) / iterations);
    state.counters["drawCalls/frame"] = benchmark::Counter(double(renderer.drawCalls) / iterations);
    state.counters["dropped/frame"] = benchmark::Counter(double(sprites) - double(records) / iterations);
    state.SetItemsProcessed(state.iterations() * sprites);
}

BENCHMARK(spriteFrame)
    ->ArgNames({"sprites", "atlas", "gl"})
    ->ArgsProduct({{1000, 10000}, {1, 0}, {0, 1}})
    ->UseRealTime();

// A 200 x 120 rectangle shape centred on (cx, cy), turned by angle: the fan is all that is left.
QV::ClipShape turnedShape(float cx, float cy, float angle) {
    QV::ClipShape shape;
    shape.setRect({-100, -60, 200, 120});
    QV::Matrix3x3 m;
    m.setTransform(cx, cy, 0, 0, angle, 1, 1, 0, 0);
    shape.transform(m);
    return shape;
}

// Args: one turned shape (0) or the intersection of two (1).
void clipTurnedQuads(benchmark::State& state) {
    constexpr float kTurn = 0.5235988f;  // 30 degrees
    QV::ClipShape shape = turnedShape(400, 300, 0.34906584f);
    if (state.range(0) != 0) {
        QV::ClipShape second = turnedShape(460, 320, -0.6981317f);
        QV::ClipShape both;
        QV::Geometry::buildClipFans(both, shape, second);
        shape = both;
    }
    // 64 turned 40 x 40 quads on a ring through the shape's edges, textured and coloured.
    std::vector<QV::Quad> quads;
    for (int32_t k = 0; k < 64; ++k) {
        const float a = 6.2831855f * static_cast<float>(k) / 64.0f;
        QV::Quad q(-20, -20, 40, 40);
        q.setUVRect(0, 0, 1, 1);
        QV::Matrix3x3 m;
        m.setTransform(400 + 95 * std::cos(a), 300 + 60 * std::sin(a), 0, 0, kTurn, 1, 1, 0, 0);
        q.transform(m);
        quads.push_back(q);
    }
    QV::ClippedQuad result;
    int64_t parts = 0;
    for (auto _ : state) {
        for (QV::Quad& q : quads) {
            QV::Geometry::clipQuadToPolygon(q, shape, result);
            parts += static_cast<int64_t>(result.parts.size()) + (result.whole ? 1 : 0);
            benchmark::DoNotOptimize(result.parts.data());
        }
    }
    state.counters["fans"] = benchmark::Counter(double(shape.getFans().size()));
    state.counters["parts/quad"] =
        benchmark::Counter(double(parts) / (double(state.iterations()) * double(quads.size())));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(quads.size()));
}

BENCHMARK(clipTurnedQuads)->ArgNames({"intersected"})->Arg(0)->Arg(1);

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

// A 32 x 32 sprite that moves itself every tick, turning back at the window's edges.
class MovingSprite : public QV::Sprite {
public:
    MovingSprite(float x, float y, float speedX, float speedY) : Sprite(x, y), vx(speedX), vy(speedY) {}
    void tick(int32_t dt) override {
        float x = getX() + vx * static_cast<float>(dt);
        float y = getY() + vy * static_cast<float>(dt);
        if (x < 0 || x > kWidth - 32) vx = -vx;
        if (y < 0 || y > kHeight - 32) vy = -vy;
        setPosition(std::clamp(x, 0.0f, float(kWidth - 32)), std::clamp(y, 0.0f, float(kHeight - 32)));
    }

private:
    float vx;
    float vy;
};

// Args: the number of sprites.
void spriteFps(benchmark::State& state) {
    const int32_t sprites = static_cast<int32_t>(state.range(0));
    Stage stage(true, QV::Renderer::kMaxVertexCapacity);
    if (!stage.renderer) {
        state.SkipWithError("no GL renderer (needs a display)");
        return;
    }
    if (SDL_GL_SetSwapInterval(0) != 0) state.SetLabel(std::string("interval refused: ") + SDL_GetError());
    const QV::Rectangle_t<int32_t> whole{};
    auto frame = boost::make_shared<QV::ImageFrame>(solidTexture(*stage.renderer, 0xFF5080C0u), whole, 0, 0, 0, 0, 0, 0);
    QV::SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    for (int32_t i = 0; i < sprites; ++i) {
        const float x = static_cast<float>((i * 37) % (kWidth - 32));
        const float y = static_cast<float>((i * 53) % (kHeight - 32));
        auto* sprite = new MovingSprite(x, y, 0.05f * static_cast<float>(i % 7 - 3), 0.04f * static_cast<float>(i % 5 - 2));
        sprite->setImageFrame(frame);
        sprite->setSize(32, 32);
        root->addChild(sprite);
    }
    QV::TaskTickUpdate tick(root, nullptr, nullptr);
    QV::TaskRender render(root, stage.renderer.get());
    tick.update(16);  // warm-up
    render.update(16);
    for (auto _ : state) {
        tick.update(16);
        render.update(16);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(spriteFps)->ArgNames({"sprites"})->Arg(1000)->Arg(10000)->UseRealTime();
