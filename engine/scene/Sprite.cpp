// The sprite: size, anchors against the size, the shown frame and its own draw.
#include "engine/scene/Sprite.h"

#include <boost/make_shared.hpp>

#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace QV {
namespace {
constexpr float kEmpty = 0.001f;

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
    if (text[0] == '/' || text[0] == '\\' || (text.size() > 1 && text[1] == ':')) return "it is an absolute path";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return "it leaves its folder (\"..\")";
        start = end + 1;
    }
    if (!getArchiveManager()) return "no archives are mounted";
    return nullptr;
}
}  // namespace

Sprite::Sprite(float x, float y) {
    setLuaClass("Sprite");
    GameNode::setX(x);
    GameNode::setY(y);
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
}

Sprite::Sprite(float x, float y, float w, float h) : Sprite(x, y) { setSize(w, h); }

Sprite::Sprite(float x, float y, const boost::shared_ptr<Image>& value) : Sprite(x, y) { setImage(value); }

Sprite::~Sprite() = default;

void Sprite::reset() {
    GameNode::reset();
    GraphicsSettings::reset();
    setRect({0.0f, 0.0f, 0.0f, 0.0f});
    image.reset();
    frameIndex = 0;
    autoSize = true;
}

void Sprite::setup(const LuaVar& desc) {
    GameNode::setup(desc);
    GraphicsSettings::setup(desc);
    if (!desc.isTable()) return;
    if (LuaVar file = desc.getField("imageFile"); file.isString()) {
        LuaVar frames = desc.getField("fileFrames");
        setImageFromFile(file.toString(), frames.isNumber() ? truncated(frames.toNumber()) : 1);
    } else {
        setImageFromValue(desc.getField("image"), desc);
    }
    if (LuaVar frame = desc.getField("currentFrame"); frame.isNumber()) setFrame(truncated(frame.toNumber()));
    if (LuaVar on = desc.getField("autoSize"); on.isBoolean()) setAutoSize(on.toBool());
    if (LuaVar w = desc.getField("width"); w.isNumber()) setWidth(static_cast<float>(w.toNumber()));
    if (LuaVar h = desc.getField("height"); h.isNumber()) setHeight(static_cast<float>(h.toNumber()));
}

void Sprite::setImageFromFile(const utf8string& file, int32_t frames) {
    if (const char* why = refusalOf(file)) {
        log("Sprite: \"imageFile\" \"" + file + "\" refused: " + why + "\n");
        return;
    }
    ResourceImage resource(getApplicationRenderer(), file, frames, frames);
    resource.load(getApplicationResourceManager());
    if (resource.getError() != ResourceObject::kErrorNone) return;
    if (boost::shared_ptr<Image> loaded = resource.lockImage()) setImage(loaded);
}

void Sprite::setImageFromValue(const LuaVar& value, const LuaVar& desc) {
    if (value.isString()) {
        utf8string name = value.toString();
        utf8string section;
        if (name.findString(":") < 0 && desc.tryGetStringField("section", section)) name += ":" + section;
        ResourceManager* manager = getApplicationResourceManager();
        setImage(manager ? manager->getImage(name) : boost::shared_ptr<Image>());
        return;
    }
    void* address = nullptr;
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

void Sprite::setImage(const boost::shared_ptr<Image>& value) {
    if (value == image) return;
    boost::shared_ptr<Image> old = image;  // the shown frame may belong to it until replaced
    image = value;
    if (resetFrameOnSetImage) {
        frameIndex = 0;
    } else if (image && frameIndex >= image->getFrameCount()) {
        frameIndex = image->getFrameCount() - 1;
    }
    setImageFrame(image ? image->getFrame(frameIndex) : boost::shared_ptr<ImageFrame>());
}

void Sprite::setFrame(int32_t index) {
    if (index == frameIndex) return;
    frameIndex = index;
    setImageFrame(image ? image->getFrame(index) : boost::shared_ptr<ImageFrame>());
}

int32_t Sprite::getFrameCount() const { return image ? image->getFrameCount() : 1; }

void Sprite::sizeToFrame() {
    setSize(imageFrame ? static_cast<float>(imageFrame->width) : 0.0f,
            imageFrame ? static_cast<float>(imageFrame->height) : 0.0f);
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

boost::shared_ptr<Modifier> Sprite::createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) {
    boost::shared_ptr<Modifier> last = GameNode::createAnimationStep(tree, step, duration);
    AnimationStepBuilder spriteSteps = getSpriteStepBuilder();
    if (!spriteSteps) return last;
    boost::shared_ptr<Modifier> own = spriteSteps(this, tree, step, duration);
    return own ? own : last;
}

void Sprite::setClipRect(const Rectangle_t<float>& rect) {
    if (!clipShape) clipShape = boost::make_shared<ClipShape>();
    // The rectangle is stored as given, so a tween that reads it back continues from the same
    // values; the fan holds the area itself.
    clipShape->setRectAsGiven(rect);
}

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

}  // namespace QV
