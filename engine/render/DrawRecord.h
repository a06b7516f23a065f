#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Interface.h"

namespace QV {
class ImageData;
class VertexBuffer;
class IndexBuffer;

// A shader as the renderer binds it. This renderer has no shader support, so handles stay empty.
using ShaderHandle = boost::shared_ptr<Interface>;

// One draw call, filled by a draw context and drawn by the renderer. Consecutive records with
// compatible state can be merged because indices are absolute positions in the vertex buffer.
struct DrawRecord {
    enum Kind : int32_t { kClear = 0, kTriangles = 1, kLines = 2 };
    enum Form : int32_t { kList = 0, kStrip = 1, kFan = 2 };

    int32_t kind = kTriangles;
    int32_t form = kList;
    boost::shared_ptr<ImageData> texture;  // empty: untextured
    ShaderHandle firstShader;
    ShaderHandle secondShader;
    int32_t blendMode = 0;
    bool alphaBlend = true;
    // Every texture coordinate lies within 0..1, so the texture's edges may be clamped: noted by
    // the renderer when the record is filled (false until then).
    bool texCoordsInUnit = false;
    Color color;  // the clear colour of kind 0
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    VertexBuffer* vertexBuffer = nullptr;  // not owned; none: the record holds no vertices
    IndexBuffer* indexBuffer = nullptr;    // not owned; none: not indexed
};

}  // namespace QV
