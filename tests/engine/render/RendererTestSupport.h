// The device renderer over the layer's null system (or GL under a display), with a game window
// that needs no display, and helpers that fill the frame buffers and read pixels back.
#pragma once
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawRecord.h"
#include "engine/render/ImageData.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/RendererD3D.h"
#include "engine/render/VertexBuffer.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/null/NullSystem.h"

namespace QV::test {

namespace gfx = platform::gfx;

// A device renderer whose window handle is given, so that a window that exists nowhere (or a
// bare platform window) can stand for the game window.
class HandleRenderer : public RendererD3D {
public:
    HandleRenderer(GameWindow* window, MessageSender* sender, uint32_t handle)
        : RendererD3D(window, sender), handle(handle) {}
    uint32_t handle;

protected:
    uint32_t getWindowHandle() const override { return handle; }
};

// Opens a null system of the given adapters; out (when given) learns it.
inline RendererD3D::SystemOpener nullSystemOpener(std::vector<gfx::NullAdapter> adapters = {gfx::NullAdapter{}},
                                                  gfx::NullSystem** out = nullptr) {
    return [adapters, out](gfx::OpenError&) {
        auto opened = std::make_unique<gfx::NullSystem>(adapters);
        if (out) *out = opened.get();
        return std::unique_ptr<gfx::System>(std::move(opened));
    };
}

// One renderer over a null system whose adapters the test describes before init.
class NullRendererFixture : public ::testing::Test {
protected:
    // A windowed client of w x h, then init; the result code.
    int32_t start(int32_t w = 1024, int32_t h = 768) {
        window.setClientSize(w, h);
        renderer = makeRenderer();
        return renderer->init();
    }
    boost::shared_ptr<HandleRenderer> makeRenderer(uint32_t handle = 1) {
        auto r = boost::shared_ptr<HandleRenderer>(new HandleRenderer(&window, nullptr, handle));
        r->setSystemOpener([this](gfx::OpenError& error) { return nullSystemOpener(adapters, &system)(error); });
        return r;
    }
    gfx::Device& device() { return *renderer->getDevice(); }

    std::vector<gfx::NullAdapter> adapters{gfx::NullAdapter{}};
    GameWindowWin32 window{nullptr};
    gfx::NullSystem* system = nullptr;  // owned by the renderer
    boost::shared_ptr<HandleRenderer> renderer;
};

struct Vertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

// Writes an upright quad into the renderer's frame buffers (locked with discard when first is
// set) and describes it as a triangle-list record, handed to recordFilled as a draw context does.
inline DrawRecord quadRecord(Renderer& renderer, float x, float y, float w, float h, uint32_t color,
                             const boost::shared_ptr<ImageData>& texture = {}, float u1 = 1, float v1 = 1,
                             bool first = true) {
    DrawRecord record;
    EXPECT_TRUE(renderer.lockVertices(first));
    EXPECT_TRUE(renderer.lockIndices(first));
    VertexBuffer& vb = *renderer.vertexBuffer;
    IndexBuffer& ib = *renderer.indexBuffer;
    auto* vertices = static_cast<Vertex*>(vb.getData()) + vb.used;
    const Vertex corners[4] = {
        {x, y, 0, color, 0, 0}, {x + w, y, 0, color, u1, 0}, {x + w, y + h, 0, color, u1, v1}, {x, y + h, 0, color, 0, v1}};
    std::memcpy(vertices, corners, sizeof corners);
    auto* indices = static_cast<uint16_t*>(ib.getData()) + ib.used;
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) indices[i] = static_cast<uint16_t>(vb.used + order[i]);
    record.kind = DrawRecord::kTriangles;
    record.form = DrawRecord::kList;
    record.texture = texture;
    record.firstVertex = vb.used;
    record.vertexCount = 4;
    record.firstIndex = ib.used;
    record.indexCount = 6;
    record.vertexBuffer = &vb;
    record.indexBuffer = &ib;
    vb.used += 4;
    ib.used += 6;
    renderer.recordFilled(record);
    EXPECT_TRUE(renderer.unlockVertices());
    EXPECT_TRUE(renderer.unlockIndices());
    return record;
}

// The pixels of image data as 0xAARRGGBB words, rows top first (image size only).
inline std::vector<uint32_t> pixelsOf(ImageData& image) {
    std::vector<uint32_t> words;
    if (!image.lock(Lockable::kRead)) return words;
    words.resize(size_t(image.width) * size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        std::memcpy(&words[size_t(y) * image.width], image.getBits() + ptrdiff_t(y) * image.pitch,
                    size_t(image.width) * 4);
    }
    image.unlock();
    return words;
}

// Fills image data with f(x, y) through a write lock.
template <typename F>
bool fillImage(ImageData& image, F f) {
    if (!image.lock(Lockable::kWrite)) return false;
    for (int32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.getBits() + ptrdiff_t(y) * image.pitch);
        for (int32_t x = 0; x < image.width; ++x) row[x] = f(x, y);
    }
    return image.unlock();
}

}  // namespace QV::test
