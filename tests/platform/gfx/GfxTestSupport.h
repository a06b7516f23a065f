#pragma once
// Small helpers shared by the device tests: the renderer's vertex, its projection, a frame of
// quads drawn through the dynamic buffers, and read-backs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"

namespace platform::gfx::test {

struct Vertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

// The renderer's projection for a target of w x h: game pixel (x, y) covers target pixel (x, y),
// with the half-pixel shift its pixel-centre rule asks for.
inline Matrix4 projection(float w, float h) {
    Matrix4 m;
    std::memset(m.m, 0, sizeof m.m);
    m.m[0] = 2 / w;
    m.m[5] = -2 / h;
    m.m[10] = 1;
    m.m[15] = 1;
    m.m[12] = -0.5f * 2 / w - 1;
    m.m[13] = -0.5f * (-2 / h) + 1;
    return m;
}

// The renderer's frame buffers, one quad or line per call, drawn at once.
class Frame {
public:
    explicit Frame(Device& device, int32_t vertexCapacity = 256) : device(device) {
        EXPECT_EQ(device.createVertexBuffer(vertexCapacity * 24, vertices), Result::ok);
        EXPECT_EQ(device.createIndexBuffer(vertexCapacity * 3, IndexFormat::index16, indices), Result::ok);
        EXPECT_EQ(device.createVertexDeclaration(VertexLayout::positionColorTexture, declaration), Result::ok);
        bind();
    }
    void bind() {
        device.setVertexDeclaration(declaration);
        device.setStreamSource(vertices, 0, 24);
        device.setIndices(indices);
    }

    // An upright quad with its corners' texture coordinates; `order` lists the six indices.
    Result quad(float x, float y, float w, float h, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
                float v1 = 1, const uint16_t (&order)[6] = clockwise) {
        const Vertex corners[4] = {{x, y, 0, color, u0, v0},
                                   {x + w, y, 0, color, u1, v0},
                                   {x + w, y + h, 0, color, u1, v1},
                                   {x, y + h, 0, color, u0, v1}};
        const int32_t first = put(corners, 4);
        uint16_t list[6];
        for (int i = 0; i < 6; ++i) list[i] = static_cast<uint16_t>(first + order[i]);
        const int32_t start = putIndices(list, 6);
        return device.drawIndexedPrimitive(PrimitiveType::triangleList, 0, first, 4, start, 2);
    }

    // The next quad or line starts the buffers afresh, with discarding locks, as a renderer's
    // next frame does.
    void restart() { usedVertices = usedIndices = 0; }

    Result line(float x1, float y1, float x2, float y2, uint32_t color) {
        const Vertex ends[2] = {{x1, y1, 0, color, 0, 0}, {x2, y2, 0, color, 0, 0}};
        const int32_t first = put(ends, 2);
        return device.drawPrimitive(PrimitiveType::lineList, first, 1);
    }

    static constexpr uint16_t clockwise[6] = {0, 1, 2, 0, 2, 3};
    static constexpr uint16_t counterClockwise[6] = {0, 2, 1, 0, 3, 2};

    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;
    std::shared_ptr<VertexDeclaration> declaration;

private:
    int32_t put(const Vertex* data, int32_t count) {
        uint8_t* bytes = nullptr;
        EXPECT_EQ(vertices->lock(usedVertices == 0 ? lockDiscard : lockNoOverwrite, bytes), Result::ok);
        std::memcpy(bytes + usedVertices * 24, data, size_t(count) * 24);
        vertices->unlock();
        const int32_t first = usedVertices;
        usedVertices += count;
        return first;
    }
    int32_t putIndices(const uint16_t* data, int32_t count) {
        uint8_t* bytes = nullptr;
        EXPECT_EQ(indices->lock(usedIndices == 0 ? lockDiscard : lockNoOverwrite, bytes), Result::ok);
        std::memcpy(bytes + usedIndices * 2, data, size_t(count) * 2);
        indices->unlock();
        const int32_t first = usedIndices;
        usedIndices += count;
        return first;
    }

    Device& device;
    int32_t usedVertices = 0;
    int32_t usedIndices = 0;
};

// What a render target holds, as 0xAARRGGBB words, rows top first.
inline std::vector<uint32_t> readBack(Device& device, Surface& target) {
    std::shared_ptr<Surface> copy;
    EXPECT_EQ(device.createOffscreenSurface(target.width(), target.height(), Format::a8r8g8b8, copy), Result::ok);
    if (!copy) return {};
    EXPECT_EQ(device.getRenderTargetData(target, *copy), Result::ok);
    LockedRect rect;
    EXPECT_EQ(copy->lock(lockReadOnly, rect), Result::ok);
    std::vector<uint32_t> words(size_t(target.width()) * target.height());
    for (int32_t y = 0; y < target.height(); ++y) {
        std::memcpy(&words[size_t(y) * target.width()], rect.bits + y * rect.pitch, size_t(target.width()) * 4);
    }
    copy->unlock();
    return words;
}

// Fills a lockable texture or surface with f(x, y).
template <typename Lockable, typename F>
void fill(Lockable& target, int32_t width, int32_t height, F f) {
    LockedRect rect;
    ASSERT_EQ(target.lock(0, rect), Result::ok);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t word = f(x, y);
            std::memcpy(rect.bits + y * rect.pitch + x * 4, &word, 4);
        }
    }
    ASSERT_EQ(target.unlock(), Result::ok);
}

}  // namespace platform::gfx::test
