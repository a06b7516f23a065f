// The sprite: size, anchors against the size, the shown frame and its own draw, the geometry
// of its box, tooltips, events and the frames handed to scripts.
#include "engine/scene/Sprite.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <unordered_map>

#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace QV {
namespace {
// Threshold for an empty size: setSize builds a rectangle only when either side is above it.
// setSize(0.0005, 0.0005) gives the degenerate quad at the origin, while setSize(0, 10) still
// gives a rectangle because the height is above it.
constexpr float kEmpty = 0.001f;

// Truncates toward zero and clamps to the int32 range. NaN, the only value not equal to itself,
// gives 0. For example, 3.9 gives 3, -3.9 gives -3, and 1e10 gives 2147483647.
int32_t truncated(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Why a description's file name may not be read, or empty when it may: only names inside the
// mounted archives are allowed, never a way out of them.
const char* refusalOf(const utf8string& file) {
    const std::string& text = file.str();
    if (text.empty()) return "it is empty";
    // A leading slash or backslash, or a drive letter such as "C:x", counts as absolute.
    if (text[0] == '/' || text[0] == '\\' || (text.size() > 1 && text[1] == ':')) return "it is an absolute path";
    size_t start = 0;
    // Walks the segments between separators. `start` may equal the size, so a trailing empty
    // segment is visited too. For "a/b", the segments are "a" (start then 2) and "b" (start then
    // 4), and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        // Only a segment that is exactly ".." is refused. Names such as "..x" or "..." pass.
        if (text.compare(start, end - start, "..") == 0) return "it leaves its folder (\"..\")";
        start = end + 1;
    }
    // Checked after the path tests, so a bad name is reported by its own reason even when no
    // archives are mounted.
    if (!getArchiveManager()) return "no archives are mounted";
    return nullptr;
}

// Directions of a frame animation, as the animator takes them.
constexpr int32_t kFramesForward = 0;
// Chosen only when "frameDirection" is exactly "backward". Any other name, or none, stays forward.
constexpr int32_t kFramesBackward = 1;

// Process-wide hook, null until an animator is installed. Without it, restartFrameAnimation only
// stops the running animation.
SpriteFrameAnimator frameAnimator = nullptr;

// A frame number from a description: truncated, saturated.
int32_t frameNumber(const LuaVar& value) { return truncated(value.toNumber()); }

}  // namespace

// Returns the animator it replaces, so a caller can put it back later.
SpriteFrameAnimator setSpriteFrameAnimator(SpriteFrameAnimator animator) {
    SpriteFrameAnimator previous = frameAnimator;
    frameAnimator = animator;
    return previous;
}

SpriteFrameAnimator getSpriteFrameAnimator() { return frameAnimator; }

// Position goes through GameNode's setters, not the Sprite overrides that mark the transform
// dirty. The sprite then starts with a zero rectangle.
Sprite::Sprite(float x, float y) {
    setLuaClass("Sprite");
    GameNode::setX(x);
    GameNode::setY(y);
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
}

// The size is set after the zero rectangle, so the anchors resolve against w and h.
Sprite::Sprite(float x, float y, float w, float h) : Sprite(x, y) { setSize(w, h); }

// With autoSize on, the size follows the image's current frame through setImageFrame.
Sprite::Sprite(float x, float y, const boost::shared_ptr<Image>& value) : Sprite(x, y) { setImage(value); }

// The clip shape and tooltip are deep copies, so editing them on the copy leaves the original
// alone. The image is shared. The frame animation is not in the list, so the copy starts without
// one.
Sprite::Sprite(const Sprite& other)
    : GameNode(other.getName()),
      GraphicsSettings(other),
      clipShape(other.clipShape ? boost::make_shared<ClipShape>(*other.clipShape) : nullptr),
      frameIndex(other.frameIndex),
      image(other.image),
      tooltip(other.tooltip ? boost::make_shared<utf8string>(*other.tooltip) : nullptr),
      autoSize(other.autoSize),
      resetFrameOnSetImage(other.resetFrameOnSetImage) {
    // Tag, suspension and visibility are copied through the node's setters after the members are
    // built.
    setLuaClass("Sprite");
    GameNode::setX(other.getX());
    GameNode::setY(other.getY());
    GameNode::setTag(other.getTag());
    setSuspended(other.isSuspended());
    GameNode::setVisible(other.isVisible());
}

Sprite::~Sprite() {
    // The animations let go of the sprite before anything it holds goes; then the handles in
    // this order, the render state and the node part after them.
    removeAllModifiers();
    frameAnimation.reset();
    tooltip.reset();
    image.reset();
    clipShape.reset();
}

// Returns the sprite to its constructed state: no image, clip or tooltip, frame 0, zero rectangle,
// autoSize on.
void Sprite::reset() {
    GameNode::reset();
    GraphicsSettings::reset();
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
    clipShape.reset();
    image.reset();
    tooltip.reset();
    frameIndex = 0;
    autoSize = true;
    // A running frame animation is restarted with time 0, forward, rather than left pointing at
    // the cleared image.
    if (frameAnimation) restartFrameAnimation(0, kFramesForward);
}

// Order matters. The image is set first, so "currentFrame" indexes the new image. An explicit
// width or height comes after, overriding the size autoSize took from the frame.
void Sprite::setup(const LuaVar& desc) {
    GameNode::setup(desc);
    GraphicsSettings::setup(desc);
    if (!desc.isTable()) return;
    if (LuaVar file = desc.getField("imageFile"); file.isString()) {
        LuaVar frames = desc.getField("fileFrames");
        // "fileFrames" defaults to 1. "imageFile" takes precedence, and "image" is read only
        // without it.
        setImageFromFile(file.toString(), frames.isNumber() ? frameNumber(frames) : 1);
    } else {
        setImageFromValue(desc.getField("image"), desc);
    }
    if (LuaVar frame = desc.getField("currentFrame"); frame.isNumber()) setFrame(frameNumber(frame));
    if (LuaVar on = desc.getField("autoSize"); on.isBoolean()) setAutoSize(on.toBool());
    // Any truthy value is taken as a text key. setTooltipById looks it up by its string form.
    if (LuaVar key = desc.getField("tooltip"); key.toBool()) setTooltipById(key);
    if (LuaVar w = desc.getField("width"); w.isNumber()) setWidth(luaNumberToFloat(w.toNumber()));
    if (LuaVar h = desc.getField("height"); h.isNumber()) setHeight(luaNumberToFloat(h.toNumber()));
    // "shape" is applied after the size, so the quad it copies replaces the rectangle set from
    // width and height.
    if (LuaVar shape = desc.getField("shape"); shape.isTable()) copyQuad(Quad(shape));
    if (LuaVar time = desc.getField("frameTime"); time.isNumber()) {
        int32_t direction = kFramesForward;
        utf8string name;
        if (desc.tryGetStringField("frameDirection", name)) {
            if (name == "backward") direction = kFramesBackward;
        }
        // The frame time is truncated like a frame number, so 33.7 becomes 33.
        restartFrameAnimation(frameNumber(time), direction);
    }
}

// The swap empties frameAnimation before the animator runs. The previous animation is handed to
// the animator and released when this returns unless the animator keeps it.
void Sprite::restartFrameAnimation(int32_t frameTime, int32_t direction) {
    boost::shared_ptr<ModifierFrame> running;
    running.swap(frameAnimation);
    if (!frameAnimator) return;  // nothing can have been started without one
    frameAnimation = frameAnimator(this, running, frameTime, direction);
}

// Only values that differ from a reset sprite are written: the image pointer, a nonzero frame,
// autoSize when off, and a tooltip.
void Sprite::writeDescription(LuaVar& desc) const {
    GameNode::writeDescription(desc);
    if (!desc.isTable()) return;  // no Lua state to write into
    GraphicsSettings::writeDescription(desc);
    LuaState* state = desc.getState();
    if (image) desc.setNamedField("image", LuaVar::fromPointer(state, image.get()));
    if (frameIndex != 0) desc.setNamedField("currentFrame", LuaVar::fromNumber(state, frameIndex));
    if (!autoSize) desc.setNamedField("autoSize", LuaVar::fromBool(state, false));
    if (tooltip) desc.setNamedField("tooltip", LuaVar::fromString(state, *tooltip));
}

// A refused name or a failed load is logged and leaves the current image in place. The frame count
// is passed for both of ResourceImage's frame arguments.
void Sprite::setImageFromFile(const utf8string& file, int32_t frames) {
    if (const char* why = refusalOf(file)) {
        log("Sprite: \"imageFile\" \"" + file + "\" refused: " + why + "\n");
        return;
    }
    ResourceImage resource(getApplicationRenderer(), file, frames, frames);
    resource.load(getApplicationResourceManager());
    boost::shared_ptr<Image> loaded;
    if (resource.getError() == ResourceObject::kErrorNone) loaded = resource.lockImage();
    if (!loaded) {
        logf("Sprite: \"imageFile\" \"%s\" did not load (error %d); the sprite keeps its image\n", file.c_str(),
             static_cast<int>(resource.getError()));
        return;
    }
    setImage(loaded);
}

void Sprite::setImageFromValue(const LuaVar& value, const LuaVar& desc) {
    if (value.isString()) {
        utf8string name = value.toString();
        utf8string section;
        // A section is appended only when the name has no colon. For example, "button" with
        // section "menu" looks up "button:menu".
        if (name.findString(":") < 0 && desc.tryGetStringField("section", section)) name += ":" + section;
        ResourceManager* manager = getApplicationResourceManager();
        // Without a resource manager, the image is cleared rather than kept.
        setImage(manager ? manager->getImage(name) : boost::shared_ptr<Image>());
        return;
    }
    void* address = nullptr;
    // A value that is not a C++ object is ignored. A null object clears the image. Only a pointer
    // that Image::fromLuaPointer accepts is shown.
    if (!value.toCppObject(address)) return;
    if (!address) {
        setImage({});
        return;
    }
    if (boost::shared_ptr<Image> given = Image::fromLuaPointer(address)) {
        setImage(given);
    } else {
        log("Sprite: \"image\" ignored: it is not a live image\n");
    }
}

// Setting the same image again does nothing, so the frame index and size stay as they are.
void Sprite::setImage(const boost::shared_ptr<Image>& value) {
    if (value == image) return;
    boost::shared_ptr<Image> old = image;  // the shown frame may belong to it until replaced
    image = value;
    // Without the reset flag, the index is clamped to the new image. For example, frame 5 on a
    // three-frame image becomes frame 2.
    if (resetFrameOnSetImage) {
        frameIndex = 0;
    } else if (image && frameIndex >= image->getFrameCount()) {
        frameIndex = image->getFrameCount() - 1;
    }
    setImageFrame(image ? image->getFrame(frameIndex) : boost::shared_ptr<ImageFrame>());
}

// The index is passed on as given. Only the image's getFrame decides what an out-of-range index
// yields.
void Sprite::setFrame(int32_t index) {
    if (index == frameIndex) return;
    frameIndex = index;
    setImageFrame(image ? image->getFrame(index) : boost::shared_ptr<ImageFrame>());
}

// A sprite without an image reports one frame.
int32_t Sprite::getFrameCount() const { return image ? image->getFrameCount() : 1; }

// Sizes to the shown frame whether or not autoSize is on. Without a frame, the sprite becomes
// empty.
void Sprite::sizeToFrame() {
    setSize(imageFrame ? static_cast<float>(imageFrame->width) : 0.0f,
            imageFrame ? static_cast<float>(imageFrame->height) : 0.0f);
}

void Sprite::draw(Graphics& graphics) {
    loadDrawState(graphics);
    graphics.draw();
}

// The sprite's fields are copied into the graphics context first. The matrix shortcut below then
// overrides the recomputation that copy would trigger.
void Sprite::loadDrawState(Graphics& graphics) {
    graphics.copyFrom(*this);
    // The copy marks the context's matrices stale, and it would compute the sprite's own again
    // from the same fields: it takes the sprite's, which every setter keeps current. Not with
    // aspect correction, whose factors change with the renderer without telling the sprite.
    if (!aspectRatioCorrected) {
        graphics.transformed = isTransformed();
        graphics.forward = forward;
        graphics.inverse = inverse;
        graphics.transformDirty = false;
    }
}

// An unchanged value returns early, so an unchanged position does not invalidate the cached
// matrices.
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

// Width and height are read from the quad's bounds, and are 0 before any quad exists.
float Sprite::getWidth() const { return quad ? quad->getBounds().width : 0.0f; }

float Sprite::getHeight() const { return quad ? quad->getBounds().height : 0.0f; }

// The early return needs a quad, so the first call always builds one even for sizes that equal 0.
void Sprite::setSize(float w, float h) {
    if (quad && w == getWidth() && h == getHeight()) return;
    if (w > kEmpty || h > kEmpty) {
        setRect({0.0f, 0.0f, w, h});
    } else {
        // Four corners at the origin: nothing to draw or hit.
        quad = Quad::makeShared();
        quadOwned = true;
    }
    // Anchor and pivot points depend on the size, so they are recomputed after every size change.
    resolveAnchors();
}

void Sprite::resolveAnchors() {
    refreshAnchor(getWidth(), getHeight());
    refreshPivot(getWidth(), getHeight());
}

// Only a different frame is applied. With autoSize on, a null frame sizes the sprite to empty.
void Sprite::setImageFrame(const boost::shared_ptr<ImageFrame>& frame) {
    if (frame == imageFrame) return;
    GraphicsSettings::setImageFrame(frame);
    if (autoSize) {
        setSize(frame ? static_cast<float>(frame->width) : 0.0f, frame ? static_cast<float>(frame->height) : 0.0f);
    }
}

// The anchor point is recomputed against the current size. The pivot follows only when it is
// linked to the anchor.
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

// The pivot point is recomputed against the current size. Unlike the anchor setters, this never
// touches the anchor.
void Sprite::setPivotKind(int32_t kind) {
    GraphicsSettings::setPivotKind(kind);
    pivot.computePoint(getWidth(), getHeight());
}

void Sprite::setPivot(const AnchorValue& value) {
    GraphicsSettings::setPivot(value);
    pivot.computePoint(getWidth(), getHeight());
}

// The node's step is always built first. A step from the sprite builder wins, and the node's step
// is the fallback.
boost::shared_ptr<Modifier> Sprite::createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) {
    boost::shared_ptr<Modifier> last = GameNode::createAnimationStep(tree, step, duration);
    AnimationStepBuilder spriteSteps = getSpriteStepBuilder();
    if (!spriteSteps) return last;
    boost::shared_ptr<Modifier> own = spriteSteps(this, tree, step, duration);
    return own ? own : last;
}

void Sprite::setClipRect(const Rectangle_t<float>& rect) {
    // The clip shape is created on first use. Reset and the destructor drop it again.
    if (!clipShape) clipShape = boost::make_shared<ClipShape>();
    // The rectangle is stored as given, so a tween that reads it back continues from the same
    // values; the fan holds the area itself.
    clipShape->setRectAsGiven(rect);
}

// A stored rectangle is returned as is. Otherwise the result is the box around every fan point;
// for example, points (1,2) and (4,0) give {1, 0, 3, 2}. No shape, or no points, gives a zero
// rectangle.
Rectangle_t<float> Sprite::getClipBounds() const {
    if (!clipShape) return {};
    if (const Rectangle_t<float>* rect = clipShape->getRect()) return *rect;
    bool any = false;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    for (const QVVector<Point_t<float>>& fan : clipShape->getFans()) {
        for (const Point_t<float>& p : fan) {
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
                continue;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- Geometry

Point_t<float> Sprite::getTopLeft() const { return {getX() - anchorX(), getY() - anchorY()}; }

// Parent-space box without scale or rotation. For example, x 100, anchorX 16 and width 32 give
// left 84 and right 116.
Point_t<float> Sprite::getBottomRight() const {
    const Point_t<float> topLeft = getTopLeft();
    return {topLeft.x + getWidth(), topLeft.y + getHeight()};
}

Point_t<float> Sprite::getCenter() const {
    const Point_t<float> topLeft = getTopLeft();
    return {topLeft.x + 0.5f * getWidth(), topLeft.y + 0.5f * getHeight()};
}

Point_t<float> Sprite::getScreenTopLeft() const { return toGlobal(-anchorX(), -anchorY()); }

Point_t<float> Sprite::getScreenCenter() const {
    return toGlobal(0.5f * getWidth() - anchorX(), 0.5f * getHeight() - anchorY());
}

Point_t<float> Sprite::getScreenBottomRight() const {
    return toGlobal(getWidth() - anchorX(), getHeight() - anchorY());
}

float Sprite::getLeft() const { return getX() - anchorX(); }
float Sprite::getTop() const { return getY() - anchorY(); }
float Sprite::getRight() const { return getLeft() + getWidth(); }
float Sprite::getBottom() const { return getTop() + getHeight(); }
// Local edges place the anchor at the origin. For example, width 32 and anchorX 8 give left -8 and
// right 24.
float Sprite::getLocalTop() const { return -anchorY(); }
float Sprite::getLocalLeft() const { return -anchorX(); }
float Sprite::getLocalRight() const { return getWidth() - anchorX(); }
float Sprite::getLocalBottom() const { return getHeight() - anchorY(); }
float Sprite::getCenterX() const { return getLeft() + 0.5f * getWidth(); }
float Sprite::getCenterY() const { return getTop() + 0.5f * getHeight(); }

Point_t<float> Sprite::getLocalCenter() const {
    return {0.5f * getWidth() - anchorX(), 0.5f * getHeight() - anchorY()};
}

// Only the anchor offset is scaled, and rotation is ignored. For example, x 100, scaleX 2 and
// anchorX 10 give 80.
Point_t<float> Sprite::getScaledTopLeft() const { return {getX() - scaleX * anchorX(), getY() - scaleY * anchorY()}; }

Point_t<float> Sprite::getScaledCenter() const {
    const Point_t<float> local = getScaledLocalCenter();
    return {getX() + local.x, getY() + local.y};
}

Point_t<float> Sprite::getScaledLocalCenter() const {
    return {scaleX * (0.5f * getWidth() - anchorX()), scaleY * (0.5f * getHeight() - anchorY())};
}

Point_t<float> Sprite::getSize() const { return {getWidth(), getHeight()}; }

Point_t<float> Sprite::getScaledSize() const { return {scaleX * getWidth(), scaleY * getHeight()}; }

// The quad's own offset is kept and shifted by the position. Without a quad, the result is a
// zero-size rectangle at the position.
Rectangle_t<float> Sprite::getRect() const {
    const Rectangle_t<float> bounds = quad ? quad->getBounds() : Rectangle_t<float>{};
    return {getX() + bounds.x, getY() + bounds.y, bounds.width, bounds.height};
}

// Flips mirror the point across the box, then subtracting the anchor moves it into node space. For
// example, with width 32, a horizontal flip and anchorX 16, px 4 becomes 28 and then 12.
Point_t<float> Sprite::toGlobal(float px, float py) const {
    if (flip & kFlipHorizontal) px = getWidth() - px;
    if (flip & kFlipVertical) py = getHeight() - py;
    return toGlobalPoint(px - anchorX(), py - anchorY());
}

// Undoes toGlobal in reverse order: node space first, then the anchor is added back, then the
// point is mirrored.
Point_t<float> Sprite::toLocal(float px, float py) const {
    Point_t<float> p = toLocalPoint(px, py);
    p.x += anchorX();
    p.y += anchorY();
    if (flip & kFlipHorizontal) p.x = getWidth() - p.x;
    if (flip & kFlipVertical) p.y = getHeight() - p.y;
    return p;
}

// Returns false and leaves m untouched when the cached transform is the identity.
bool Sprite::getTransform(Matrix3x3& m) const {
    if (!cache().isTransformed()) return false;
    m = forward;
    return true;
}

bool Sprite::getInverseTransform(Matrix3x3& m) const {
    if (!cache().isTransformed()) return false;
    m = inverse;
    return true;
}

bool Sprite::getTransformTo(Matrix3x3& m, const GameNode* ancestor, bool includeSelf) const {
    return accumulateTransform(this, m, ancestor, includeSelf);
}

bool Sprite::getInverseTransformTo(Matrix3x3& m, const GameNode* ancestor, bool includeSelf) const {
    return accumulateInverseTransform(this, m, ancestor, includeSelf);
}

// Zero-area quads give an empty result. The transformed bounds may have a negative width or
// height, so the min and max of each pair give left, top, right and bottom.
NodeBounds Sprite::getScreenBounds(const Matrix3x3& m) const {
    if (!quad) return NodeBounds::empty();
    const Rectangle_t<float> own = quad->getBounds();
    if (own.width <= 0.0f || own.height <= 0.0f) return NodeBounds::empty();
    // m × forward × translation(−anchor): box space into the target space.
    Matrix3x3 toTarget = m;
    cache().applyTransform(toTarget);
    Quad moved(*quad);
    moved.transform(toTarget);
    const Rectangle_t<float> b = moved.getBounds();
    return {std::min(b.x, b.x + b.width), std::min(b.y, b.y + b.height), std::max(b.x, b.x + b.width),
            std::max(b.y, b.y + b.height)};
}

// A quad with no area never contains a point. The test point goes through toLocal, so flips and
// the anchor are taken into account.
bool Sprite::isInside(float px, float py) const {
    if (!quad) return false;
    const Rectangle_t<float> own = quad->getBounds();
    if (own.width <= 0.0f || own.height <= 0.0f) return false;
    // The quad's own test reads only caches that are current.
    quad->isRect();
    quad->isConvex();
    return quad->containsPoint(toLocal(px, py));
}

// ---- Relocation

void Sprite::relocateAnchor(int32_t kind) {
    // The position moves by the anchor's change, so the box stays where it was drawn. For example,
    // anchor (0,0) to (16,16) at x 100 moves x to 116.
    const Point_t<float> before = anchor.getPoint();
    setAnchorKind(kind);
    setX(getX() + anchor.x - before.x);
    setY(getY() + anchor.y - before.y);
}

void Sprite::relocateAnchor(const AnchorValue& value) {
    const Point_t<float> before = anchor.getPoint();
    setAnchor(value);
    setX(getX() + anchor.x - before.x);
    setY(getY() + anchor.y - before.y);
}

// The children get the opposite shift, so they also stay where they were drawn while node space
// moves with the anchor.
void Sprite::relocateAnchorWithChildren(const AnchorValue& value) {
    const Point_t<float> before = anchor.getPoint();
    relocateAnchor(value);
    const float dx = anchor.x - before.x;
    const float dy = anchor.y - before.y;
    // Children live in node space, whose origin moved with the anchor.
    for (SiblingIterator child(this); *child; child.next()) {
        child->setX(child->getX() - dx);
        child->setY(child->getY() - dy);
    }
}

void Sprite::relocatePivot(int32_t kind) {
    // `before` is a reference, so its translation is copied before the pivot changes. The position
    // then absorbs the difference, so the drawn sprite does not jump.
    const Matrix3x3& before = getForward();
    const float tx0 = before.m02, ty0 = before.m12;
    setPivotKind(kind);
    const Matrix3x3& after = getForward();
    setPosition(getX() + tx0 - after.m02, getY() + ty0 - after.m12);
}

void Sprite::relocatePivot(const AnchorValue& value) {
    const Matrix3x3& before = getForward();
    const float tx0 = before.m02, ty0 = before.m12;
    setPivot(value);
    const Matrix3x3& after = getForward();
    setPosition(getX() + tx0 - after.m02, getY() + ty0 - after.m12);
}

// ---- Tooltip

void Sprite::setTooltip(const utf8string& text) {
    // Empty text drops the tooltip entirely. An existing string is overwritten in place rather
    // than reallocated.
    if (text.empty()) {
        tooltip.reset();
    } else if (tooltip) {
        *tooltip = text;
    } else {
        tooltip = boost::make_shared<utf8string>(text);
    }
}

// Without a data manager, the current tooltip stays.
void Sprite::setTooltipById(const LuaVar& key) {
    DataManager* texts = getApplicationDataManager();
    if (!texts) return;
    setTooltip(texts->getText(key.toString()));
}

// ---- Events and commands

LuaVar Sprite::fireEvent(const utf8string& name) {
    // The handler may be a function or a table. It receives the table's "target" as its only
    // argument.
    if (!table.isTable()) return LuaVar();
    LuaVar handler = table.getField(name);
    if (!handler.isFunction() && !handler.isTable()) return LuaVar();
    LuaVar target = table.getField("target");
    LuaCallArgs call(handler);
    call.add(target);
    return call.run(true);
}

// Installs a handler only on nodes that have a Lua table, have a click-handler slot, and have
// nothing in that slot yet. Existing handlers are never replaced.
void Sprite::routeClicksToHandleCommand(GameNode* root) {
    if (!root || !table.getState()) return;
    // Weak: a handler kept by a button that outlives this sprite must not keep it alive nor
    // reach it once it is gone.
    WeakPtr<Sprite> weakSelf(this);
    // Each visit returns 0 and so picks no node. The walk is used for installing the handlers.
    findFirst(root, [&](GameNode* node) {
        if (!node->getLuaTable().isTable()) return 0;
        LuaTableRef field = node->getClickHandler();
        if (!field.getTable().isTable() || !field.get().isNil()) return 0;
        // A click event hands its handler the table's "target", which nobody sets on a routed
        // button; so each handler knows its own node and stands for it when given none.
        WeakPtr<GameNode> weakNode(node);
        boost::function<void(const LuaVar&)> route = [weakSelf, weakNode](const LuaVar& clicked) {
            SmartPtr<Sprite> self = weakSelf.lock();
            if (!self) return;
            GameNode* given = castLuaObject<GameNode>(clicked.getCppPointer());
            SmartPtr<GameNode> own = weakNode.lock();
            self->onRoutedClick(given ? given : own.get());
        };
        // The C++ closure becomes a Lua function and is stored into the node's click-handler slot.
        pushLuaFunction(table.getState(), route);
        field = takePushed(table.getState());
        return 0;
    });
}

// A Lua "handleCommand" runs first with the table, the name and the node, then the C++
// handleCommand. A null node gives an empty name.
void Sprite::onRoutedClick(GameNode* node) {
    const utf8string name = node ? node->getName() : utf8string();
    if (table.isTable()) {
        LuaVar command = table.getField("handleCommand");
        if (command.isFunction()) {
            LuaCallArgs call(command);
            call.add(table);
            call.add(name);
            call.addObject(node);
            call.run();
        }
    }
    handleCommand(name, node);
}

// ---- Frames handed to scripts

namespace {

// The frames scripts were given, by address. A weak handle locks only the frame it was made
// from, so an address reused by another frame never passes as the old one.
std::unordered_map<const void*, boost::weak_ptr<ImageFrame>>& handedOutFrames() {
    // One map shared by every Lua state, filled by imageFrameToLua and read by imageFrameFromLua.
    static std::unordered_map<const void*, boost::weak_ptr<ImageFrame>> frames;
    return frames;
}

}  // namespace

// A null frame gives nil, and such a value is not recorded.
LuaVar imageFrameToLua(LuaState* state, const boost::shared_ptr<ImageFrame>& frame) {
    if (!frame) return LuaVar(state);
    auto& frames = handedOutFrames();
    static size_t pruneAt = 64;
    // Pruning runs when the map reaches the threshold. The next threshold is twice the survivors,
    // at least 64. For example, 64 entries with 10 live keep 10 and stay at 64, while 64 live
    // entries move the threshold to 128.
    if (frames.size() >= pruneAt) {
        std::erase_if(frames, [](const auto& entry) { return entry.second.expired(); });
        pruneAt = std::max<size_t>(64, 2 * frames.size());
    }
    // A reused address overwrites the older entry with the new frame.
    frames[frame.get()] = frame;
    return LuaVar::fromPointer(state, frame.get());
}

// Only addresses handed out earlier, whose frame is still alive and locks to that same address,
// come back. Any other value gives null.
boost::shared_ptr<ImageFrame> imageFrameFromLua(const LuaVar& value) {
    void* address = nullptr;
    if (!value.toCppObject(address) || !address) return {};
    auto& frames = handedOutFrames();
    auto it = frames.find(address);
    if (it == frames.end()) return {};
    boost::shared_ptr<ImageFrame> frame = it->second.lock();
    if (!frame || frame.get() != address) return {};
    return frame;
}

}  // namespace QV
