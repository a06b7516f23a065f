#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <unordered_map>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"
#include "game/level/Animation.h"

namespace QV {
class Graphics;
class Image;
class LuaState;
class LuaVar;
class ModifierFrame;
class ParticleEffect;
}  // namespace QV

// One appearance part of a level sprite: its name ("base", "mood", ...), its text and its flags
// (the low 30 bits its worth, bit 30 mandatory).
struct AppearancePart {
    static constexpr uint32_t kMandatory = 0x40000000u;
    static constexpr uint32_t kBaseFlags = kMandatory | 4096u;

    QV::utf8string part;
    QV::utf8string value;
    uint32_t flags = 0;
};

// One text that an animation name is composed of, with the flags of the part it came from.
struct AnimationPart {
    QV::utf8string text;
    uint32_t flags = 0;
};

// The parts of one animation request; flipState 2: not decided yet, 1: mirrored, 0: not.
struct AnimationPartList {
    QV::QVVector<AnimationPart> parts;
    int32_t flipState = 2;
};

// A composed name remembered for one list of part texts.
struct CompositionCacheEntry {
    QV::QVVector<AnimationPart> parts;
    int32_t flipState = 2;
    QV::utf8string name;
    bool complete = false;
};

// A tuning-value factor or addend that lasts remaining milliseconds.
struct TimedModifier {
    QV::utf8string valueName;
    float amount = 0.0f;
    int32_t remaining = 0;
};

// The game's sprite: every sprite that lives in a level (its layers, objects, characters,
// balloons, floaters) is one. To the engine sprite it adds a world position and a floor, from
// which its place among the children of the current level's game layer follows (ascending world
// floor: later children draw over earlier ones), and named animations built from appearance
// parts, an overhead icon, a shadow, image layers, an effect, sounds and timed value modifiers.
// Registered as "SpriteExt" (base "Sprite"). Owned through its reference count like every node.
// Main thread only.
class SpriteExt : public QV::Sprite {
public:
    static constexpr const char* kClassName = "SpriteExt";

    // At (x, y) showing the image (none for an empty handle), with the "base" appearance part
    // (empty, mandatory, worth 4096).
    explicit SpriteExt(float x = 0.0f, float y = 0.0f, const boost::shared_ptr<QV::Image>& image = {});
    // The engine sprite's part and the plain settings; no shadow, effect, overhead, cached
    // names, looping sound, image layers or timed modifiers. The overhead parent of a source
    // that had none, or had itself, becomes the copy.
    SpriteExt(const SpriteExt& other);
    SpriteExt& operator=(const SpriteExt&) = delete;
    // Marks the shadow, the effect and the overhead obsolete.
    ~SpriteExt() override;

    // ---- GameNode
    // worldX, then the node's position follows.
    void setX(float value) override;
    // worldY, the depth order for the change of y, the node's position; with fixedFloor the
    // floor takes the change back, so the world floor stays.
    void setY(float value) override;
    // The engine's add; under the current level's game layer a sprite child then goes after
    // every sibling whose world floor is not above its own.
    QV::GameNode* addChild(QV::GameNode* child) override;
    void tick(int32_t elapsedMs) override;

    // ---- Sprite
    // A new image of another size (or one of them missing) re-sorts by the change of world
    // floor.
    void setImage(const boost::shared_ptr<QV::Image>& value) override;

    // ---- LuaObject: the sprite's keys, then "baseAnimation", "defaultSection",
    // "defaultAnimation", "defaultFrameTime", "defaultCycles", "hintDialogPosition",
    // "overheadPosition", "floaterPosition", "overheadFrameTime", "overheadId", the default
    // animation when there is a base, "initialVisible", "effect", the table's own
    // "isFixedFloor", and last the value modifiers. A key of another type keeps its default.
    void setup(const QV::LuaVar& desc) override;

    // ---- SpriteExt, in the order derived classes override them. The slots of the animation
    // images, blink, overhead, shadow, drawing and effect code keep their places; until that code
    // is in, they store what they are given (playAnimationRecord: the current record) or do
    // nothing, calcValue answers the default and def_isInside the engine's box test.
    virtual void setBaseAnimation(const QV::utf8string& value);
    virtual QV::utf8string getBaseAnimation();
    // The part's value; a missing part is appended first (empty, flags 0).
    virtual QV::utf8string getAppearance(const QV::utf8string& part);
    // Sets the part's value (and its flags when flags is not 0), appending a missing part.
    virtual void setAppearance(const QV::utf8string& part, const QV::utf8string& value, uint32_t flags);
    virtual void removeAppearance(const QV::utf8string& part);
    virtual bool isClickable() const { return false; }
    virtual bool isInputActive() const { return true; }
    // 1: alpha 1; 2: alpha 0; anything else: every child released and alpha 1.
    virtual void setVisibilityMode(int32_t mode);
    virtual void playAnimation(const QV::utf8string& name, int32_t cycles, int32_t whenFinished, int32_t frameTime,
                               bool reversed);
    virtual void playAnimationRecord(const Animation& record);
    virtual void replayCurrentAnimation();
    virtual void resolveAnimationImages(const Animation& record, AnimationPartList& parts);
    virtual void blink(float alphaA, float alphaB, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t count);
    virtual void blink(float alphaA, float alphaB, int32_t count);
    virtual void blink(int32_t count);
    virtual void blink();
    virtual void setOverheadPositionX(float x);
    // Also fixes the overhead's y: it no longer follows the anchor.
    virtual void setOverheadPositionY(float y);
    virtual void setOverheadParent(QV::GameNode* node);
    virtual void setOverheadFrameTime(int32_t ms);
    virtual void createOverhead(const QV::utf8string& id, QV::GameNode* parent, const QV::utf8string& soundId,
                                int32_t popMode);
    virtual void createOverheadSprite(const boost::shared_ptr<QV::Image>& image, QV::GameNode* parent,
                                      const QV::utf8string& soundId, int32_t popMode);
    virtual void setOverhead(SpriteExt* node, QV::GameNode* parent, const QV::utf8string& soundId, int32_t popMode);
    virtual void removeOverhead(bool animated);
    // delta = value − floor; the floor is stored, the depth order follows delta, then
    // onFloorChanged(0).
    virtual void setFloor(float value);
    virtual float getFloor() const { return floor; }
    // floor + worldY − anchor y + the quad's height: the height of the bottom edge plus the floor.
    virtual float getWorldFloor() const;
    // The floor that gives this world floor.
    virtual void setWorldFloor(float worldFloor);
    virtual void setFloaterPositionX(float x) { floaterPosition.x = x; }
    virtual void setFloaterPositionY(float y) { floaterPosition.y = y; }
    virtual QV::Point_t<float> getFloaterScreenPosition();
    virtual void updateWorldPosition();
    virtual void drawImage(QV::Graphics& graphics);
    virtual float calcValue(const QV::utf8string& name, float defaultValue);
    virtual QV::utf8string getShadowResource() const { return shadowResource; }
    virtual void setShadowResource(const QV::utf8string& name);
    // The built-in hit test (Lua "def_isInside"); the engine's isInside is the one a script may
    // replace.
    virtual bool def_isInside(float x, float y);
    virtual void collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts);
    virtual QV::utf8string composeAnimationName(AnimationPartList parts, const QV::utf8string& section,
                                                bool& complete);
    // The default record's frame time, whatever the name.
    virtual int32_t getAnimationFrameTime(const QV::utf8string& name);
    // Moves the node to (worldX, worldY − yLift) when it is elsewhere, then updateWorldPosition.
    virtual void syncSpritePosition();
    virtual void onFloorChanged(int32_t /*flag*/) {}
    virtual void updateShadow();
    virtual bool isShadowVisible() const { return shadowVisible && isVisible(); }
    virtual void updateOverheadPosition();
    virtual void calcSpriteObstructs() {}
    // A new, default sprite at (0, 0) without an image: not a copy.
    virtual QV::SmartPtr<SpriteExt> clone();

    // ---- Depth order
    // Moves the sprite among the game layer's children after its world floor changed by delta:
    // before the first live sibling whose world floor is not below its own, searched from the
    // next sibling (delta > 0) or the first child (delta < 0), else last. Only under the current
    // level's game layer, for delta ≠ 0, and never an obsolete sprite. A sibling that is not a
    // SpriteExt counts as world floor 0.
    void updateDepthOrder(float delta);
    // Moves child just before the first live sibling, from the first child on, whose world floor
    // is above child's, when child is a SpriteExt under the current level's game layer; so
    // among equal world floors a newly added sprite comes last.
    static void sortIntoGameLayer(QV::GameNode* child);
    // A node's world floor for the depth order: 0 for a node that is not a SpriteExt.
    static float worldFloorOf(const QV::GameNode* node);

    // The effect from a value (a resource name, or a table naming one or describing the node);
    // set-up hands it the whole description when its "effect" is not a string.
    void setEffect(const QV::LuaVar& value);

    // The end of set-up: the table's "valueAdders", "valueMultipliers" and
    // "timedValueMultipliers" become copies of their own, so that sprites made from one
    // description share none of them.
    void loadValueModifiers();

    // The Lua class "SpriteExt" (base "Sprite"), in SpriteExtLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Read and changed directly by the level, the layers and the object classes.
    QV::SmartPtr<SpriteExt> shadow;
    uint32_t overheadFlags = 0;  // 0x20: the overhead's y was set explicitly
    QV::utf8string shadowResource;
    float shadowFloorOffset = 0.0f;
    QV::SmartPtr<QV::ParticleEffect> effect;  // also a child of the sprite
    float worldX = 0.0f;                      // position in the parent's space
    float worldY = 0.0f;
    float yLift = 0.0f;  // drawn that much above worldY
    float floor = 0.0f;  // height above the ground
    bool fixedFloor = false;
    QV::Point_t<float> floaterPosition;
    QV::SmartPtr<SpriteExt> overhead;
    boost::shared_ptr<QV::ModifierFrame> overheadAnimation;
    QV::WeakPtr<QV::GameNode> overheadParent;  // none: the level's interface layer holds it
    QV::Point_t<float> overheadPosition;
    float overheadFloor = 0.0f;
    int32_t overheadFrameTime = 0;
    float isInsidePriority = 0.0f;
    bool luaIsInsideProbe = true;
    bool allowAutoHorizontalFlip = false;
    bool shadowVisible = true;
    bool retainFrame = false;
    int32_t visibilityMode = 0;
    QV::QVVector<AppearancePart> appearance;
    QV::utf8string defaultSection;
    QV::utf8string animationFull;
    QV::QVVector<CompositionCacheEntry> compositionCache;
    Animation currentRecord{QV::utf8string(), 0, -1, Animation::kStay, false};
    int32_t frameElapsed = 0;  // ms
    Animation defaultRecord{QV::utf8string(), 0, 100, Animation::kStay, false};
    QV::Point_t<float> hintArrowPosition;
    QV::Point_t<float> hintDialogPosition;
    int32_t cycleHold = 0;  // ms
    QV::utf8string loopingSample;
    QV::utf8string introductionTextId;
    QV::QVVector<boost::shared_ptr<QV::Image>> imageLayers;
    std::unordered_map<QV::utf8string, TimedModifier> timedMultipliers;
    std::unordered_map<QV::utf8string, TimedModifier> timedAdders;
};
