// The sprite: size, anchors against the size, the shown frame and its own draw.
#include "engine/scene/Sprite.h"

#include "engine/lua/LuaVar.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"

namespace QV {
namespace {
constexpr float kEmpty = 0.001f;
}  // namespace

Sprite::Sprite(float x, float y) {
    setLuaClass("Sprite");
    GameNode::setX(x);
    GameNode::setY(y);
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
}

Sprite::Sprite(float x, float y, float w, float h) : Sprite(x, y) { setSize(w, h); }

Sprite::~Sprite() = default;

void Sprite::reset() {
    GameNode::reset();
    GraphicsSettings::reset();
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
}

void Sprite::setup(const LuaVar& desc) {
    GameNode::setup(desc);
    GraphicsSettings::setup(desc);
    if (!desc.isTable()) return;
    if (LuaVar w = desc.getField("width"); w.isNumber()) setWidth(static_cast<float>(w.toNumber()));
    if (LuaVar h = desc.getField("height"); h.isNumber()) setHeight(static_cast<float>(h.toNumber()));
}

void Sprite::draw(Graphics& graphics) {
    graphics.copyFrom(*this);
    graphics.draw();
}

void Sprite::setX(float value) {
    if (value == GameNode::getX()) return;
    GameNode::setX(value);
    markTransformDirty();
}

void Sprite::setY(float value) {
    if (value == GameNode::getY()) return;
    GameNode::setY(value);
    markTransformDirty();
}

float Sprite::getWidth() const { return quad ? quad->getBounds().width : 0.0f; }

float Sprite::getHeight() const { return quad ? quad->getBounds().height : 0.0f; }

void Sprite::setSize(float w, float h) {
    if (quad && w == getWidth() && h == getHeight()) return;
    if (w > kEmpty || h > kEmpty) {
        setRect({0.0f, 0.0f, w, h});
    } else {
        // Four corners at the origin: nothing to draw or hit.
        quad = Quad::makeShared();
        quadOwned = true;
    }
    resolveAnchors();
}

void Sprite::resolveAnchors() {
    refreshAnchor(getWidth(), getHeight());
    refreshPivot(getWidth(), getHeight());
}

void Sprite::setImageFrame(const boost::shared_ptr<ImageFrame>& frame) {
    if (frame == imageFrame) return;
    GraphicsSettings::setImageFrame(frame);
    if (autoSize) {
        setSize(frame ? static_cast<float>(frame->width) : 0.0f, frame ? static_cast<float>(frame->height) : 0.0f);
    }
}

void Sprite::setAnchorKind(int32_t kind) {
    GraphicsSettings::setAnchorKind(kind);
    anchor.computePoint(getWidth(), getHeight());
    if (getLinkPivot()) pivot.computePoint(getWidth(), getHeight());
}

void Sprite::setAnchor(const AnchorValue& value) {
    GraphicsSettings::setAnchor(value);
    anchor.computePoint(getWidth(), getHeight());
    if (getLinkPivot()) pivot.computePoint(getWidth(), getHeight());
}

void Sprite::setPivotKind(int32_t kind) {
    GraphicsSettings::setPivotKind(kind);
    pivot.computePoint(getWidth(), getHeight());
}

void Sprite::setPivot(const AnchorValue& value) {
    GraphicsSettings::setPivot(value);
    pivot.computePoint(getWidth(), getHeight());
}

}  // namespace QV
