// The render state: its fields, setters and the cached transform. The description reader and
// writer are in GraphicsSettingsLua.cpp.
#include "engine/render/GraphicsSettings.h"

#include <cmath>
#include <cstring>

#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"

namespace QV {
namespace {

// Threshold under which a transform component counts as neutral. updateTransform uses it for
// translation, skew, scale and rotation, and applyTransform uses it for the anchor.
constexpr float kNeutral = 0.001f;
constexpr float kFullTurn = 6.2831855f;

// A name's index is the stored value, so blendMode 0 is "blend", the default that writeDescription
// leaves out.
const char* const kBlendModeNames[] = {"blend", "additive", "additive_ignorealpha",
                                       "multiply", "copy", "copy_color", "buffer"};
const char* const kDrawStyleNames[] = {"image", "color", "lines"};
// Indices match the flip bits: 1 is horizontal, 2 is vertical, 3 is both.
const char* const kFlipNames[] = {"none", "horizontal", "vertical", "both"};

// Linear strcmp search that returns the first matching index, or -1 for a null or unknown name.
template <size_t N>
int32_t indexOf(const char* const (&names)[N], const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(names[i], name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// The index is widened to int64_t so a negative int32_t and a large uint32_t are both rejected;
// flipName(4) gives null.
template <size_t N>
const char* nameAt(const char* const (&names)[N], int64_t index) {
    return index >= 0 && index < static_cast<int64_t>(N) ? names[index] : nullptr;
}

// The rotation's remainder after whole turns, in [0, a full turn): a rotation a little below a
// whole turn still counts as rotated.
float turnRemainder(float radians) {
    // std::fmod keeps the sign of its first argument, so -1.0 stays -1.0 here and is then lifted
    // to about 5.283.
    float r = std::fmod(radians, kFullTurn);
    if (r < 0.0f) r += kFullTurn;
    return r;
}

}  // namespace

GraphicsSettings::GraphicsSettings() = default;

// The matrices and the transformed flag are copied, but the transform is still marked dirty, so
// the first updateTransform rebuilds them from this object's fields. Inside a constructor, the
// virtual setImageFrame called by copyState resolves to this class's version.
GraphicsSettings::GraphicsSettings(const GraphicsSettings& other) {
    copyState(other);
    forward = other.forward;
    inverse = other.inverse;
    transformed = other.transformed;
    transformDirty = true;
}

GraphicsSettings::~GraphicsSettings() = default;

// The frame and the shader handles are shared by assignment. The quad goes through copyQuad, so
// even a source quad shared with others arrives here as an owned copy. A source without a quad
// leaves this one without a quad.
void GraphicsSettings::copyState(const GraphicsSettings& other) {
    color = other.color;
    tileRect = other.tileRect;
    flip = other.flip;
    blendMode = other.blendMode;
    setImageFrame(other.imageFrame);
    shader1 = other.shader1;
    shader2 = other.shader2;
    skewX = other.skewX;
    skewY = other.skewY;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    rotation = other.rotation;
    anchor = other.anchor;
    pivot = other.pivot;
    linkPivot = other.linkPivot;
    flags = other.flags;
    drawStyle = other.drawStyle;
    aspectRatioCorrected = other.aspectRatioCorrected;
    if (other.quad) {
        copyQuad(*other.quad);
    } else {
        quad.reset();
        quadOwned = false;
    }
}

// Only the fields are taken, not the matrices. The dirty mark rebuilds them from the new fields
// and this object's own getX/getY.
void GraphicsSettings::copyFrom(const GraphicsSettings& other) {
    if (&other == this) return;
    copyState(other);
    transformDirty = true;
}

// Restores the member initialisers' values, with the colour set to white. The matrices are left as
// they are, and the dirty mark forces their rebuild.
void GraphicsSettings::reset() {
    color = Color::white();
    tileRect = {0.0f, 0.0f, 1.0f, 1.0f};
    flip = 0;
    blendMode = 0;
    imageFrame.reset();
    shader1.reset();
    shader2.reset();
    skewX = skewY = 0.0f;
    scaleX = scaleY = 1.0f;
    rotation = 0.0f;
    anchor = AnchorValue();
    pivot = AnchorValue();
    linkPivot = true;
    flags = kDefaultFlags;
    drawStyle = kDrawImage;
    aspectRatioCorrected = false;
    quad.reset();
    quadOwned = false;
    transformDirty = true;
}

void GraphicsSettings::setColorRGB(const Color& c) {
    color.setRGB(c);
}

void GraphicsSettings::setColorARGB(uint32_t argb) { color.setARGB(argb); }

void GraphicsSettings::setColor32(const Color& c) { color = c; }

// Color's argument order is alpha first, then the current r, g and b.
void GraphicsSettings::setAlpha(float alpha) { color.set(alpha, color.r, color.g, color.b); }

void GraphicsSettings::setTileRect(const Rectangle_t<float>& rect) { tileRect = rect; }

// Sets or clears only the horizontal bit; the vertical bit is kept.
void GraphicsSettings::setFlipHorizontal(bool on) { flip = on ? (flip | kFlipHorizontal) : (flip & ~kFlipHorizontal); }

void GraphicsSettings::setFlipVertical(bool on) { flip = on ? (flip | kFlipVertical) : (flip & ~kFlipVertical); }

void GraphicsSettings::setBlendMode(int32_t mode) { blendMode = mode; }

void GraphicsSettings::setImageFrame(const boost::shared_ptr<ImageFrame>& frame) { imageFrame = frame; }

void GraphicsSettings::setFrameWithRect(const boost::shared_ptr<ImageFrame>& frame) {
    setImageFrame(frame);
    // The quad takes the frame's width and height, while getFrameWidth and getFrameHeight answer
    // fullWidth and fullHeight.
    setRect({0.0f, 0.0f, frame ? static_cast<float>(frame->width) : 0.0f,
             frame ? static_cast<float>(frame->height) : 0.0f});
}

int32_t GraphicsSettings::getFrameWidth() const { return imageFrame ? imageFrame->fullWidth : 0; }

int32_t GraphicsSettings::getFrameHeight() const { return imageFrame ? imageFrame->fullHeight : 0; }

// Lazily rebuilds both matrices, and only after something marked the transform dirty.
void GraphicsSettings::updateTransform() {
    if (!transformDirty) return;
    // Zero for the base class, so a plain state is transformed only by skew, scale or rotation.
    Point_t<float> t{getX(), getY()};
    Point_t<float> s = getScale();
    // Runs only when a renderer exists. The shift equals (anchor/w − 0.5)·(w·fx − w): with w =
    // 100, fx = 1.2 and anchor.x = 100 it is 0.5·20 = 10, a centred anchor gives 0, and anchor 0
    // gives −10. Without a quad, only the scale is corrected.
    if (aspectRatioCorrected) {
        if (Renderer* renderer = getApplicationRenderer()) {
            const float fx = renderer->aspectFactorX;
            const float fy = renderer->aspectFactorY;
            s.x *= fx;
            s.y *= fy;
            if (quad) {
                const Rectangle_t<float>& b = quad->getBounds();
                const float w = b.width;
                const float h = b.height;
                t.x += (anchor.x / w - 0.5f) * 2.0f * (w * fx - w) * 0.5f;
                t.y += (anchor.y / h - 0.5f) * 2.0f * (h * fy - h) * 0.5f;
            }
        }
    }
    // Each component is compared with its neutral value within kNeutral. A scale of 1.0005
    // therefore counts as untransformed and gets identity matrices.
    transformed = std::fabs(t.x) > kNeutral || std::fabs(t.y) > kNeutral || std::fabs(skewX) > kNeutral ||
                  std::fabs(skewY) > kNeutral || std::fabs(s.x - 1.0f) > kNeutral || std::fabs(s.y - 1.0f) > kNeutral ||
                  std::fabs(turnRemainder(rotation)) > kNeutral;
    if (transformed) {
        // The pivot is taken relative to the anchor. Both matrices are built from the same inputs,
        // so the inverse undoes the forward matrix.
        const Point_t<float> p{pivot.x - anchor.x, pivot.y - anchor.y};
        forward.setTransform(t, p, rotation, s, {skewX, skewY});
        inverse.setInverseTransform(t, p, rotation, s, {skewX, skewY});
    } else {
        forward.setIdentity();
        inverse.setIdentity();
    }
    transformDirty = false;
}

// Not const, because asking may rebuild the cached matrices.
bool GraphicsSettings::isTransformed() {
    updateTransform();
    return transformed;
}

// The anchor translation applies even without a transform: an anchor of (32, 32) with neutral
// settings translates m by (−32, −32) and returns true.
bool GraphicsSettings::applyTransform(Matrix3x3& m) {
    bool changed = false;
    if (isTransformed()) {
        m.postMultiply(forward);
        changed = true;
    }
    if (std::fabs(anchor.x) > kNeutral || std::fabs(anchor.y) > kNeutral) {
        m.translate(-anchor.x, -anchor.y);
        changed = true;
    }
    return changed;
}

// An exactly equal value returns early, so the transform is not marked dirty.
void GraphicsSettings::setSkewX(float value) {
    if (value == skewX) return;
    skewX = value;
    transformDirty = true;
}

void GraphicsSettings::setSkewY(float value) {
    if (value == skewY) return;
    skewY = value;
    transformDirty = true;
}

void GraphicsSettings::setScaleX(float value) {
    if (value == scaleX) return;
    scaleX = value;
    transformDirty = true;
}

void GraphicsSettings::setScaleY(float value) {
    if (value == scaleY) return;
    scaleY = value;
    transformDirty = true;
}

// Each axis goes through its own setter, so an unchanged axis adds nothing.
void GraphicsSettings::setScale(const Point_t<float>& s) {
    setScaleX(s.x);
    setScaleY(s.y);
}

void GraphicsSettings::setScale(float s) {
    setScaleX(s);
    setScaleY(s);
}

void GraphicsSettings::setRotation(float radians) {
    if (radians == rotation) return;
    rotation = radians;
    transformDirty = true;
}

// Always marks the transform dirty, even for the same kind. The point is computed from the frame's
// full size, which is 0×0 without a frame. A linked pivot takes the kind and the point.
void GraphicsSettings::setAnchorKind(int32_t kind) {
    transformDirty = true;
    anchor.kind = kind;
    anchor.computePoint(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
    if (linkPivot) {
        pivot.kind = anchor.kind;
        pivot.x = anchor.x;
        pivot.y = anchor.y;
    }
}

void GraphicsSettings::setAnchor(const AnchorValue& value) {
    // Returns when the value equals the current anchor, using AnchorValue's operator!=.
    if (!(value != anchor)) return;
    transformDirty = true;
    anchor = value;
    if (linkPivot) pivot = value;
}

void GraphicsSettings::setAnchorPoint(float x, float y) {
    // Already a point anchor at these coordinates: nothing changes.
    if (anchor.kind == AnchorValue::kPoint && anchor.x == x && anchor.y == y) return;
    transformDirty = true;
    anchor.kind = AnchorValue::kPoint;
    anchor.x = x;
    anchor.y = y;
    if (linkPivot) {
        pivot.kind = AnchorValue::kPoint;
        pivot.x = x;
        pivot.y = y;
    }
}

// Choosing a pivot kind always unlinks the pivot from the anchor.
void GraphicsSettings::setPivotKind(int32_t kind) {
    transformDirty = true;
    pivot.kind = kind;
    pivot.computePoint(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
    linkPivot = false;
}

void GraphicsSettings::setPivot(const AnchorValue& value) {
    // While the pivot is linked, even an equal value goes through, so that the call unlinks it.
    if (!linkPivot && !(value != pivot)) return;
    transformDirty = true;
    linkPivot = false;
    pivot = value;
}

void GraphicsSettings::setPivotPoint(float x, float y) {
    if (!linkPivot && pivot.kind == AnchorValue::kPoint && pivot.x == x && pivot.y == y) return;
    transformDirty = true;
    linkPivot = false;
    pivot.kind = AnchorValue::kPoint;
    pivot.x = x;
    pivot.y = y;
}

// Leaves the pivot alone even when it is linked.
void GraphicsSettings::refreshAnchor(float width, float height) {
    transformDirty = true;
    anchor.computePoint(width, height);
}

void GraphicsSettings::refreshPivot(float width, float height) {
    transformDirty = true;
    pivot.computePoint(width, height);
}

// Flags are not part of the transform, so nothing is marked dirty.
void GraphicsSettings::setFlag(uint32_t mask, bool on) {
    if (on == hasFlag(mask)) return;
    flags = on ? (flags | mask) : (flags & ~mask);
}

// An owned quad is reshaped in place. A shared or missing quad is replaced, and the other holders
// keep the old one.
void GraphicsSettings::setRect(const Rectangle_t<float>& rect) {
    if (quadOwned && quad) {
        quad->setBounds(rect);
        return;
    }
    quad = Quad::makeShared(rect);
    quadOwned = true;
}

// Not owned, so later setRect or copyQuad calls never write into the shared quad.
void GraphicsSettings::shareQuad(const boost::shared_ptr<Quad>& shared) {
    quad = shared;
    quadOwned = false;
}

void GraphicsSettings::copyQuad(const Quad& source) {
    if (quadOwned && quad) {
        // Copying its own quad onto itself is skipped.
        if (quad.get() != &source) quad->assign(source);
        return;
    }
    quad = Quad::makeShared(source);
    quadOwned = true;
}

// Always marks dirty: the flag changes the scale and the translation in updateTransform.
void GraphicsSettings::setAspectRatioCorrected(bool on) {
    aspectRatioCorrected = on;
    transformDirty = true;
}

// blendModeFromName("multiply") gives 3, and blendModeName(3) gives "multiply" back.
int32_t GraphicsSettings::blendModeFromName(const char* name) { return indexOf(kBlendModeNames, name); }
const char* GraphicsSettings::blendModeName(int32_t mode) { return nameAt(kBlendModeNames, mode); }
int32_t GraphicsSettings::drawStyleFromName(const char* name) { return indexOf(kDrawStyleNames, name); }
const char* GraphicsSettings::drawStyleName(int32_t style) { return nameAt(kDrawStyleNames, style); }
int32_t GraphicsSettings::flipFromName(const char* name) { return indexOf(kFlipNames, name); }
const char* GraphicsSettings::flipName(uint32_t value) { return nameAt(kFlipNames, value); }

}  // namespace QV
