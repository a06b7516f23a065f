// The render state's description reader and writer.
#include <cstdint>

#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/GraphicsSettings.h"

namespace QV {
namespace {

// One entry per flag that descriptions name, pairing the key with its bit.
struct FlagKey {
    const char* key;
    uint32_t bit;
};
// In the order descriptions are read.
constexpr FlagKey kFlagKeys[] = {
    {"ignoreParentsColor", kIgnoreParentsColor}, {"ignoreParentsAlpha", kIgnoreParentsAlpha},
    {"ignoreParentsTransform", kIgnoreParentsTransform}, {"ignoreParentsShader", kIgnoreParentsShader},
    {"colorChildren", kColorChildren}, {"alphaChildren", kAlphaChildren},
    {"transformChildren", kTransformChildren}, {"shaderChildren", kShaderChildren},
    {"useAlpha", kUseAlpha},
};

// A colour value (number, table or name) read over opaque white; false when there is none.
bool readColor(const LuaVar& value, Color& out) {
    // A missing or unparsable value returns false, so the caller leaves its colour unchanged.
    if (value.isNil()) return false;
    Color c = Color::white();
    if (!parseColor(c, value)) return false;
    out = Color(c.a, c.r, c.g, c.b);  // repacked
    return true;
}

// A coordinate by name or else by position; 0 when neither is a number.
float coordinate(const LuaVar& table, const char* name, int index) {
    // The named field wins; {2, 3} and {x = 2, y = 3} both give 2 and 3.
    LuaVar v = table.getField(name);
    if (!v.isNumber()) v = table.getIndex(index);
    return v.isNumber() ? static_cast<float>(v.toNumber()) : 0.0f;
}

// holder keeps the text alive. The pointer stays valid until holder is next assigned, and each
// caller finishes with it before the next nameOf call.
const char* nameOf(const LuaVar& value, utf8string& holder) {
    if (!value.isString()) return nullptr;
    holder = value.toString();
    return holder.c_str();
}

}  // namespace

// Later keys override earlier ones: color32, then alpha, then color. The anchor is set before the
// pivot so that a linked pivot first takes the anchor and an explicit pivot then unlinks it.
// linkPivot is read after both and changes only the flag, not the pivot's value.
void GraphicsSettings::setup(const LuaVar& description) {
    if (!description.isTable()) return;
    Color c;
    if (readColor(description.getField("color32"), c)) setColor32(c);
    if (LuaVar alpha = description.getField("alpha"); alpha.isNumber()) setAlpha(static_cast<float>(alpha.toNumber()));
    if (readColor(description.getField("color"), c)) setColorRGB(c);

    LuaVar anchorValue = description.getField("anchorPoint");
    // "anchorPoint" takes precedence over "anchor", and "pivotPoint" likewise over "pivot".
    if (anchorValue.isNil()) anchorValue = description.getField("anchor");
    if (!anchorValue.isNil()) {
        AnchorValue value;
        value.fromLua(anchorValue);
        setAnchor(value);
    }
    LuaVar pivotValue = description.getField("pivotPoint");
    if (pivotValue.isNil()) pivotValue = description.getField("pivot");
    if (!pivotValue.isNil()) {
        AnchorValue value;
        value.fromLua(pivotValue);
        setPivot(value);
    }
    if (LuaVar link = description.getField("linkPivot"); link.isBoolean()) setLinkPivot(link.toBool());

    if (LuaVar v = description.getField("skewX"); v.isNumber()) setSkewX(static_cast<float>(v.toNumber()));
    if (LuaVar v = description.getField("skewY"); v.isNumber()) setSkewY(static_cast<float>(v.toNumber()));
    if (LuaVar v = description.getField("rotation"); v.isNumber()) {
        // Degrees become radians, so 90 becomes about 1.5708.
        setRotation(static_cast<float>(v.toNumber()) * kDegreesToRadians);
    }
    LuaVar scale = description.getField("scale");
    // A number sets both axes, and another true value is read as coordinates. scaleX and scaleY
    // come afterwards and override one axis each: {scale = 2, scaleY = 3} gives 2 and 3.
    if (scale.isNumber()) {
        setScale(static_cast<float>(scale.toNumber()));
    } else if (scale.toBool()) {
        // A missing coordinate reads as 0: {x = 2} collapses the height.
        setScale(Point_t<float>{coordinate(scale, "x", 1), coordinate(scale, "y", 2)});
    }
    if (LuaVar v = description.getField("scaleX"); v.isNumber()) setScaleX(static_cast<float>(v.toNumber()));
    if (LuaVar v = description.getField("scaleY"); v.isNumber()) setScaleY(static_cast<float>(v.toNumber()));

    // Assigned directly, without a setter.
    if (LuaVar rect = description.getField("tileRect"); rect.isTable()) tileRect.fromLua(rect);

    utf8string holder;
    if (const char* name = nameOf(description.getField("flip"), holder)) {
        const int32_t value = flipFromName(name);
        // "both" (3) sets both bits and "none" (0) clears both; an unknown name changes nothing.
        if (value >= 0) {
            setFlipHorizontal(value == 1 || value == 3);
            setFlipVertical(value == 2 || value == 3);
        }
    }
    if (const char* name = nameOf(description.getField("blendMode"), holder)) {
        const int32_t value = blendModeFromName(name);
        if (value >= 0) setBlendMode(value);
    }
    if (const char* name = nameOf(description.getField("draw"), holder)) {
        const int32_t value = drawStyleFromName(name);
        // Assigned directly, without a setter.
        if (value >= 0) drawStyle = value;
    }
    // Only boolean values change a flag; absent keys keep the current bits.
    for (const FlagKey& flag : kFlagKeys) {
        LuaVar v = description.getField(flag.key);
        if (v.isBoolean()) setFlag(flag.bit, v.toBool());
    }
    // Forces the next updateTransform to rebuild, whatever was read.
    transformDirty = true;
}

// Writes only what differs from the defaults, using "anchor" and "pivot" as keys and the rotation
// in degrees.
void GraphicsSettings::writeDescription(LuaVar& table) const {
    table.ensureTable();
    LuaState* state = table.getState();
    auto put = [&table](const char* key, const LuaVar& value) { table.setNamedField(key, value); };
    auto putNumber = [&](const char* key, double value) { put(key, LuaVar::fromNumber(state, value)); };
    auto putBool = [&](const char* key, bool value) { put(key, LuaVar::fromBool(state, value)); };
    auto putText = [&](const char* key, const char* text) { put(key, LuaVar::fromString(state, text)); };

    // An anchor or pivot of kind kTopLeft is treated as the default and left out.
    if (anchor.kind != AnchorValue::kTopLeft) {
        LuaVar value(state);
        anchor.writeToLua(value);
        put("anchor", value);
    }
    if (pivot.kind != AnchorValue::kTopLeft) {
        LuaVar value(state);
        pivot.writeToLua(value);
        put("pivot", value);
    }
    // Written only when true.
    if (linkPivot) putBool("linkPivot", true);
    if (skewX != 0.0f) putNumber("skewX", skewX);
    if (skewY != 0.0f) putNumber("skewY", skewY);
    if (rotation != 0.0f) putNumber("rotation", rotation * kRadiansToDegrees);
    // A mode without a name is left out.
    if (blendMode != 0) {
        if (const char* name = blendModeName(blendMode)) putText("blendMode", name);
    }
    if (drawStyle != kDrawImage) {
        if (const char* name = drawStyleName(drawStyle)) putText("draw", name);
    }
    // A flag is written only when it differs from kDefaultFlags: colorChildren set gives true, and
    // alphaChildren cleared gives false.
    for (const FlagKey& flag : kFlagKeys) {
        const bool set = hasFlag(flag.bit);
        const bool onByDefault = (kDefaultFlags & flag.bit) != 0;
        if (flag.bit == kUseAlpha) continue;  // written after "roundPos"
        if (!onByDefault && set) putBool(flag.key, true);
        if (onByDefault && !set) putBool(flag.key, false);
    }
    // Written after the loop so that "useAlpha" comes after "roundPos".
    if (hasFlag(kRoundPos)) putBool("roundPos", true);
    if (!hasFlag(kUseAlpha)) putBool("useAlpha", false);
    // A colour other than white is written as "color"; otherwise only an alpha other than 1 is
    // written, as "alpha".
    if (color.r != 1.0f || color.g != 1.0f || color.b != 1.0f) {
        LuaVar value(state);
        writeColorToLua(color, value);
        put("color", value);
    } else if (color.a != 1.0f) {
        putNumber("alpha", color.a);
    }
    // Equal axes other than 1 are written as "scale": 2 and 2 give scale = 2, while 2 and 1 give
    // only scaleX = 2.
    if (scaleX == scaleY && scaleX != 1.0f) {
        putNumber("scale", scaleX);
    } else {
        if (scaleX != 1.0f) putNumber("scaleX", scaleX);
        if (scaleY != 1.0f) putNumber("scaleY", scaleY);
    }
    if (flip != 0) {
        // Only the two low flip bits are named, so a flip of 3 writes "both".
        if (const char* name = flipName(flip & 3u)) putText("flip", name);
    }
}

}  // namespace QV
