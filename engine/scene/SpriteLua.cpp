// Sprite's Lua face: the class "Sprite" with its properties and methods. No behaviour lives here;
// every binding forwards to the sprite or its render state. A self that is not a sprite makes a
// binding do nothing and return nil; an argument of the wrong kind is ignored. None raises a Lua
// error.
#include "engine/core/Platform.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Rectangle.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"

namespace QV {
namespace {

// Degrees from scripts, radians inside: the factors are the floats nearest to π/180 and 180/π.
constexpr float kToRadians = static_cast<float>(3.14159265358979323846 / 180.0);
constexpr float kToDegrees = static_cast<float>(180.0 / 3.14159265358979323846);

// A new table in the sprite's own state (the state its table lives in).
LuaVar newTableOf(const Sprite* self) { return LuaVar(self->getLuaTable().getState()); }

// "x" or else [1], and "y" or else [2]: each number present calls its setter.
template <typename SetX, typename SetY>
void applyPairTable(const LuaVar& value, SetX setX, SetY setY) {
    // A named key wins over its position. For {x = 2, 5, 7}, x is 2 and, with no "y", y is 7 from
    // [2]. A component that is missing or not a number leaves its setter uncalled, so {y = 3}
    // changes only y.
    LuaVar x = value.getField("x");
    if (!x.isNumber()) x = value.getIndex(1);
    if (x.isNumber()) setX(luaNumberToFloat(x.toNumber()));
    LuaVar y = value.getField("y");
    if (!y.isNumber()) y = value.getIndex(2);
    if (y.isNumber()) setY(luaNumberToFloat(y.toNumber()));
}

// The table is built in the sprite's own Lua state, and the sprite keeps no hold on it. A script
// that edits the returned scale or skew table therefore changes nothing on the sprite.
LuaVar pairTable(const Sprite* self, float x, float y) {
    LuaVar table = newTableOf(self);
    pointToLua({x, y}, table);
    return table;
}

// ---- Render-state bindings (self as the render state)

float luaGetAlpha(GraphicsSettings* self) { return self->color.a; }
// These read the render state's fields directly, without bringing the cached matrices up to date.
// Scale and skew come back as stored, and skew gets no degree conversion, unlike rotation.
float luaGetScaleX(GraphicsSettings* self) { return self->scaleX; }
float luaGetScaleY(GraphicsSettings* self) { return self->scaleY; }
float luaGetSkewX(GraphicsSettings* self) { return self->skewX; }
float luaGetSkewY(GraphicsSettings* self) { return self->skewY; }
bool luaIsFlipHorizontal(GraphicsSettings* self) { return self->isFlipHorizontal(); }
// Tests only the vertical bit of the flip mask, whatever other bits are set.
bool luaIsFlipVertical(GraphicsSettings* self) { return (self->flip & GraphicsSettings::kFlipVertical) != 0; }
// roundPos can only be written from scripts: it sets or clears kRoundPos, and no getter is bound
// for it below.
void luaSetRoundPos(GraphicsSettings* self, bool on) { self->setFlag(kRoundPos, on); }
bool luaGetAspectRatioCorrected(GraphicsSettings* self) { return self->aspectRatioCorrected; }

// ---- Sprite bindings

void luaSetScale(Sprite* self, const LuaVar& value) {
    // A number scales both axes alike through setScale. A table sets each axis it gives and leaves
    // the other, so {x = 2} changes only scaleX. Any other kind of value is ignored.
    if (value.isNumber()) {
        self->setScale(luaNumberToFloat(value.toNumber()));
    } else if (value.isTable()) {
        applyPairTable(
            value, [self](float x) { self->setScaleX(x); }, [self](float y) { self->setScaleY(y); });
    }
}

// Only the number 0 is taken, as "no skew"; other numbers are ignored.
void luaSetSkew(Sprite* self, const LuaVar& value) {
    if (value.isNumber()) {
        // A number such as 0.5 returns here with the skew unchanged, so only a table can set a
        // nonzero skew.
        if (value.toNumber() != 0.0) return;
        self->setSkewX(0.0f);
        self->setSkewY(0.0f);
    } else if (value.isTable()) {
        applyPairTable(
            value, [self](float x) { self->setSkewX(x); }, [self](float y) { self->setSkewY(y); });
    }
}

// Scripts work in degrees: 90 becomes about 1.5708 radians before setRotation, and luaGetRotation
// multiplies back. A value round-trips only to float precision.
void luaSetRotation(Sprite* self, float degrees) { self->setRotation(degrees * kToRadians); }
float luaGetRotation(Sprite* self) { return self->rotation * kToDegrees; }

void luaSetAnchor(Sprite* self, const LuaVar& value) {
    // nil is skipped rather than resetting the anchor. Any other value goes through
    // AnchorValue::fromLua, and Sprite's setAnchor resolves named anchors against the sprite's
    // size, not its frame.
    if (value.isNil()) return;
    AnchorValue anchor;
    anchor.fromLua(value);
    self->setAnchor(anchor);
}

void luaSetPivot(Sprite* self, const LuaVar& value) {
    if (value.isNil()) return;
    AnchorValue pivot;
    pivot.fromLua(value);
    self->setPivot(pivot);
}

// Components the value does not give keep their current values.
void luaSetColor(Sprite* self, const LuaVar& value) {
    if (value.isNil()) return;
    // Starting from the current colour lets parseColor overwrite only what the value gives. A
    // value parseColor rejects returns before setColor32, leaving the colour unchanged.
    Color c = self->color;
    if (!parseColor(c, value)) return;
    self->setColor32(Color(c.a, c.r, c.g, c.b));
}

// An image object (a light userdata the engine handed out), a resource name or nil. An address
// that holds no live image counts as nil.
void luaSetImage(Sprite* self, const LuaVar& value) {
    // nil clears the image. A string is looked up by name in the application's resource manager;
    // without a manager the image is cleared rather than kept. A light userdata goes back through
    // Image::fromLuaPointer, and a null address clears. Other kinds, such as numbers, are ignored.
    // A new image restarts at frame 0 unless resetFrameOnSetImage is off.
    if (value.isNil()) {
        self->setImage({});
    } else if (value.isString()) {
        ResourceManager* manager = getApplicationResourceManager();
        self->setImage(manager ? manager->getImage(value.toString()) : boost::shared_ptr<Image>());
    } else if (value.isLightUserdata()) {
        void* address = nullptr;
        value.toCppObject(address);
        self->setImage(address ? Image::fromLuaPointer(address) : boost::shared_ptr<Image>());
    }
}

// A frame object or nil; an address that holds no frame handed out to scripts counts as nil.
// The frame number stays as it is.
void luaSetImageFrame(Sprite* self, const LuaVar& value) {
    // Strings, numbers and tables are ignored. nil goes through imageFrameFromLua like an address
    // and yields an empty frame, so nil clears the frame shown. With autoSize on, a new frame also
    // resizes the sprite.
    if (value.isNil() || value.isLightUserdata()) self->setImageFrame(imageFrameFromLua(value));
}

void luaSetClipRect(Sprite* self, const LuaVar& value) {
    // Non-table values are ignored here; clipping is cleared through removeClipShape, not by
    // passing nil. The rectangle starts at all zeros before fromLua fills it.
    if (!value.isTable()) return;
    Rectangle_t<float> rect{0.0f, 0.0f, 0.0f, 0.0f};
    rect.fromLua(value);
    self->setClipRect(rect);
}

void luaSetBlendMode(Sprite* self, const LuaVar& value) {
    if (!value.isString()) return;
    // A negative result means the name was not recognised, and the blend mode is then left as it
    // is.
    const int32_t mode = GraphicsSettings::blendModeFromName(value.toString().c_str());
    if (mode >= 0) self->setBlendMode(mode);
}

void luaSetDrawStyle(Sprite* self, const LuaVar& value) {
    if (!value.isString()) return;
    const int32_t style = GraphicsSettings::drawStyleFromName(value.toString().c_str());
    // Assigned straight to the field: unlike blendMode, no setter runs for the draw style.
    if (style >= 0) self->drawStyle = style;
}

utf8string luaGetBlendMode(Sprite* self) {
    // A mode or style without a name reads back as an empty string, not nil.
    const char* name = GraphicsSettings::blendModeName(self->blendMode);
    return name ? utf8string(name) : utf8string();
}

utf8string luaGetDrawStyle(Sprite* self) {
    const char* name = GraphicsSettings::drawStyleName(self->drawStyle);
    return name ? utf8string(name) : utf8string();
}

float luaGetLeft(Sprite* self) { return self->getLeft(); }
float luaGetTop(Sprite* self) { return self->getTop(); }
LuaVar luaGetScale(Sprite* self) { return pairTable(self, self->scaleX, self->scaleY); }
LuaVar luaGetSkew(Sprite* self) { return pairTable(self, self->skewX, self->skewY); }

LuaVar luaGetAnchor(Sprite* self) {
    LuaVar table = newTableOf(self);
    // Writes the stored AnchorValue through its own writeTable into a new table. Editing that
    // table afterwards does not move the anchor.
    self->anchor.writeTable(table);
    return table;
}

LuaVar luaGetPivot(Sprite* self) {
    LuaVar table = newTableOf(self);
    self->pivot.writeTable(table);
    return table;
}

LuaVar luaGetColor(Sprite* self) {
    LuaVar table = newTableOf(self);
    table.makeTable();
    writeColorToLua(self->color, table);
    return table;
}

LuaVar luaGetImage(Sprite* self) {
    // Hands the image's address out as a light userdata. luaSetImage takes it back through
    // Image::fromLuaPointer, which yields no image when the address holds no live image.
    return LuaVar::fromPointer(self->getLuaTable().getState(), self->getImage().get());
}

// Goes through imageFrameToLua rather than a raw pointer, so luaSetImageFrame accepts back only
// addresses handed out there.
LuaVar luaGetImageFrame(Sprite* self) { return imageFrameToLua(self->getLuaTable().getState(), self->imageFrame); }

void luaRelocateAnchor(Sprite* self, const LuaVar& value) {
    // Unlike the anchor setter, this keeps the picture where it is on screen; nil does nothing.
    if (value.isNil()) return;
    AnchorValue anchor;
    anchor.fromLua(value);
    self->relocateAnchor(anchor);
}

void luaRelocateAnchorWithChildren(Sprite* self, const LuaVar& value) {
    // Also moves every child back by the anchor difference, so children keep their screen places
    // too; nil does nothing.
    if (value.isNil()) return;
    AnchorValue anchor;
    anchor.fromLua(value);
    self->relocateAnchorWithChildren(anchor);
}

void luaRelocatePivot(Sprite* self, const LuaVar& value) {
    // The sprite moves by the change of its transform's translation, so the pivot change does not
    // shift the picture; nil does nothing.
    if (value.isNil()) return;
    AnchorValue pivot;
    pivot.fromLua(value);
    self->relocatePivot(pivot);
}

void luaSetTooltipById(Sprite* self, const LuaVar& key) { self->setTooltipById(key); }

}  // namespace

// GameNode is registered first when missing, so its class exists before createCppClass names it as
// Sprite's base. If the class still is not a table, a log line is the only trace and no binding is
// installed.
void Sprite::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "GameNode")) GameNode::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Sprite", "GameNode");
    if (!cls.isTable()) {
        log("Sprite: the engine scripts did not create the Lua class \"Sprite\"\n");
        return;
    }
    // What the native setup reads (the render state's keys, then the sprite's): the generic
    // description copy must not also apply them through the property setters ("image" with a
    // "section", "tooltip" as a text key, "scale" as a table).
    bindSetupKeys(cls, {"color32", "alpha", "color", "anchorPoint", "anchor", "pivotPoint", "pivot", "linkPivot",
                        "skewX", "skewY", "rotation", "scale", "scaleX", "scaleY", "tileRect", "flip", "blendMode",
                        "draw", "ignoreParentsColor", "ignoreParentsAlpha", "ignoreParentsTransform",
                        "ignoreParentsShader", "colorChildren", "alphaChildren", "transformChildren",
                        "shaderChildren", "useAlpha", "imageFile", "fileFrames", "image", "section", "currentFrame",
                        "autoSize", "tooltip", "width", "height", "shape", "frameTime", "frameDirection"});

    // The render state's properties.
    cls.getSettersTable()["roundPos"] = boundFunction(state, &luaSetRoundPos);
    // aspectRatioCorrected is bound only as a property, with no setAspectRatioCorrected or getter
    // method name, unlike the bindSetter entries below.
    cls.getSettersTable()["aspectRatioCorrected"] = boundMethod(state, &GraphicsSettings::setAspectRatioCorrected);
    cls.getGettersTable()["aspectRatioCorrected"] = boundFunction(state, &luaGetAspectRatioCorrected);

    bindSetter(cls, "setAlpha", "alpha", boundMethod(state, &GraphicsSettings::setAlpha));
    // An index outside the image stays stored but shows nothing; showLastFrame instead picks the
    // last valid frame.
    bindSetter(cls, "setFrame", "frame", boundMethod(state, &Sprite::setFrame));
    bindSetter(cls, "setWidth", "width", boundMethod(state, &Sprite::setWidth));
    bindSetter(cls, "setHeight", "height", boundMethod(state, &Sprite::setHeight));
    bindSetter(cls, "setScale", "scale", boundFunction(state, &luaSetScale));
    bindSetter(cls, "setScaleX", "scaleX", boundMethod(state, &GraphicsSettings::setScaleX));
    bindSetter(cls, "setScaleY", "scaleY", boundMethod(state, &GraphicsSettings::setScaleY));
    bindSetter(cls, "setSkew", "skew", boundFunction(state, &luaSetSkew));
    bindSetter(cls, "setSkewX", "skewX", boundMethod(state, &GraphicsSettings::setSkewX));
    bindSetter(cls, "setSkewY", "skewY", boundMethod(state, &GraphicsSettings::setSkewY));
    bindSetter(cls, "setRotation", "rotation", boundFunction(state, &luaSetRotation));
    // One function serves the method, "anchorPosition" and "anchor", so all three parse values the
    // same way and ignore nil.
    LuaVar setAnchor = boundFunction(state, &luaSetAnchor);
    bindSetter(cls, "setAnchor", "anchorPosition", setAnchor);
    cls.getSettersTable()["anchor"] = setAnchor;
    LuaVar setPivot = boundFunction(state, &luaSetPivot);
    bindSetter(cls, "setPivot", "pivotPosition", setPivot);
    cls.getSettersTable()["pivot"] = setPivot;
    bindSetter(cls, "setColor", "color", boundFunction(state, &luaSetColor));
    bindSetter(cls, "setFlipHorizontal", "flipHorizontal", boundMethod(state, &GraphicsSettings::setFlipHorizontal));
    bindSetter(cls, "setFlipVertical", "flipVertical", boundMethod(state, &GraphicsSettings::setFlipVertical));
    // Setup reads "image" with "section" natively, so this property setter is not applied again
    // during the description copy.
    bindSetter(cls, "setImage", "image", boundFunction(state, &luaSetImage));
    bindSetter(cls, "setImageFrame", "imageFrame", boundFunction(state, &luaSetImageFrame));
    bindSetter(cls, "setClipRect", "clipRect", boundFunction(state, &luaSetClipRect));
    bindSetter(cls, "setTooltip", "tooltip", boundMethod(state, &Sprite::setTooltip));
    bindSetter(cls, "setBlendMode", "blendMode", boundFunction(state, &luaSetBlendMode));
    bindSetter(cls, "setDrawStyle", "drawStyle", boundFunction(state, &luaSetDrawStyle));
    // When off, a new image keeps the frame number, clamped to the new image, instead of starting
    // at 0.
    bindSetter(cls, "setresetFrameOnSetImage", "resetFrameOnSetImage",
               boundMethod(state, &Sprite::setresetFrameOnSetImage));

    // Each getter is bound as a method and a property. "left" and "top" go through the virtual
    // edge getters, so overrides in derived classes apply.
    bindGetter(cls, "getAlpha", "alpha", boundFunction(state, &luaGetAlpha));
    bindGetter(cls, "getFrame", "frame", boundMethod(state, &Sprite::getFrame));
    bindGetter(cls, "getFrameCount", "frameCount", boundMethod(state, &Sprite::getFrameCount));
    bindGetter(cls, "getWidth", "width", boundMethod(state, &Sprite::getWidth));
    bindGetter(cls, "getHeight", "height", boundMethod(state, &Sprite::getHeight));
    bindGetter(cls, "getLeft", "left", boundFunction(state, &luaGetLeft));
    bindGetter(cls, "getTop", "top", boundFunction(state, &luaGetTop));
    bindGetter(cls, "getScale", "scale", boundFunction(state, &luaGetScale));
    bindGetter(cls, "getScaleX", "scaleX", boundFunction(state, &luaGetScaleX));
    bindGetter(cls, "getScaleY", "scaleY", boundFunction(state, &luaGetScaleY));
    bindGetter(cls, "getSkew", "skew", boundFunction(state, &luaGetSkew));
    bindGetter(cls, "getSkewX", "skewX", boundFunction(state, &luaGetSkewX));
    bindGetter(cls, "getSkewY", "skewY", boundFunction(state, &luaGetSkewY));
    bindGetter(cls, "getRotation", "rotation", boundFunction(state, &luaGetRotation));
    bindGetter(cls, "getAnchor", "anchor", boundFunction(state, &luaGetAnchor));
    bindGetter(cls, "getPivot", "pivot", boundFunction(state, &luaGetPivot));
    bindGetter(cls, "getColor", "color", boundFunction(state, &luaGetColor));
    bindGetter(cls, "isFlipHorizontal", "flipHorizontal", boundFunction(state, &luaIsFlipHorizontal));
    bindGetter(cls, "isFlipVertical", "flipVertical", boundFunction(state, &luaIsFlipVertical));
    bindGetter(cls, "getImage", "image", boundFunction(state, &luaGetImage));
    // Returns nil-equivalent output for a sprite without a frame only as far as imageFrameToLua
    // does; the frame number is read separately through "frame".
    bindGetter(cls, "getImageFrame", "imageFrame", boundFunction(state, &luaGetImageFrame));
    bindGetter(cls, "getTooltip", "tooltip", boundMethod(state, &Sprite::getTooltip));
    bindGetter(cls, "getBlendMode", "blendMode", boundFunction(state, &luaGetBlendMode));
    bindGetter(cls, "getDrawStyle", "drawStyle", boundFunction(state, &luaGetDrawStyle));
    bindGetter(cls, "getresetFrameOnSetImage", "resetFrameOnSetImage",
               boundMethod(state, &Sprite::getresetFrameOnSetImage));

    // These are plain methods with no property form. The relocate methods go through wrappers that
    // skip nil before building an AnchorValue.
    cls["showFirstFrame"] = boundMethod(state, &Sprite::showFirstFrame);
    cls["showLastFrame"] = boundMethod(state, &Sprite::showLastFrame);
    cls["relocateAnchor"] = boundFunction(state, &luaRelocateAnchor);
    cls["relocateAnchorWithChildren"] = boundFunction(state, &luaRelocateAnchorWithChildren);
    cls["relocatePivot"] = boundFunction(state, &luaRelocatePivot);
    cls["setTooltipById"] = boundFunction(state, &luaSetTooltipById);
    cls["removeClipShape"] = boundMethod(state, &Sprite::removeClipShape);
}

}  // namespace QV
