// The nine-slice sprite: the 4 × 4 grid of its cells in both stretch modes, and its draw, which
// culls against the clip shape once for the whole sprite and cuts only the cells of a sprite
// that crosses it.
#include "engine/ui/BorderSprite.h"

#include <algorithm>

#include "engine/core/Matrix3x3.h"
#include "engine/render/DrawRecord.h"
#include "engine/render/Geometry.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"

namespace QV {
namespace {

// Source sizes as the outside mode needs them: the image's first frame, 0 × 0 without one.
Point_t<float> firstFrameSize(const boost::shared_ptr<Image>& image) {
    boost::shared_ptr<ImageFrame> first = firstSharedElement(image);
    if (!first) return {0.0f, 0.0f};
    return {static_cast<float>(first->width), static_cast<float>(first->height)};
}

BorderSprite::GridVertex toGrid(const Vertex& v) { return {v.x, v.y, 0.0f, v.color.getPacked(), v.u, v.v}; }

Vertex toVertex(const BorderSprite::GridVertex& g) { return Vertex(g.x, g.y, Color::fromARGB(g.color), g.u, g.v); }

// One axis of the grid: the three cell sizes in local units and the three texture fractions.
struct Axis {
    float sizes[3];
    float fractions[3];
};

// first / last: the border sizes on that axis; box: the sprite's size; source: the frame's
// source size; image: the first frame's size (outside mode); offset: centerOffset's component.
Axis layoutAxis(float first, float last, float box, float source, bool outside, float image, float offset) {
    Axis a{};
    // A frame without source size maps every point to its first edge instead of dividing by 0.
    const float tFirst = source != 0.0f ? first / source : 0.0f;
    const float tLast = source != 0.0f ? last / source : 0.0f;
    a.fractions[0] = tFirst;
    a.fractions[1] = 1.0f - (tLast + tFirst);
    a.fractions[2] = tLast;
    if (!outside) {
        a.sizes[0] = first;
        a.sizes[1] = std::max(box - last - first, 0.0f);
        a.sizes[2] = last;
        return a;
    }
    // The image's size is taken by setImage; a frame set directly has none, and then the shown
    // frame's own size stands in, so the centre never lands at an infinite place.
    const float whole = image > 0.0f ? image : source;
    const float middle = std::max(whole - (last + first), 0.0f);
    const float centre = (whole > 0.0f ? ((first + middle * 0.5f) / whole) * box : box * 0.5f) + offset;
    a.sizes[0] = centre - middle * 0.5f;
    a.sizes[1] = middle;
    a.sizes[2] = box - (centre + middle * 0.5f);
    return a;
}

// Whether a frame in alpha-blends the way the draw context decides it for an image.
bool blendsAlpha(const Graphics& g, const ImageFrame& frame, float alpha) {
    if (alpha < 1.0f) return true;
    switch (g.blendMode) {
        case 0:  // blend
        case 4:  // copy
            return frame.imageData && frame.imageData->alpha;
        case 5:  // copy_color
            return false;
        default:
            return g.hasFlag(kUseAlpha);
    }
}

}  // namespace

BorderSprite::BorderSprite(float x, float y, const boost::shared_ptr<Image>& image) : Sprite(x, y) {
    setLuaClass("BorderSprite");
    // The sprite's constructor cannot reach this class's setImage, which records the image's size.
    setImage(image);
}

BorderSprite::~BorderSprite() = default;

void BorderSprite::setImage(const boost::shared_ptr<Image>& value) {
    const Point_t<float> size = firstFrameSize(value);
    imageWidth = size.x;
    imageHeight = size.y;
    Sprite::setImage(value);
}

void BorderSprite::setBorders(float left, float right, float top, float bottom) {
    borderLeft = left;
    borderRight = right;
    borderTop = top;
    borderBottom = bottom;
}

void BorderSprite::layoutGrid(const Rectangle_t<float>& box, const Matrix3x3* transform, uint32_t packedColor,
                              const ImageFrame& frame) {
    const bool wide = outside != 0;
    const Axis across = layoutAxis(borderLeft, borderRight, box.width, static_cast<float>(frame.width), wide,
                                   imageWidth, centerOffset.x);
    const Axis down = layoutAxis(borderTop, borderBottom, box.height, static_cast<float>(frame.height), wide,
                                 imageHeight, centerOffset.y);
    float xs[kGridSide] = {box.x};
    float ys[kGridSide] = {box.y};
    float us[kGridSide] = {0.0f};
    float vs[kGridSide] = {0.0f};
    for (int k = 1; k < kGridSide; ++k) {
        xs[k] = xs[k - 1] + across.sizes[k - 1];
        ys[k] = ys[k - 1] + down.sizes[k - 1];
        us[k] = us[k - 1] + across.fractions[k - 1];
        vs[k] = vs[k - 1] + down.fractions[k - 1];
        columnWidths[k - 1] = across.sizes[k - 1];
        rowHeights[k - 1] = down.sizes[k - 1];
    }
    for (int row = 0; row < kGridSide; ++row) {
        for (int column = 0; column < kGridSide; ++column) {
            GridVertex& p = grid[row * kGridSide + column];
            p.x = xs[column];
            p.y = ys[row];
            if (transform) transform->transformPoint(p.x, p.y);
            p.z = 0.0f;
            p.color = packedColor;
            p.u = us[column] * frame.uSize + frame.u;
            p.v = vs[row] * frame.vSize + frame.v;
        }
    }
}

bool BorderSprite::cellHasArea(int row, int column) const {
    return columnWidths[column] != 0.0f && rowHeights[row] != 0.0f;
}

void BorderSprite::draw(Graphics& graphics) {
    graphics.copyFrom(*this);
    if (!quad || !imageFrame) return;
    const ImageFrame& frame = *imageFrame;
    if (frame.width <= 0 || frame.height <= 0) return;

    const Rectangle_t<float> box = quad->getBounds();
    Quad placed(box);
    Matrix3x3 m;
    const bool moved = graphics.applyTransform(m);
    if (moved) placed.transform(m);
    const Rectangle_t<float>& bounds = placed.getBounds();
    if (!(bounds.width > 0.0f && bounds.height > 0.0f)) return;

    int32_t clip = Geometry::kClipInside;
    if (!hasFlag(kNoClip) && !graphics.getClipStack().empty()) {
        clip = Geometry::clipTest(placed, *graphics.getClipStack().back());
    }
    if (clip == Geometry::kClipHidden) return;

    layoutGrid(box, moved ? &m : nullptr, graphics.getCurrentColor().getPacked(), frame);
    submitCells(graphics, clip == Geometry::kClipPartial);
}

void BorderSprite::submitCells(Graphics& graphics, bool clipped) {
    cellVertices.clear();
    cellSizes.clear();
    const ClipShape* shape = clipped ? graphics.getClipStack().back().get() : nullptr;
    for (int row = 0; row < kGridSide - 1; ++row) {
        for (int column = 0; column < kGridSide - 1; ++column) {
            if (!cellHasArea(row, column)) continue;
            const GridVertex* corners[4] = {&gridAt(row, column), &gridAt(row, column + 1),
                                            &gridAt(row + 1, column + 1), &gridAt(row + 1, column)};
            if (!shape) {
                for (const GridVertex* c : corners) cellVertices.push_back(*c);
                cellSizes.push_back(4);
                continue;
            }
            const Vertex fan[4] = {toVertex(*corners[0]), toVertex(*corners[1]), toVertex(*corners[2]),
                                   toVertex(*corners[3])};
            Geometry::clipVertexFan(fan, *shape, clipResult, Geometry::kColorsAndTexture);
            if (clipResult.whole) {
                for (const Vertex& c : clipResult.whole->corners) cellVertices.push_back(toGrid(c));
                cellSizes.push_back(4);
            }
            for (const PolygonF& part : clipResult.parts) {
                if (part.size() < 3) continue;
                for (const Vertex& c : part) cellVertices.push_back(toGrid(c));
                cellSizes.push_back(part.size());
            }
        }
    }

    int32_t triangles = 0;
    for (int32_t n : cellSizes) triangles += n - 2;
    if (triangles == 0) return;
    const auto vertexCount = static_cast<int32_t>(cellVertices.size());
    DrawRecord& record = graphics.allocRecord(vertexCount, 3 * triangles);
    if (!record.vertexBuffer || !record.indexBuffer) return;  // the frame buffers are full or not locked
    const ImageFrame& frame = *imageFrame;
    record.kind = DrawRecord::kTriangles;
    record.form = DrawRecord::kList;
    record.texture = frame.imageData;
    record.firstShader = graphics.currentFirstShader();
    record.secondShader = graphics.currentSecondShader();
    record.blendMode = graphics.blendMode;
    record.alphaBlend = blendsAlpha(graphics, frame, graphics.getCurrentColor().a);

    Renderer* renderer = graphics.getRenderer();
    if (!renderer->isLost()) {
        auto* vertices = static_cast<GridVertex*>(record.vertexBuffer->getData());
        auto* indices = static_cast<uint16_t*>(record.indexBuffer->getData());
        if (vertices && indices) {
            std::copy(cellVertices.begin(), cellVertices.end(), vertices + record.firstVertex);
            uint16_t* out = indices + record.firstIndex;
            int32_t base = record.firstVertex;
            for (int32_t n : cellSizes) {
                for (int32_t k = 2; k < n; ++k) {
                    *out++ = static_cast<uint16_t>(base);
                    *out++ = static_cast<uint16_t>(base + k - 1);
                    *out++ = static_cast<uint16_t>(base + k);
                }
                base += n;
            }
        }
    }
    renderer->recordFilled(record);
}

// ---- Factory

SmartPtr<GameNode> BorderSprite::BorderSpriteFactory::create(const LuaVar& desc) {
    SmartPtr<BorderSprite> sprite(new BorderSprite());
    LuaObject& scriptable = *sprite;
    scriptable.setup(desc);
    scriptable.layout();
    return sprite;
}

}  // namespace QV
