// The draw context's requests: the render state it draws with, the work quad, culling,
// clipping, texture coordinates, and the vertices and indices of each request; the colour,
// clip and shader stacks.
#include <boost/make_shared.hpp>

#include <cmath>

#include "engine/render/FrameVertex.h"
#include "engine/render/Geometry.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"

namespace QV {
namespace {

// Masks passed to the clipper name the attributes to interpolate at new corners: colour only for
// plain fills, colour and texture coordinates for images.
constexpr uint32_t kColorMask = Vertex::kRGB | Vertex::kAlpha;
constexpr uint32_t kColorAndTextureMask = Vertex::kRGB | Vertex::kAlpha | Vertex::kU | Vertex::kV;

void put(FrameVertex& out, const Vertex& in) {
    // z is always 0, and the colour is packed into a single value.
    out = {in.x, in.y, 0.0f, in.color.getPacked(), in.u, in.v};
}

// A line's point: its texture coordinates are not written.
void putPoint(FrameVertex& out, float x, float y, uint32_t packed) {
    out.x = x;
    out.y = y;
    out.z = 0.0f;
    out.color = packed;
}

// Open overlap: boxes that only touch do not overlap, and an empty box overlaps nothing.
bool overlaps(const Rectangle_t<float>& a, const Rectangle_t<float>& b) {
    // For example, boxes 0,0,10,10 and 10,0,5,5 only touch (10 < 10 fails), so they do not
    // overlap.
    if (!(a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0)) return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool hasArea(Quad& quad) {
    // A quad whose bounds collapse to a line or a point has no area, and every request using
    // hasArea skips it.
    const Rectangle_t<float>& b = quad.getBounds();
    return b.width > 0 && b.height > 0;
}

}  // namespace

// ---- The render state

void Graphics::copyFrom(const GraphicsSettings& other) {
    GraphicsSettings::copyFrom(other);
    // The position comes through other's getters, so a settings object that overrides them
    // supplies its own position.
    positionX = other.getX();
    positionY = other.getY();
}

void Graphics::reset() {
    GraphicsSettings::reset();
    positionX = 0.0f;
    positionY = 0.0f;
}

bool Graphics::applyTransform(Matrix3x3& m) {
    bool applied = false;
    // The top of the stack replaces the identity in m; the state's own transform is then applied
    // on top by the base class.
    if (!transformStack.empty() && !hasFlag(kIgnoreParentsTransform)) {
        m = transformStack.back();
        applied = true;
    }
    const bool own = GraphicsSettings::applyTransform(m);
    if (hasFlag(kRoundPos)) {
        // ceil(x − 0.5) rounds halves down: 2.5 gives 2 and 2.6 gives 3. Rounding alone does not
        // make the result true.
        m.m02 = std::ceil(m.m02 - 0.5f);
        m.m12 = std::ceil(m.m12 - 0.5f);
    }
    return applied || own;
}

Color Graphics::getCurrentColor() const {
    // On an empty stack the own colour is returned as it is, and the ignore flags have no effect.
    if (colorStack.empty()) return color;
    Color c = Color::multiply(colorStack.back(), color);
    // Color::set takes alpha first, then red, green and blue: one flag restores the own alpha, the
    // other the own RGB.
    if (hasFlag(kIgnoreParentsAlpha)) c.set(color.a, c.r, c.g, c.b);
    if (hasFlag(kIgnoreParentsColor)) c.set(c.a, color.r, color.g, color.b);
    return c;
}

// ---- Stacks

void Graphics::pushColor(const Color& c) {
    colorStack.push_back(colorStack.empty() ? c : Color::multiply(colorStack.back(), c));
}

void Graphics::pushColorRGB(float r, float g, float b) {
    if (colorStack.empty()) {
        colorStack.push_back(Color(1.0f, r, g, b));
        return;
    }
    const Color top = colorStack.back();
    colorStack.push_back(Color(top.a, top.r * r, top.g * g, top.b * b));
}

void Graphics::pushAlpha(float a) {
    colorStack.push_back(colorStack.empty() ? Color::fromAlpha(a) : colorStack.back().scaleAlpha(a));
}

void Graphics::popColor() {
    if (!colorStack.empty()) colorStack.pop_back();
}

void Graphics::pushClipShape(const boost::shared_ptr<ClipShape>& shape) {
    // A missing shape clips like the current one, so pushes and pops stay paired.
    auto copy = shape ? boost::make_shared<ClipShape>(*shape) : boost::make_shared<ClipShape>(*clipStack.back());
    // The clipper reads the rectangle by its edges: a negative size (a sprite's rectangle kept
    // as given) must count from the other edge with or without a transform.
    copy->normalizeRect();
    // Only a given shape is moved by the transform; a copy of the top is already in the space it
    // was pushed in.
    if (shape && !transformStack.empty()) copy->transform(transformStack.back());
    // Above the base shape, the intersection is written into a fresh shape, so the entry below
    // stays as it was for the matching pop. On top of the base alone, the copy is pushed without
    // being intersected with the base.
    if (clipStack.size() > 1) {
        auto both = boost::make_shared<ClipShape>();
        Geometry::buildClipFans(*both, *copy, *clipStack.back());
        clipStack.push_back(both);
    } else {
        clipStack.push_back(copy);
    }
}

void Graphics::pushClipRect(const Rectangle_t<float>& rect) {
    auto shape = boost::make_shared<ClipShape>();
    shape->setRect(rect);
    pushClipShape(shape);
}

void Graphics::popClip() {
    if (clipStack.size() > 1) clipStack.pop_back();
}

void Graphics::pushFirstShader(const ShaderHandle& shader) { firstShaderStack.push_back(shader); }
void Graphics::pushSecondShader(const ShaderHandle& shader) { secondShaderStack.push_back(shader); }

void Graphics::popFirstShader() {
    if (!firstShaderStack.empty()) firstShaderStack.pop_back();
}

void Graphics::popSecondShader() {
    if (!secondShaderStack.empty()) secondShaderStack.pop_back();
}

ShaderHandle Graphics::currentFirstShader() const {
    // The own shader wins; with none and nothing inherited, the empty own handle is returned.
    if (shader1) return shader1;
    if (!firstShaderStack.empty() && !hasFlag(kIgnoreParentsShader)) return firstShaderStack.back();
    return shader1;
}

ShaderHandle Graphics::currentSecondShader() const {
    if (shader2) return shader2;
    if (!secondShaderStack.empty() && !hasFlag(kIgnoreParentsShader)) return secondShaderStack.back();
    return shader2;
}

// ---- Requests

bool Graphics::buildQuad(bool trim) {
    if (!quad) {
        workQuad.reset();
        return false;
    }
    workQuad = *quad;
    // A trimmed frame stores only part of the image: the quad is scaled by stored size over full
    // size and moved by the flip-aware offset. For example, a full width of 100, a stored width of
    // 60 and bounds 200 wide give a 120-wide quad starting at bounds.x + ox.
    if (trim && imageFrame && !imageFrame->isUntrimmed()) {
        const ImageFrame& f = *imageFrame;
        const Rectangle_t<float> b = workQuad.getBounds();
        // A frame without a full size has nothing to trim against.
        const float sx = f.fullWidth != 0 ? static_cast<float>(f.width) / static_cast<float>(f.fullWidth) : 1.0f;
        const float sy = f.fullHeight != 0 ? static_cast<float>(f.height) / static_cast<float>(f.fullHeight) : 1.0f;
        const auto ox = static_cast<float>(f.offsetX((flip & kFlipHorizontal) != 0));
        const auto oy = static_cast<float>(f.offsetY((flip & kFlipVertical) != 0));
        // A rectangle is rebuilt from its bounds in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1);
        // any other quad is scaled about its bounds' top-left corner.
        if (workQuad.isRect()) {
            const float x0 = b.x + ox;
            const float y0 = b.y + oy;
            const float x1 = x0 + b.width * sx;
            const float y1 = y0 + b.height * sy;
            const float xs[4] = {x0, x1, x1, x0};
            const float ys[4] = {y0, y0, y1, y1};
            for (int i = 0; i < 4; ++i) {
                Vertex& corner = workQuad.markDirty(i);
                corner.x = xs[i];
                corner.y = ys[i];
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                Vertex& corner = workQuad.markDirty(i);
                corner.x = (corner.x - b.x) * sx + b.x + ox;
                corner.y = (corner.y - b.y) * sy + b.y + oy;
            }
        }
    }
    Matrix3x3 m;
    if (applyTransform(m)) {
        // A pure translation moves the corners without a full matrix transform.
        if (m.m00 == 1.0f && m.m11 == 1.0f && m.m10 == 0.0f && m.m01 == 0.0f) {
            workQuad.translate({m.m02, m.m12});
        } else {
            workQuad.transform(m);
        }
    }
    return true;
}

int32_t Graphics::clipClass() {
    // kNoClip reports the quad as inside, so it is drawn unclipped whatever the clip stack holds.
    if (hasFlag(kNoClip)) return Geometry::kClipInside;
    return Geometry::clipTest(workQuad, *clipStack.back());
}

void Graphics::draw() {
    if (drawStyle == kDrawColor) return drawColor();
    if (drawStyle == kDrawLines) return drawOutline(true);
    const Color c = getCurrentColor();
    if (c.a == 0.0f || !imageFrame || !quad) return;
    if (!hasArea(*quad)) return;
    buildQuad(true);
    // Only image draws are culled against the pixel viewport; drawColor and fillRect go straight
    // to clipping.
    if (!overlaps(workQuad.getBounds(), pixelViewport)) return;
    const int32_t clip = clipClass();
    if (clip == Geometry::kClipHidden) return;

    const ImageFrame& f = *imageFrame;
    const bool flipH = (flip & kFlipHorizontal) != 0;
    const bool flipV = (flip & kFlipVertical) != 0;
    const bool spans = f.spansTextureHorizontally() && f.spansTextureVertically();
    const Rectangle_t<float> whole{0.0f, 0.0f, 1.0f, 1.0f};
    // A whole tile over a frame that spans the full texture, unflipped, keeps the quad's own UVs.
    // Otherwise the UVs map into the frame's rectangle, with the tile taken within it. For
    // example, a frame at u 0.5 with uSize 0.25 and a tile at x 0.5, width 0.5 gives u 0.625,
    // width 0.125.
    if (tileRect == whole) {
        if (!spans || flipH || flipV) workQuad.mapUVsToRect({f.u, f.v, f.uSize, f.vSize}, flipH, flipV);
    } else if (spans) {
        workQuad.mapUVsToRect(tileRect, flipH, flipV);
    } else {
        workQuad.mapUVsToRect({f.u + tileRect.x * f.uSize, f.v + tileRect.y * f.vSize, tileRect.width * f.uSize,
                               tileRect.height * f.vSize},
                              flipH, flipV);
    }
    workQuad.modulateCornerColors(c);

    bool alphaBlend = true;
    // A translucent colour always blends; an opaque one blends according to the blend mode and the
    // image's alpha.
    if (c.a >= 1.0f) {
        switch (blendMode) {
            case 0:  // blend
            case 4:  // copy
                alphaBlend = f.imageData && f.imageData->alpha;
                break;
            case 5:  // copy_color
                alphaBlend = false;
                break;
            default:
                alphaBlend = hasFlag(kUseAlpha);
                break;
        }
    }
    drawWorkQuad(clip == Geometry::kClipPartial, alphaBlend, kColorAndTextureMask, true);
}

void Graphics::drawColor() {
    if (!quad || !hasArea(*quad)) return;
    buildQuad(false);
    const int32_t clip = clipClass();
    if (clip == Geometry::kClipHidden) return;
    workQuad.modulateCornerColors(getCurrentColor());
    // A colour fill always blends and carries no texture coordinates.
    drawWorkQuad(clip == Geometry::kClipPartial, true, kColorMask, false);
}

void Graphics::drawOutline(bool inset) {
    if (!quad || !hasArea(*quad)) return;
    buildQuad(false);
    if (inset) Geometry::insetOutline(workQuad);
    // Five points with no indices: the fifth repeats corner 0 (k % 4), which closes the strip.
    DrawRecord& r = allocRecord(5, 0);
    if (!r.vertexBuffer) return;
    describe(r, DrawRecord::kLines, DrawRecord::kStrip, false, true);
    FrameVertex* out = verticesOf(r);
    if (!out) return;
    const uint32_t packed = getCurrentColor().getPacked();
    for (int k = 0; k < 5; ++k) putPoint(out[k], workQuad.corners[k % 4].x, workQuad.corners[k % 4].y, packed);
}

void Graphics::drawLine(float x1, float y1, float x2, float y2) {
    Point_t<float> a{x1, y1};
    Point_t<float> b{x2, y2};
    Matrix3x3 m;
    // Lines are neither culled nor clipped.
    if (applyTransform(m)) {
        m.transformPoint(a);
        m.transformPoint(b);
    }
    DrawRecord& r = allocRecord(2, 0);
    if (!r.vertexBuffer) return;
    describe(r, DrawRecord::kLines, DrawRecord::kList, false, true);
    FrameVertex* out = verticesOf(r);
    if (!out) return;
    const uint32_t packed = getCurrentColor().getPacked();
    putPoint(out[0], a.x, a.y, packed);
    putPoint(out[1], b.x, b.y, packed);
}

void Graphics::fillRect(const Rectangle_t<float>& rect) {
    workQuad = Quad(rect);
    Matrix3x3 m;
    // The area test comes after the transform, so a rectangle that a transform flattens is
    // skipped.
    if (applyTransform(m)) workQuad.transform(m);
    if (!hasArea(workQuad)) return;
    const int32_t clip = clipClass();
    if (clip == Geometry::kClipHidden) return;
    // The corners take the current colour outright rather than having it multiplied into theirs.
    workQuad.setCornerColor(getCurrentColor());
    drawWorkQuad(clip == Geometry::kClipPartial, true, kColorMask, false);
}

void Graphics::drawWorkQuad(bool clip, bool alphaBlend, uint32_t mask, bool textured) {
    if (!clip) return drawQuad(workQuad, alphaBlend, textured);
    Geometry::clipQuadToPolygon(workQuad, *clipStack.back(), clipResult, mask);
    // The clipper gives back a whole quad when no cutting was needed, and it is drawn as one quad.
    if (clipResult.whole) return drawQuad(*clipResult.whole, alphaBlend, textured);
    drawPolygons(alphaBlend, textured);
}

void Graphics::drawQuad(Quad& q, bool alphaBlend, bool textured) {
    if (!hasArea(q)) return;
    DrawRecord& r = allocRecord(4, 6);
    // A quad needs both buffers; a refused record has neither.
    if (!r.vertexBuffer || !r.indexBuffer) return;
    describe(r, DrawRecord::kTriangles, DrawRecord::kList, textured, alphaBlend);
    if (FrameVertex* out = verticesOf(r)) {
        for (int k = 0; k < 4; ++k) put(out[k], q.corners[k]);
    }
    renderer->recordFilled(r);
    if (renderer->isLost()) return;
    // Indices are absolute vertex numbers, based at the record's firstVertex.
    if (uint16_t* indices = indicesOf(r)) writeQuadIndices(indices, r.firstVertex, 1);
}

void Graphics::drawPolygons(bool alphaBlend, bool textured) {
    int32_t triangles = 0;
    const int32_t polygons = static_cast<int32_t>(clipResult.parts.size());
    for (const PolygonF& part : clipResult.parts) {
        // Each convex part of n points fans into n − 2 triangles. For example, parts of 4 and 5
        // points give 5 triangles, 9 vertices and 15 indices.
        if (part.size() >= 3) triangles += part.size() - 2;
    }
    if (triangles == 0) return;
    DrawRecord& r = allocRecord(triangles + 2 * polygons, 3 * triangles);
    if (!r.vertexBuffer || !r.indexBuffer) return;
    describe(r, DrawRecord::kTriangles, DrawRecord::kList, textured, alphaBlend);
    if (!renderer->isLost()) {
        FrameVertex* out = verticesOf(r);
        uint16_t* indices = indicesOf(r);
        if (out && indices) {
            int32_t b = r.firstVertex;
            int32_t written = 0;
            for (const PolygonF& part : clipResult.parts) {
                const int32_t n = part.size();
                if (n < 3) continue;
                // out starts at the record's first vertex, so b is turned back into a position
                // relative to the record.
                for (int32_t k = 0; k < n; ++k) put(out[b - r.firstVertex + k], part[k]);
                for (int32_t k = 2; k < n; ++k) {
                    // Fan triangles (b, b+k−1, b+k) keep each part's winding, and vertex numbers
                    // are cast to 16 bits.
                    indices[written++] = static_cast<uint16_t>(b);
                    indices[written++] = static_cast<uint16_t>(b + k - 1);
                    indices[written++] = static_cast<uint16_t>(b + k);
                }
                b += n;
            }
        }
    }
    // The record is reported filled even when the renderer is lost and nothing was written into
    // it.
    renderer->recordFilled(r);
}

void Graphics::describe(DrawRecord& r, int32_t kind, int32_t form, bool textured, bool alphaBlend) {
    r.kind = kind;
    r.form = form;
    // Untextured requests, or a state with no frame, get an empty texture, so such records can
    // merge with one another.
    r.texture = textured && imageFrame ? imageFrame->imageData : boost::shared_ptr<ImageData>();
    r.firstShader = currentFirstShader();
    r.secondShader = currentSecondShader();
    r.blendMode = blendMode;
    r.alphaBlend = alphaBlend;
}

}  // namespace QV
