// The key groups of animation steps that only sprites understand: render-state tweens, frames,
// blinks and the clip rectangle. Every modifier is handed to the builder with the sprite.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>

#include "engine/core/Color.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationStepFields.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierBlinkColor.h"
#include "engine/modifiers/ModifierClipRect.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSkew.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/Sprite.h"

namespace QV {
namespace {

using namespace stepfields;

struct SpriteBuild {
    Sprite* sprite;
    AnimTree* tree;
    const LuaVar& step;
    int32_t duration;
    FractionFunctionPair pair;
    ModifierPtr last;

    void add(const ModifierPtr& m, int32_t time) { last = tree->addAnimation(sprite, m, time); }
    void add(const ModifierPtr& m) { add(m, duration); }
    // A step that acts at once, on the sprite while it lives.
    void addNow(std::function<void(Sprite&)> action) {
        WeakPtr<Sprite> weak(sprite);
        add(makeModifierFunction(nullptr, [weak, action = std::move(action)] {
            if (SmartPtr<Sprite> alive = weak.lock()) action(*alive);
        }));
    }
};

float degrees(double value) { return static_cast<float>(value) * GraphicsSettings::kDegreesToRadians; }

// Phase times of the blinks: a negative time counts as none.
int32_t phaseTime(int32_t ms) { return std::max(ms, 0); }

// The sum of the phase times, times the loop count, saturating.
int32_t cycleTime(std::initializer_list<int32_t> phases, int32_t loops) {
    int64_t sum = 0;
    for (int32_t phase : phases) sum += phase;
    return multiply(static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())), loops);
}

void addAlpha(SpriteBuild& b) {
    float alpha = 0.0f;
    if (readFloat(b.step, "alpha", alpha)) {
        b.add(ModifierAlpha::create(b.sprite, alpha, b.duration, false, b.pair));
    }
}

// A number always carries an alpha; a table carries one where the colour reader takes it.
bool carriesAlpha(const LuaVar& value) {
    if (value.isNumber()) return true;
    if (!value.isTable()) return false;
    return value.getIndex(1).isNumber() || value.getField("a").isNumber() || value.getField("alpha").isNumber();
}

// "color" read over the sprite's current colour: set at once for a duration of 0, else tweened.
void addColor(SpriteBuild& b) {
    LuaVar value;
    if (!readAny(b.step, "color", value)) return;
    if (!value.isTable() && !value.isNumber() && !value.isString()) return;
    Color color = b.sprite->color;
    parseColor(color, value);
    color.packed = color.pack();
    const bool withAlpha = carriesAlpha(value);
    if (b.duration == 0) {
        b.addNow([color, withAlpha](Sprite& s) {
            if (withAlpha) {
                s.setColor32(color);
            } else {
                s.setColorRGB(color);
            }
        });
        return;
    }
    auto tween = ModifierColor::create(b.sprite, color, -1, b.duration, withAlpha);
    tween->setCurves(b.pair);
    b.add(tween);
}

// "rotation" in degrees turns to that angle; "rotation" as a text turns without end from
// "startRotation" (radians), clockwise for "clockwise".
void addRotation(SpriteBuild& b) {
    double degreesValue = 0.0;
    if (readNumber(b.step, "rotation", degreesValue)) {
        const float angle = degrees(degreesValue);
        if (b.duration == 0) {
            b.addNow([angle](Sprite& s) { s.setRotation(angle); });
        } else {
            b.add(ModifierRotation::create(b.sprite, angle, b.duration, false, b.pair));
        }
        return;
    }
    utf8string direction;
    if (!readString(b.step, "rotation", direction)) return;
    float start = 0.0f;
    readFloat(b.step, "startRotation", start);
    b.add(boost::make_shared<ModifierRotation>(b.duration, direction == "clockwise", start,
                                               FractionFunctionPair::linear()));
}

// "dRotation" in degrees; with a duration of 0 the angle is the rotation the sprite has now plus
// the change.
void addRelativeRotation(SpriteBuild& b) {
    double degreesValue = 0.0;
    if (!readNumber(b.step, "dRotation|drotation", degreesValue)) return;
    const float delta = degrees(degreesValue);
    if (b.duration == 0) {
        const float angle = b.sprite->rotation + delta;
        b.addNow([angle](Sprite& s) { s.setRotation(angle); });
        return;
    }
    b.add(ModifierRotation::create(b.sprite, delta, b.duration, true, b.pair));
}

// The axes a step names and their values, starting from the given ones.
struct AxisPair {
    float x;
    float y;
    bool markX = false;
    bool markY = false;

    void read(const LuaVar& step, const char* both, const char* xNames, const char* yNames) {
        float value = 0.0f;
        if (readFloat(step, both, value)) {
            x = y = value;
            markX = markY = true;
        }
        if (readFloat(step, xNames, x)) markX = true;
        if (readFloat(step, yNames, y)) markY = true;
    }
    bool any() const { return markX || markY; }
};

void addScale(SpriteBuild& b) {
    const Point_t<float> current = b.sprite->getScale();
    AxisPair scale{current.x, current.y};
    scale.read(b.step, "scale", "scaleX|scalex", "scaleY|scaley");
    if (!scale.any()) return;
    auto tween = boost::make_shared<ModifierScale>(scale.x, scale.y, b.duration, false, b.pair, 1);
    tween->setApplyX(scale.markX);
    tween->setApplyY(scale.markY);
    b.add(tween);
}

void addRelativeScale(SpriteBuild& b) {
    AxisPair factor{1.0f, 1.0f};
    factor.read(b.step, "rScale|rscale", "rScaleX|rScalex|rscaleX|rscalex", "rScaleY|rScaley|rscaleY|rscaley");
    if (!factor.any()) return;
    auto tween = boost::make_shared<ModifierScale>(factor.x, factor.y, b.duration, true, b.pair, 1);
    tween->setApplyX(factor.markX);
    tween->setApplyY(factor.markY);
    b.add(tween);
}

void addSkew(SpriteBuild& b) {
    AxisPair skew{b.sprite->skewX, b.sprite->skewY};
    skew.read(b.step, "skew", "skewX|skewx", "skewY|skewy");
    if (!skew.any()) return;
    auto tween = boost::make_shared<ModifierSkew>(skew.x, skew.y, b.duration, false, b.pair);
    tween->setApplyX(skew.markX);
    tween->setApplyY(skew.markY);
    b.add(tween);
}

// "frame" shows one frame at once; "startFrame" runs a range; otherwise "frameTime" runs every
// frame of the image without end.
void addFrames(SpriteBuild& b) {
    int32_t frame = 0;
    if (readInt(b.step, "frame", frame)) {
        b.addNow([frame](Sprite& s) { s.setFrame(frame); });
    }
    int32_t startFrame = 0;
    if (readInt(b.step, "startFrame|startframe", startFrame)) {
        int32_t endFrame = b.sprite->getImage() ? b.sprite->getFrameCount() - 1 : 0;
        int32_t frameTime = 40, loops = 1;
        readInt(b.step, "endFrame|endframe", endFrame);
        readInt(b.step, "frameTime|frametime", frameTime);
        utf8string text;
        if (readString(b.step, "loops|loop", text) && (text == "forever" || text == "infinite")) {
            loops = -1;
        } else {
            readInt(b.step, "loops|loop", loops);
        }
        const int32_t direction = readString(b.step, "direction", text) && text == "backward"
                                      ? ModifierFrame::kBackward
                                      : ModifierFrame::kForward;
        const int32_t type =
            readString(b.step, "type", text) && text == "pingpong" ? ModifierFrame::kPingPong : ModifierFrame::kLoop;
        b.add(boost::make_shared<ModifierFrame>(frameTime, startFrame, endFrame, loops, direction, type));
        return;
    }
    int32_t frameTime = 0;
    if (!readInt(b.step, "frameTime", frameTime)) return;
    int32_t loops = -1;
    readInt(b.step, "loops|loop", loops);
    b.add(boost::make_shared<ModifierFrame>(frameTime, loops, ModifierFrame::kForward, ModifierFrame::kLoop));
}

// "blink" = { startAlpha, endAlpha, fadeIn, fadeOut, fadedIn, fadedOut, loops } by name or
// position. A counted blink hands the builder the length of its blinks.
void addBlink(SpriteBuild& b) {
    LuaVar blink;
    if (!readTable(b.step, "blink", blink)) return;
    float startAlpha = 1.0f, endAlpha = 0.0f;
    int32_t fadeIn = 0, fadeOut = 0, fadedIn = 0, fadedOut = 0, loops = -1;
    readFloatAt(blink, "startAlpha|startalpha", 1, startAlpha);
    readFloatAt(blink, "endAlpha|endalpha", 2, endAlpha);
    readIntAt(blink, "fadeIn|fadein", 3, fadeIn);
    readIntAt(blink, "fadeOut|fadeout", 4, fadeOut);
    readIntAt(blink, "fadedIn|fadedin", 5, fadedIn);
    readIntAt(blink, "fadedOut|fadedout", 6, fadedOut);
    readIntAt(blink, "loops", 7, loops);
    fadeIn = phaseTime(fadeIn);
    fadeOut = phaseTime(fadeOut);
    fadedIn = phaseTime(fadedIn);
    fadedOut = phaseTime(fadedOut);
    const int32_t time = loops > 0 ? cycleTime({fadedIn, fadedOut, fadeOut, fadeIn}, loops) : b.duration;
    b.add(boost::make_shared<ModifierBlink>(startAlpha, endAlpha, fadeIn, fadeOut, fadedIn, fadedOut, loops, true,
                                            FractionFunctionPair::preset(1)),
          time);
}

// A colour of the blink table, white unless the value is true in Lua.
Color blinkColor(const LuaVar& table, const char* names, int index) {
    LuaVar value;
    if (readAnyAt(table, names, index, value) && value.toBool()) return colorFromLua(value);
    return Color::white();
}

// "blinkColor" = { startColor, endColor, fadeIn, fadeOut, fadedIn, fadedOut, loops }: one hold,
// at the end colour ("fadedOut" replaces "fadedIn"), none at the start colour.
void addBlinkColor(SpriteBuild& b) {
    LuaVar blink;
    if (!readTable(b.step, "blinkColor", blink)) return;
    const Color startColor = blinkColor(blink, "startColor|startcolor", 1);
    const Color endColor = blinkColor(blink, "endColor|endcolor", 2);
    int32_t fadeIn = 0, fadeOut = 0, hold = 0, loops = -1;
    readIntAt(blink, "fadeIn|fadein", 3, fadeIn);
    readIntAt(blink, "fadeOut|fadeout", 4, fadeOut);
    readIntAt(blink, "fadedIn|fadedin", 5, hold);
    readIntAt(blink, "fadedOut|fadedout", 6, hold);
    readIntAt(blink, "loops", 7, loops);
    // The blink takes unsigned times: a negative one would become a wait of weeks.
    fadeIn = phaseTime(fadeIn);
    fadeOut = phaseTime(fadeOut);
    hold = phaseTime(hold);
    const int32_t time = loops > 0 ? cycleTime({fadeOut, hold, fadeIn}, loops) : b.duration;
    b.add(boost::make_shared<ModifierBlinkColor>(startColor, endColor, fadeIn, fadeOut, hold, 0u, loops, true), time);
}

void addClip(SpriteBuild& b) {
    LuaVar table;
    if (!readTable(b.step, "clip", table)) return;
    Rectangle_t<float> rect;
    rect.fromLua(table);
    b.add(ModifierClipRect::create(b.sprite, rect, b.duration, b.pair));
}

}  // namespace

ModifierPtr buildSpriteAnimationStep(GameNode* node, AnimTree* tree, const LuaVar& step, int32_t duration) {
    Sprite* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite || !tree || !step.isTable()) return ModifierPtr();
    SpriteBuild b{sprite, tree, step, duration, readEaseStyle(step), ModifierPtr()};
    addAlpha(b);
    addColor(b);
    addRotation(b);
    addRelativeRotation(b);
    addScale(b);
    addRelativeScale(b);
    addSkew(b);
    addFrames(b);
    addBlink(b);
    addBlinkColor(b);
    addClip(b);
    return b.last;
}

}  // namespace QV
