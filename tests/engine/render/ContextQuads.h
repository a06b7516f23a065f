// Upright coloured (or textured) quads drawn through a draw context the way its quad requests
// do: one record of 4 vertices and 6 indices, the corners moved by the top of the transform
// stack. For tests and benchmarks until the context builds quads itself.
#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <utility>

#include "engine/render/DrawRecord.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"

namespace QV::test {

struct QuadStyle {
    QuadStyle() = default;
    QuadStyle(uint32_t argb, boost::shared_ptr<ImageData> image = {}, int32_t mode = 0, bool blend = true)
        : color(argb), texture(std::move(image)), blendMode(mode), alphaBlend(blend) {}

    uint32_t color = 0xFFFFFFFFu;  // 0xAARRGGBB at every corner
    boost::shared_ptr<ImageData> texture;
    int32_t blendMode = 0;
    bool alphaBlend = true;
};

// False when the context took no record (buffers not locked or full).
inline bool drawContextQuad(Graphics& g, float x, float y, float w, float h, const QuadStyle& style = {}) {
    DrawRecord& r = g.allocRecord(4, 6);
    if (!r.vertexBuffer || !r.indexBuffer) return false;
    r.kind = DrawRecord::kTriangles;
    r.form = DrawRecord::kList;
    r.texture = style.texture;
    r.firstShader.reset();
    r.secondShader.reset();
    r.blendMode = style.blendMode;
    r.alphaBlend = style.alphaBlend;

    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    Vertex corners[4] = {{x, y, 0, style.color, 0, 0},
                         {x + w, y, 0, style.color, 1, 0},
                         {x + w, y + h, 0, style.color, 1, 1},
                         {x, y + h, 0, style.color, 0, 1}};
    if (!g.getTransformStack().empty()) {
        for (Vertex& c : corners) g.getTransformStack().back().transformPoint(c.x, c.y);
    }
    auto* vertices = static_cast<Vertex*>(r.vertexBuffer->getData()) + r.firstVertex;
    for (int k = 0; k < 4; ++k) vertices[k] = corners[k];
    g.getRenderer()->recordFilled(r);
    if (!g.getRenderer()->isLost()) {
        auto* indices = static_cast<uint16_t*>(r.indexBuffer->getData()) + r.firstIndex;
        const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) indices[k] = static_cast<uint16_t>(r.firstVertex + order[k]);
    }
    return true;
}

}  // namespace QV::test
