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
#include "game/level/AnimationPartList.h"
#include "game/level/TimedModifier.h"

namespace QV {
class Graphics;
class Image;
class LuaState;
class LuaVar;
class GameNode;
class ModifierBlink;
class ModifierFrame;
class ParticleEffect;
struct FractionFunctionPair;
}  // namespace QV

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
    // Marks the shadow, the effect and the overhead obsolete and stops the looping sound.
    ~SpriteExt() override;

    // Overhead pop modes: how a new overhead appears and the one it replaces goes.
    static constexpr int32_t kPopNever = 0;   // at once, no animation
    static constexpr int32_t kPopAlways = 1;  // pops in; the replaced one pops out
    static constexpr int32_t kPopIfNew = 2;   // pops in; the replaced one vanishes at once
    // The render-state flag an overhead clears while it pops and sets again afterwards.
    static constexpr uint32_t kOverheadSettledFlag = 0x8000u;
    // overheadFlags: the overhead's y was set explicitly and no longer follows the anchor.
    static constexpr uint32_t kOverheadYFixed = 0x20u;

    // ---- GameNode
    // worldX, then the node's position follows.
    void setX(float value) override;
    // worldY, the depth order for the change of y, the node's position; with fixedFloor the
    // floor takes the change back, so the world floor stays.
    void setY(float value) override;
    // The engine's add; under the current level's game layer a sprite child then goes after
    // every sibling whose world floor is not above its own.
    QV::GameNode* addChild(QV::GameNode* child) override;
    // The shadow's visibility follows.
    void setVisible(bool value) override;
    // The expiry of timed modifiers, the animation, then the overhead's story alpha.
    void tick(int32_t elapsedMs) override;
    // The scripted hit test: the table's own "isInside"(self, x, y) while it has a callable one
    // (once it has none, never looked for again), else def_isInside.
    bool isInside(float x, float y) const override;
    // The render state, drawImage, then each image layer centred on the frame and standing on
    // its bottom edge.
    void draw(QV::Graphics& graphics) override;

    // ---- GraphicsSettings: the shadow takes the same alpha.
    void setAlpha(float alpha) override;
    // The anchor and pivot setters: a change of world floor re-sorts, the shadow takes the same
    // change, then the overhead is placed again.
    void setAnchorKind(int32_t kind) override;
    void setAnchor(const QV::AnchorValue& value) override;
    void setAnchorPoint(float x, float y) override;
    void setPivotKind(int32_t kind) override;
    void setPivot(const QV::AnchorValue& value) override;
    void setPivotPoint(float x, float y) override;

    // ---- Sprite
    // A new image of another size (or one of them missing) re-sorts by the change of world
    // floor.
    void setImage(const boost::shared_ptr<QV::Image>& value) override;
    // Nothing for the frame shown, a negative index or (with an image) one past its frames;
    // otherwise the frame, and the shadow's frame at the same index modulo its frame count.
    void setFrame(int32_t index) override;

    // ---- LuaObject: the sprite's keys, then "baseAnimation", "defaultSection",
    // "defaultAnimation", "defaultFrameTime", "defaultCycles", "hintDialogPosition",
    // "overheadPosition", "floaterPosition", "overheadFrameTime", "overheadId", the default
    // animation when there is a base, "initialVisible", "effect", the table's own
    // "isFixedFloor", and last the value modifiers. A key of another type keeps its default.
    void setup(const QV::LuaVar& desc) override;

    // ---- SpriteExt, in the order derived classes override them.
    virtual void setBaseAnimation(const QV::utf8string& value);
    virtual QV::utf8string getBaseAnimation();
    // The part's value; a missing part is appended first (empty, flags 0).
    virtual QV::utf8string getAppearance(const QV::utf8string& part);
    // Sets the part's value (and its flags when flags is not 0), appending a missing part. A
    // change plays the current animation again when it can be played, else the default one;
    // with an empty base it plays the current one, which shows nothing.
    virtual void setAppearance(const QV::utf8string& part, const QV::utf8string& value, uint32_t flags);
    // Removes the part and replays as setAppearance does; a missing part changes nothing.
    virtual void removeAppearance(const QV::utf8string& part);
    virtual bool isClickable() const { return false; }
    virtual bool isInputActive() const { return true; }
    // 1: alpha 1; 2: alpha 0; anything else: every child released and alpha 1.
    virtual void setVisibilityMode(int32_t mode);
    virtual void playAnimation(const QV::utf8string& name, int32_t cycles, int32_t whenFinished, int32_t frameTime,
                               bool reversed);
    // Drops the image layers, collects the parts for the record's name (empty ones left out) and
    // starts it with resolveAnimationImages.
    virtual void playAnimationRecord(const Animation& record);
    virtual void replayCurrentAnimation();
    // Starts the record on the composed name: its image layers, image, first frame, the depth
    // order, shadow and overhead, and the level's story setting and hold. With an empty base the
    // sprite shows nothing; a name that does not resolve still becomes the current record but
    // changes nothing else; a frame time below 1 with no default to fall back on drops a record
    // that has cycles.
    virtual void resolveAnimationImages(const Animation& record, AnimationPartList& parts);
    // A blink of the sprite's alpha under the level's animation root (makeBlinkModifier): t1..t4
    // in its order, count blinks (-1 endless), ending on alphaA, both fades eased quadratically.
    virtual void blink(float alphaA, float alphaB, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t count);
    // t1..t4 = 100, 50, 0, 100.
    virtual void blink(float alphaA, float alphaB, int32_t count);
    // Alphas 1 and 0.
    virtual void blink(int32_t count);
    // Three blinks.
    virtual void blink();
    virtual void setOverheadPositionX(float x);
    // Also fixes the overhead's y: it no longer follows the anchor.
    virtual void setOverheadPositionY(float y);
    // Holds the overhead when setOverhead names no parent (null: the level's interface layer).
    virtual void setOverheadParent(QV::GameNode* node);
    // With an overhead, ends its frame animation and runs a new endless one at this frame time
    // under the level's animation root.
    virtual void setOverheadFrameTime(int32_t ms);
    // An overhead showing the image "name:section", or "id" in section "gamescene", anchored at
    // its bottom centre. Nothing for an empty id.
    virtual void createOverhead(const QV::utf8string& id, QV::GameNode* parent, const QV::utf8string& soundId,
                                int32_t popMode);
    // The same with a sprite on the image itself.
    virtual void createOverheadSprite(const boost::shared_ptr<QV::Image>& image, QV::GameNode* parent,
                                      const QV::utf8string& soundId, int32_t popMode);
    // Makes node the overhead (kPop*): a node showing the current overhead's image keeps the
    // current one; a replaced overhead goes (popping out with kPopAlways) and the new one pops
    // in 280 ms later. soundId plays at the sprite's pan outside stories. Then, in every case,
    // the frame animation restarts (overheadFrameTime > 0), the overhead is (re)attached to
    // parent, else overheadParent, else the level's interface layer, and placed.
    virtual void setOverhead(SpriteExt* node, QV::GameNode* parent, const QV::utf8string& soundId, int32_t popMode);
    // The overhead goes (removeNode) and is forgotten.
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
    // Where score floaters start: in the level's coordinates (unscaled) with a level, else on
    // the screen; floaterPosition from the sprite's origin.
    virtual QV::Point_t<float> getFloaterScreenPosition();
    // The shadow moves to the sprite's world position, then the overhead is placed.
    virtual void updateWorldPosition();
    // The current frame through the draw context's state.
    virtual void drawImage(QV::Graphics& graphics);
    // The level's tuning value for this sprite (its multipliers and adders applied); the
    // default without a level.
    virtual float calcValue(const QV::utf8string& name, float defaultValue);
    virtual QV::utf8string getShadowResource() const { return shadowResource; }
    virtual void setShadowResource(const QV::utf8string& name);
    // The built-in hit test (Lua "def_isInside"): the overhead's own test first, then the current
    // frame's drawn rectangle (transparent pixels inside it count); a sized sprite without an
    // image frame (a click area) answers for its box.
    virtual bool def_isInside(float x, float y);
    // The appearance parts in order, then the requested name {name, mandatory, worth 512} unless
    // it is empty or the base itself.
    virtual void collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts);
    // The name the parts compose to in the section: the first part ("base") first, then the
    // subset and order of the other parts with the highest worth that exists (deeper first,
    // the first of equal score and depth kept); complete when it holds every mandatory part.
    // Remembered per list of part texts.
    virtual QV::utf8string composeAnimationName(AnimationPartList parts, const QV::utf8string& section,
                                                bool& complete);
    // The current record's frame time, whatever the name (below 1: the starting record falls
    // back on the default record's).
    virtual int32_t getAnimationFrameTime(const QV::utf8string& name);
    // Moves the node to (worldX, worldY − yLift) when it is elsewhere, then updateWorldPosition.
    virtual void syncSpritePosition();
    virtual void onFloorChanged(int32_t /*flag*/) {}
    // Finds the shadow image from shadowResource, the Lua "getShadowResource", or the shown
    // animation + "_shadow" cut back one part at a time, and keeps a shadow sprite in the game
    // layer in step with it; without a name found (or a level) the shadow goes.
    virtual void updateShadow();
    virtual bool isShadowVisible() const { return shadowVisible && isVisible(); }
    // y follows the anchor until setOverheadPositionY; 5 units above that in its holder, or
    // floor-sorted among the game layer's children when overheadFloor is not 0.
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

    // ---- Animations
    void playDefaultAnimation() { playAnimationRecord(defaultRecord); }
    // Whether the name resolves to a complete composition (or a single part) that exists; plays
    // nothing and leaves the mirroring alone.
    bool canPlayAnimation(const QV::utf8string& name);
    // Resolves the parts to the name of an existing image in name (true), else leaves it.
    // checkExists tests an incomplete composition too; applyFlip mirrors the sprite as the
    // parts say.
    bool resolveAnimationName(AnimationPartList& parts, QV::utf8string& name, bool checkExists, bool applyFlip);
    // With allowAutoHorizontalFlip, once per list: its first "left" becomes "right", mirrored.
    void applyAutoMirroring(AnimationPartList& parts) const;
    static void dropEmptyParts(AnimationPartList& parts);
    // One tick of the current animation: frames, cycles, the cycle sound and the hold.
    void advanceAnimation(int32_t dt);
    // Ends the current animation at once by its when-finished action; an endless animation of
    // several frames does not end this way.
    void finishCycleAnimation();
    // The frame time that makes the rest of the animation last duration ms.
    void matchFrameTimeTo(int32_t duration);
    QV::utf8string calcSection() const { return defaultSection; }
    // Every part but "mood", "gender", "special" and "base"; nothing is replayed.
    void removeAllAppearances();
    // Appends the named image (loaded on demand) to the image layers.
    void addImageLayer(const QV::utf8string& name);

    // ---- Overhead, positions, shadow, hit test
    // A node leaving the scene: its animations stopped, then, while it shows, marked obsolete
    // and hidden, or popped out and removed (animated); a node that does not show is only
    // marked obsolete.
    static void removeNode(QV::GameNode* node, bool animated);
    // The overhead's alpha: during a story the level's overhead alpha, or 1 when the overhead's
    // Lua "showDuringStory" is true; 1 otherwise.
    void updateOverheadAlpha();
    // The Lua "worldX"/"worldY": the own value plus the parents' up to the game layer.
    float getLevelWorldX() const;
    float getLevelWorldY() const;
    // The Lua "hintArrowPosition" and "hintDialogPos" points, from the sprite's top-left corner.
    QV::Point_t<float> getHintArrowPoint() const;
    QV::Point_t<float> getHintDialogPoint() const;
    void setShadowVisible(bool on);
    // A change sets the shadow's floor to the offset minus the shadow's height.
    void setShadowFloorOffset(float offset);
    // isInsidePriority, plus 100 for a sprite smaller than 2,500 square units.
    float getIsInsidePriority() const;

    // ---- Effect
    // The effect from a value (a resource name, or a table naming one or describing the node);
    // set-up hands it the whole description when its "effect" is not a string.
    void setEffect(const QV::LuaVar& value);
    // Enabling an effect that does not play starts it; an effect without a parent comes back as
    // a child. Nothing without an effect.
    void setEffectEnabled(bool on);
    void startEffect();
    void stopEffect();

    // ---- Sounds
    // Plays the sound resource once; nothing without the application's resources and sound, or
    // for a missing sound.
    static void playSample(const QV::utf8string& name, float volume, float pan, float pitch);
    // Stops the sprite's looping sound, then loops this one (when it exists) under its own name.
    void loopSample(const QV::utf8string& name, float volume, float pan, float pitch);
    void stopLoopSample();
    // The stereo pan of a sound at the node's screen x: -0.85 at the left edge of the game
    // window's logical width, +0.85 at its right; 0 without a node.
    static float panOf(const QV::GameNode* node);

    // ---- Timed values
    // change is {valueName = amount} (its first pair). A value without a combined entry starts
    // at amount; a new id multiplies (adds) into it; a running id only gets duration ms more.
    void addTimedMultiplier(const QV::utf8string& id, const QV::LuaVar& change, int32_t duration);
    void addTimedAdder(const QV::utf8string& id, const QV::LuaVar& change, int32_t duration);
    bool hasTimedMultiplier(const QV::utf8string& id) const { return timedMultipliers.count(id) != 0; }
    bool hasTimedAdder(const QV::utf8string& id) const { return timedAdders.count(id) != 0; }
    // The time left, 0 without the id.
    int32_t getTimedMultiplierDuration(const QV::utf8string& id) const;
    int32_t getTimedAdderDuration(const QV::utf8string& id) const;
    // Counts the timed modifiers down; at most one multiplier and one adder expire per call.
    void expireTimedModifiers(int32_t dt);

    // The end of set-up: the table's "valueAdders", "valueMultipliers" and
    // "timedValueMultipliers" become copies of their own, so that sprites made from one
    // description share none of them.
    void loadValueModifiers();

    // The Lua class "SpriteExt" (base "Sprite"), in SpriteExtLua.cpp. bindMembers stores the
    // class's getters, setters and methods into cls anew (each call replaces the entries).
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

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

private:
    // After a part changed: the current record when it can be played, else the default one;
    // with an empty base the current one, which shows nothing.
    void replayAfterAppearanceChange();
    // Applies change to this sprite's render state, then keeps depth order, shadow and overhead
    // in step.
    template <typename Change>
    void changeAnchorOrPivot(Change change);
    // The parents' part of the Lua world position (up to the game layer).
    QV::Point_t<float> parentWorldOffset() const;
    // One timed map's walk and the combined table it keeps.
    void addTimed(std::unordered_map<QV::utf8string, TimedModifier>& map, const char* tableName, bool multiply,
                  const QV::utf8string& id, const QV::LuaVar& change, int32_t duration);
    void expireTimed(std::unordered_map<QV::utf8string, TimedModifier>& map, const char* tableName, bool multiply,
                     int32_t dt);
};

// A blink of node's alpha from alphaA to alphaB and back: fadeToB, fadeToA, holdAtB and holdAtA
// ms (a negative one counts as 0), count blinks (below 1: endless), ending on alphaA or alphaB,
// the fades eased by ease. Its client is node; the caller adds it to a tree.
boost::shared_ptr<QV::ModifierBlink> makeBlinkModifier(const QV::SmartPtr<QV::GameNode>& node, float alphaA,
                                                       float alphaB, int32_t fadeToB, int32_t fadeToA,
                                                       int32_t holdAtB, int32_t holdAtA, int32_t count, bool endAtA,
                                                       const QV::FractionFunctionPair& ease);
