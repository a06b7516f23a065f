// SpriteExt's Lua face: the class "SpriteExt" over "Sprite": its getters, setters and methods, in
// the order the class binds them. A self that is not a live SpriteExt, or too few values for a
// function of three or four, does nothing and returns no value (the bridge logs it); an argument
// of the wrong kind converts as the wrappers convert it. None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/particles/ParticleEffect.h"
#include "game/level/Animation.h"
#include "game/level/EffectBuilders.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"

namespace {

// Worth of an appearance part set from Lua without one, or as "high".
constexpr uint32_t kHighWorth = 8192;
constexpr uint32_t kWorthMask = animation_flags::kWorthMask;
// The overhead pop modes by name, in the order of their numbers.
constexpr const char* kPopModeNames[] = {"never", "always", "if_new", nullptr};

// ---- Getters

float luaGetFloor(SpriteExt* self) { return self->getFloor(); }
bool luaGetFixedFloor(SpriteExt* self) { return self->fixedFloor; }
float luaGetOverheadFloor(SpriteExt* self) { return self->overheadFloor; }
QV::utf8string luaGetCurrentAnimation(SpriteExt* self) { return self->currentRecord.animation; }
QV::utf8string luaGetBaseAnimation(SpriteExt* self) { return self->getBaseAnimation(); }
QV::utf8string luaGetAnimationFull(SpriteExt* self) { return self->animationFull; }
QV::utf8string luaGetDefaultAnimation(SpriteExt* self) { return self->defaultRecord.animation; }
QV::utf8string luaGetDefaultSection(SpriteExt* self) { return self->defaultSection; }
QV::utf8string luaGetCalcSection(SpriteExt* self) { return self->calcSection(); }
int32_t luaGetDefaultFrameTime(SpriteExt* self) { return self->defaultRecord.frameTime; }
int32_t luaGetCurrentFrameTime(SpriteExt* self) { return self->currentRecord.frameTime; }
int32_t luaGetDefaultCycles(SpriteExt* self) { return self->defaultRecord.cycles; }
SpriteExt* luaGetOverhead(SpriteExt* self) { return self->overhead.get(); }
float luaGetWorldFloor(SpriteExt* self) { return self->getWorldFloor(); }
float luaGetWorldX(SpriteExt* self) { return self->getLevelWorldX(); }
float luaGetWorldY(SpriteExt* self) { return self->getLevelWorldY(); }
bool luaIsPlayingAnimation(SpriteExt* self) { return self->currentRecord.cycles != 0; }
bool luaIsInfiniteAnimation(SpriteExt* self) { return self->currentRecord.cycles < 0 && self->getFrameCount() > 1; }
bool luaIsCyclingAnimation(SpriteExt* self) { return self->currentRecord.cycles > 0; }
QV::ParticleEffect* luaGetEffect(SpriteExt* self) { return self->effect.get(); }
QV::utf8string luaGetShadowResource(SpriteExt* self) { return self->getShadowResource(); }
float luaGetShadowFloorOffset(SpriteExt* self) { return self->shadowFloorOffset; }
// Position minus anchor: the box's corner in the parent's space.
QV::Point_t<float> luaGetTopLeft(SpriteExt* self) { return self->getTopLeft(); }
QV::Point_t<float> luaGetCenter(SpriteExt* self) { return self->getCenter(); }
// scale × (half the size − anchor): the centre as drawn, measured from the sprite's origin.
QV::Point_t<float> scaledSpriteCenter(const SpriteExt* self) {
    const QV::Point_t<float> anchor = self->anchor.getPoint();
    return {self->scaleX * (self->getWidth() * 0.5f - anchor.x), self->scaleY * (self->getHeight() * 0.5f - anchor.y)};
}
QV::Point_t<float> luaGetScaledCenter(SpriteExt* self) {
    const QV::Point_t<float> offset = scaledSpriteCenter(self);
    return {self->getX() + offset.x, self->getY() + offset.y};
}
QV::Point_t<float> luaGetScaledSpriteCenter(SpriteExt* self) { return scaledSpriteCenter(self); }
// The box's corner and centre through every transform up to the screen: the corner of the box
// itself, not of its content, which a flip mirrors onto the other side.
QV::Point_t<float> luaGetScreenTopLeft(SpriteExt* self) {
    const QV::Point_t<float> anchor = self->anchor.getPoint();
    return self->toGlobalPoint(-anchor.x, -anchor.y);
}
QV::Point_t<float> luaGetScreenCenter(SpriteExt* self) {
    return self->toGlobal(self->getWidth() * 0.5f, self->getHeight() * 0.5f);
}
QV::Point_t<float> luaGetFloaterPosition(SpriteExt* self) { return self->getFloaterScreenPosition(); }
bool luaGetAllowAutoHorizontalFlip(SpriteExt* self) { return self->allowAutoHorizontalFlip; }
QV::Point_t<float> luaGetHintArrowPosition(SpriteExt* self) { return self->getHintArrowPoint(); }
QV::Point_t<float> luaGetHintDialogPos(SpriteExt* self) { return self->getHintDialogPoint(); }
QV::utf8string luaGetIntroductionTextId(SpriteExt* self) { return self->introductionTextId; }
bool luaGetRetainFrame(SpriteExt* self) { return self->retainFrame; }
float luaGetIsInsidePriority(SpriteExt* self) { return self->getIsInsidePriority(); }

// ---- Setters

void luaSetDefaultAnimation(SpriteExt* self, const QV::utf8string& name) { self->defaultRecord.animation = name; }
void luaSetDefaultSection(SpriteExt* self, const QV::utf8string& section) { self->defaultSection = section; }
void luaSetDefaultFrameTime(SpriteExt* self, int32_t ms) { self->defaultRecord.frameTime = ms; }
void luaSetDefaultCycles(SpriteExt* self, int32_t cycles) { self->defaultRecord.cycles = cycles; }
void luaSetFixedFloor(SpriteExt* self, bool on) { self->fixedFloor = on; }
void luaSetCurrentFrameTime(SpriteExt* self, int32_t ms) { self->currentRecord.frameTime = ms; }
void luaSetCurrentCycles(SpriteExt* self, int32_t cycles) { self->currentRecord.cycles = cycles; }
void luaSetOverheadPosition(SpriteExt* self, const QV::Point_t<float>& p) {
    self->setOverheadPositionX(p.x);
    self->setOverheadPositionY(p.y);
}
void luaSetOverheadFloor(SpriteExt* self, float value) {
    self->overheadFloor = value;
    self->updateOverheadPosition();
}
void luaSetFloaterPosition(SpriteExt* self, const QV::Point_t<float>& p) {
    self->setFloaterPositionX(p.x);
    self->setFloaterPositionY(p.y);
}
// Anything but a name or a description only takes the effect away.
void luaSetEffect(SpriteExt* self, const QV::LuaVar& value) { self->setEffect(value); }
// A change plays the current animation again, now mirrored or not.
void luaSetAllowAutoHorizontalFlip(SpriteExt* self, bool on) {
    if (self->allowAutoHorizontalFlip == on) return;
    self->allowAutoHorizontalFlip = on;
    self->replayCurrentAnimation();
}
// Where the target stands in the level: a sprite's or object's place, a cell's centre, a point.
void luaSetLocationByTarget(SpriteExt* self, const Target& target) {
    if (target.isNone()) {
        QV::log("SpriteExt: \"locationByTarget\" names no target; the sprite stays where it is\n");
        return;
    }
    const QV::Point_t<float> location = target.worldPosition();
    self->setPosition(location.x, location.y);
}
void luaSetHintArrowPosition(SpriteExt* self, const QV::Point_t<float>& p) { self->hintArrowPosition = p; }
// "none" clears it.
void luaSetIntroductionTextId(SpriteExt* self, const QV::utf8string& id) {
    self->introductionTextId = id == "none" ? QV::utf8string() : id;
}
void luaSetRetainFrame(SpriteExt* self, bool on) { self->retainFrame = on; }
void luaSetIsInsidePriority(SpriteExt* self, float value) { self->isInsidePriority = value; }

// ---- Methods

// The named field, else the element at index.
QV::LuaVar namedOrAt(const QV::LuaVar& table, const char* name, int index) {
    QV::LuaVar named = table.getField(name);
    return named.isNil() ? table.getIndex(index) : named;
}

// A number, or the name of a tuning value worked out for the sprite, as whole milliseconds.
void luaMatchFrameTimeTo(SpriteExt* self, const QV::LuaVar& value) {
    if (value.isNumber()) {
        self->matchFrameTimeTo(QV::luaNumberToInteger<int32_t>(value.toNumber()));
    } else if (value.isString()) {
        self->matchFrameTimeTo(QV::luaNumberToInteger<int32_t>(self->calcValue(value.toString(), 0.0f)));
    }
}

// A sound's name, or {sound, volume, pan, pitch} by name ("sound", "vol" or "volume", "pan",
// "pitch") or by position. Volume and pitch default to 1, the pan to where the sprite stands on
// the screen. False for no name.
struct SoundRequest {
    QV::utf8string name;
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
};
bool readSoundRequest(SpriteExt* self, const QV::LuaVar& arg, SoundRequest& out) {
    out.pan = SpriteExt::panOf(self);
    if (arg.isString()) {
        out.name = arg.toString();
    } else if (arg.isTable()) {
        if (QV::LuaVar v = namedOrAt(arg, "sound", 1); v.isString()) out.name = v.toString();
        if (QV::LuaVar v = namedOrAt(arg, "vol|volume", 2); v.isNumber()) {
            out.volume = QV::luaNumberToFloat(v.toNumber());
        }
        if (QV::LuaVar v = namedOrAt(arg, "pan", 3); v.isNumber()) out.pan = QV::luaNumberToFloat(v.toNumber());
        if (QV::LuaVar v = namedOrAt(arg, "pitch", 4); v.isNumber()) out.pitch = QV::luaNumberToFloat(v.toNumber());
    }
    return !out.name.empty();
}
void luaPlaySample(SpriteExt* self, const QV::LuaVar& arg) {
    SoundRequest request;
    if (readSoundRequest(self, arg, request)) {
        SpriteExt::playSample(request.name, request.volume, request.pan, request.pitch);
    }
}
void luaLoopSample(SpriteExt* self, const QV::LuaVar& arg) {
    SoundRequest request;
    if (readSoundRequest(self, arg, request)) {
        self->loopSample(request.name, request.volume, request.pan, request.pitch);
    }
}

// A name (default 0), or {id, default} by name or position (default 1); 0 for anything else.
float luaCalcValue(SpriteExt* self, const QV::LuaVar& arg) {
    if (arg.isString()) return self->calcValue(arg.toString(), 0.0f);
    if (!arg.isTable()) return 0.0f;
    const QV::LuaVar name = namedOrAt(arg, "id", 1);
    if (!name.isString()) return 0.0f;
    const QV::LuaVar fallback = namedOrAt(arg, "default", 2);
    return self->calcValue(name.toString(), fallback.isNumber() ? QV::luaNumberToFloat(fallback.toNumber()) : 1.0f);
}

// An id ("name:section" or an image name in "gamescene"), or a table: {id, soundId, doPop,
// parent} by name or position, or a sprite (the table itself, its "sprite" or [1]) in place of
// the id; its "showDuringStory" (else [4]) as a boolean goes to the overhead's table.
void luaCreateOverhead(SpriteExt* self, const QV::LuaVar& v) {
    if (!v.isTable()) {
        self->createOverhead(v.toString(), nullptr, QV::utf8string(), SpriteExt::kPopIfNew);
        return;
    }
    QV::utf8string soundId;
    if (QV::LuaVar sound = namedOrAt(v, "soundId", 2); sound.isString()) soundId = sound.toString();
    int32_t popMode = namedOrAt(v, "doPop", 3).toEnumIndex(kPopModeNames, -1);
    if (popMode < 0) popMode = SpriteExt::kPopIfNew;
    QV::GameNode* parent = nullptr;
    if (!namedOrAt(v, "parent", 4).toObject(parent)) parent = nullptr;
    if (QV::LuaVar id = namedOrAt(v, "id", 1); id.isString()) {
        self->createOverhead(id.toString(), parent, soundId, popMode);
    } else {
        SpriteExt* node = nullptr;
        if (!v.toObject(node) || !node) {
            if (!v.getField("sprite").toObject(node) || !node) {
                if (!v.getIndex(1).toObject(node)) node = nullptr;
            }
        }
        if (node) self->setOverhead(node, parent, soundId, popMode);
    }
    QV::LuaVar showDuringStory = v.getField("showDuringStory");
    if (!showDuringStory.isBoolean()) showDuringStory = v.getIndex(4);
    if (self->overhead && showDuringStory.isBoolean()) {
        QV::LuaVar overheadTable = self->overhead->getLuaTable();
        if (overheadTable.isTable()) overheadTable["showDuringStory"] = showDuringStory;
    }
}

// With a pop-out, unless false is given.
void luaRemoveOverhead(SpriteExt* self, const QV::LuaVar& animated) {
    self->removeOverhead(animated.isBoolean() ? animated.toBool() : true);
}

// The pop of the effect builders on the sprite, with the options "delayBefore", "delayAfter"
// (ms), "remove", "popIn", "hide", "popOut"; its group, or nil without a scene.
QV::ModifierGroup* luaPop(SpriteExt* self, const QV::LuaVar& options) {
    int32_t delayBefore = 0;
    int32_t delayAfter = 0;
    bool remove = false;
    bool popIn = true;
    bool hide = false;
    bool popOut = false;
    if (options.isTable()) {
        if (QV::LuaVar v = options.getField("delayBefore"); v.isNumber()) {
            delayBefore = QV::luaNumberToInteger<int32_t>(v.toNumber());
        }
        if (QV::LuaVar v = options.getField("delayAfter"); v.isNumber()) {
            delayAfter = QV::luaNumberToInteger<int32_t>(v.toNumber());
        }
        options.tryGetBool("remove", remove);
        options.tryGetBool("popIn", popIn);
        options.tryGetBool("hide", hide);
        options.tryGetBool("popOut", popOut);
    }
    // The scene's animation root holds the group; Lua gets its table.
    return addPopAnimation(self, delayBefore, delayAfter, remove, popIn, hide, popOut).get();
}

// A string or a table becomes the record played; anything else does nothing.
void luaPlayAnimation(SpriteExt* self, const QV::LuaVar& value) {
    if (!value.isString() && !value.isTable()) return;
    const Animation record(value);
    self->playAnimationRecord(record);
}

// The node becomes this sprite's first child (drawn below the others), no longer obsolete.
void luaLinkNodeUnderAtFront(SpriteExt* self, QV::Sprite* node) {
    if (node && node != self) QV::GameNode::prependChild(self, node);
}

// {part, value, worth, mandatory} by name ("id", "value", "worth", "mandatory"), each name that
// is present winning over its position. A number's integer part is the worth, "high" 8192, any
// other text 1, none 8192; a true "mandatory" sets bit 30. Without a part name nothing changes:
// a nameless part would never be found again.
void luaSetAppearance(SpriteExt* self, const QV::LuaVar& t) {
    if (!t.isTable()) return;
    const QV::LuaVar part = namedOrAt(t, "id", 1);
    if (!part.isString()) {
        QV::log("SpriteExt: \"setAppearance\" without a part name changes nothing\n");
        return;
    }
    const QV::LuaVar value = namedOrAt(t, "value", 2);
    const QV::LuaVar worthValue = namedOrAt(t, "worth", 3);
    uint32_t worth = kHighWorth;
    if (worthValue.isNumber()) {
        const int64_t whole = QV::luaNumberToInteger<int64_t>(worthValue.toNumber());
        worth = whole < 0 ? 0u : static_cast<uint32_t>(whole > kWorthMask ? kWorthMask : whole);
    } else if (worthValue.isString()) {
        worth = worthValue.toString() == "high" ? kHighWorth : 1u;
    }
    const QV::LuaVar mandatoryValue = namedOrAt(t, "mandatory", 4);
    const bool mandatory = mandatoryValue.isBoolean() && mandatoryValue.toBool();
    const uint32_t flags = worth | (mandatory ? AppearancePart::kMandatory : 0u);
    self->setAppearance(part.toString(), value.isString() ? value.toString() : QV::utf8string(), flags);
}

}  // namespace

void SpriteExt::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) {
        QV::log("SpriteExt: the engine scripts did not create the Lua class \"SpriteExt\"\n");
        return;
    }
    // Set-up reads these itself, each only with its type ("isFixedFloor" is read from the
    // sprite's own table, so the description copy must put it there).
    QV::bindSetupKeys(cls, {"baseAnimation", "defaultSection", "defaultAnimation", "defaultFrameTime",
                            "defaultCycles", "hintDialogPosition", "overheadPosition", "floaterPosition",
                            "overheadFrameTime", "overheadId", "initialVisible"});
    bindMembers(state, cls);
}

// "currentCycles", "locationByTarget", "overheadPosition", "overheadParent", "overheadFrameTime",
// "floaterPositionX", "floaterPositionY", "effectEnabled" and "shadowVisible" are written only.
void SpriteExt::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    QV::LuaVar getters = cls.getGettersTable();
    getters["floor"] = QV::boundFunction(state, &luaGetFloor);
    getters["fixedFloor"] = QV::boundFunction(state, &luaGetFixedFloor);
    getters["overheadFloor"] = QV::boundFunction(state, &luaGetOverheadFloor);
    getters["currentAnimation"] = QV::boundFunction(state, &luaGetCurrentAnimation);
    getters["baseAnimation"] = QV::boundFunction(state, &luaGetBaseAnimation);
    getters["animationFull"] = QV::boundFunction(state, &luaGetAnimationFull);
    getters["defaultAnimation"] = QV::boundFunction(state, &luaGetDefaultAnimation);
    getters["defaultSection"] = QV::boundFunction(state, &luaGetDefaultSection);
    getters["calcSection"] = QV::boundFunction(state, &luaGetCalcSection);
    getters["defaultFrameTime"] = QV::boundFunction(state, &luaGetDefaultFrameTime);
    getters["currentFrameTime"] = QV::boundFunction(state, &luaGetCurrentFrameTime);
    getters["defaultCycles"] = QV::boundFunction(state, &luaGetDefaultCycles);
    getters["overhead"] = QV::boundFunction(state, &luaGetOverhead);
    getters["worldFloor"] = QV::boundFunction(state, &luaGetWorldFloor);
    getters["worldX"] = QV::boundFunction(state, &luaGetWorldX);
    getters["worldY"] = QV::boundFunction(state, &luaGetWorldY);
    getters["isPlayingAnimation"] = QV::boundFunction(state, &luaIsPlayingAnimation);
    getters["isInfiniteAnimation"] = QV::boundFunction(state, &luaIsInfiniteAnimation);
    getters["isCyclingAnimation"] = QV::boundFunction(state, &luaIsCyclingAnimation);
    getters["effect"] = QV::boundFunction(state, &luaGetEffect);
    getters["shadowResource"] = QV::boundFunction(state, &luaGetShadowResource);
    getters["shadowFloorOffset"] = QV::boundFunction(state, &luaGetShadowFloorOffset);
    getters["topLeft"] = QV::boundFunction(state, &luaGetTopLeft);
    getters["center"] = QV::boundFunction(state, &luaGetCenter);
    getters["scaledCenter"] = QV::boundFunction(state, &luaGetScaledCenter);
    getters["scaledSpriteCenter"] = QV::boundFunction(state, &luaGetScaledSpriteCenter);
    getters["screenTopLeft"] = QV::boundFunction(state, &luaGetScreenTopLeft);
    getters["screenCenter"] = QV::boundFunction(state, &luaGetScreenCenter);
    getters["floaterPosition"] = QV::boundFunction(state, &luaGetFloaterPosition);
    getters["allowAutoHorizontalFlip"] = QV::boundFunction(state, &luaGetAllowAutoHorizontalFlip);
    getters["hintArrowPosition"] = QV::boundFunction(state, &luaGetHintArrowPosition);
    getters["hintDialogPos"] = QV::boundFunction(state, &luaGetHintDialogPos);
    getters["introductionTextId"] = QV::boundFunction(state, &luaGetIntroductionTextId);
    getters["retainFrame"] = QV::boundFunction(state, &luaGetRetainFrame);
    getters["isInsidePriority"] = QV::boundFunction(state, &luaGetIsInsidePriority);

    QV::LuaVar setters = cls.getSettersTable();
    setters["baseAnimation"] = QV::boundMethod(state, &SpriteExt::setBaseAnimation);
    setters["defaultAnimation"] = QV::boundFunction(state, &luaSetDefaultAnimation);
    setters["defaultSection"] = QV::boundFunction(state, &luaSetDefaultSection);
    setters["defaultFrameTime"] = QV::boundFunction(state, &luaSetDefaultFrameTime);
    setters["defaultCycles"] = QV::boundFunction(state, &luaSetDefaultCycles);
    setters["floor"] = QV::boundMethod(state, &SpriteExt::setFloor);
    setters["fixedFloor"] = QV::boundFunction(state, &luaSetFixedFloor);
    setters["currentFrameTime"] = QV::boundFunction(state, &luaSetCurrentFrameTime);
    setters["currentCycles"] = QV::boundFunction(state, &luaSetCurrentCycles);
    setters["overheadPosition"] = QV::boundFunction(state, &luaSetOverheadPosition);
    setters["overheadParent"] = QV::boundMethod(state, &SpriteExt::setOverheadParent);
    setters["overheadFrameTime"] = QV::boundMethod(state, &SpriteExt::setOverheadFrameTime);
    setters["overheadFloor"] = QV::boundFunction(state, &luaSetOverheadFloor);
    setters["floaterPosition"] = QV::boundFunction(state, &luaSetFloaterPosition);
    setters["floaterPositionX"] = QV::boundMethod(state, &SpriteExt::setFloaterPositionX);
    setters["floaterPositionY"] = QV::boundMethod(state, &SpriteExt::setFloaterPositionY);
    setters["locationByTarget"] = QV::boundFunction(state, &luaSetLocationByTarget);
    setters["effectEnabled"] = QV::boundMethod(state, &SpriteExt::setEffectEnabled);
    setters["effect"] = QV::boundFunction(state, &luaSetEffect);
    setters["shadowResource"] = QV::boundMethod(state, &SpriteExt::setShadowResource);
    setters["shadowVisible"] = QV::boundMethod(state, &SpriteExt::setShadowVisible);
    setters["shadowFloorOffset"] = QV::boundMethod(state, &SpriteExt::setShadowFloorOffset);
    setters["allowAutoHorizontalFlip"] = QV::boundFunction(state, &luaSetAllowAutoHorizontalFlip);
    setters["hintArrowPosition"] = QV::boundFunction(state, &luaSetHintArrowPosition);
    setters["introductionTextId"] = QV::boundFunction(state, &luaSetIntroductionTextId);
    setters["retainFrame"] = QV::boundFunction(state, &luaSetRetainFrame);
    setters["isInsidePriority"] = QV::boundFunction(state, &luaSetIsInsidePriority);

    cls["calcSpriteObstructs"] = QV::boundMethod(state, &SpriteExt::calcSpriteObstructs);
    cls["canPlayAnimation"] = QV::boundMethod(state, &SpriteExt::canPlayAnimation);
    cls["playAnimation"] = QV::boundFunction(state, &luaPlayAnimation);
    cls["matchFrameTimeTo"] = QV::boundFunction(state, &luaMatchFrameTimeTo);
    cls["playDefaultAnimation"] = QV::boundMethod(state, &SpriteExt::playDefaultAnimation);
    cls["playSample"] = QV::boundFunction(state, &luaPlaySample);
    cls["loopSample"] = QV::boundFunction(state, &luaLoopSample);
    cls["stopLoopSample"] = QV::boundMethod(state, &SpriteExt::stopLoopSample);
    // Not "isInside": the node's class binds that name, and a script's own "isInside" replaces
    // the hit test (SpriteExt::isInside).
    cls["def_isInside"] = QV::boundMethod(state, &SpriteExt::def_isInside);
    cls["calcValue"] = QV::boundFunction(state, &luaCalcValue);
    cls["createOverhead"] = QV::boundFunction(state, &luaCreateOverhead);
    cls["removeOverhead"] = QV::boundFunction(state, &luaRemoveOverhead);
    cls["linkNodeUnderAtFront"] = QV::boundFunction(state, &luaLinkNodeUnderAtFront);
    cls["finishCycleAnimation"] = QV::boundMethod(state, &SpriteExt::finishCycleAnimation);
    cls["startEffect"] = QV::boundMethod(state, &SpriteExt::startEffect);
    cls["stopEffect"] = QV::boundMethod(state, &SpriteExt::stopEffect);
    cls["setAppearance"] = QV::boundFunction(state, &luaSetAppearance);
    cls["removeAppearance"] = QV::boundMethod(state, &SpriteExt::removeAppearance);
    cls["removeAllAppearances"] = QV::boundMethod(state, &SpriteExt::removeAllAppearances);
    cls["addTimedMultiplier"] = QV::boundMethod(state, &SpriteExt::addTimedMultiplier);
    cls["addTimedAdder"] = QV::boundMethod(state, &SpriteExt::addTimedAdder);
    cls["hasTimedMultiplier"] = QV::boundMethod(state, &SpriteExt::hasTimedMultiplier);
    cls["hasTimedAdder"] = QV::boundMethod(state, &SpriteExt::hasTimedAdder);
    cls["getTimedMultiplierDuration"] = QV::boundMethod(state, &SpriteExt::getTimedMultiplierDuration);
    cls["getTimedAdderDuration"] = QV::boundMethod(state, &SpriteExt::getTimedAdderDuration);
    cls["pop"] = QV::boundFunction(state, &luaPop);
}
