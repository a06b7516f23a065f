#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/input/InputListener.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/Sprite.h"

class Area;
class Event;
class Grid;
class KavPlayer;
class LevelLayer;
class Object;
class SpriteExt;
class TaskSystem;
class TriggerSystem;
class View;

namespace QV {
class KeyboardMessageData;
class LuaObject;
class LuaState;
class LuaVar;
class Modifier;
class ModifierBlink;
class ModifierGroup;
class MouseMessageData;
}  // namespace QV

// The running level: one sprite per loaded level, made by the game scene from the Lua table
// "levelDesc" after Level::loadScript ran the level script. It owns its layers (the game layer
// holds the level's sprites and objects in depth order), its task system, event and grid; it
// counts its time, pause and story depths and score; it builds its content from description
// tables (grid, view, event, trigger system, bars, areas, objects with their variants) and
// applies the bought shop upgrades to tuning tables; it hands the pointer's moves, presses and
// clicks to the running tasks, the event, the level script and the objects' controllers, in that
// order; it chooses the level music, indexes the resource names of every section and evaluates
// tuning values. Registered as "Level" (base "Sprite"). Owned through its reference count: by its
// parent and by the current-level slot while it runs. Main thread only.
class Level : public QV::Sprite, public QV::iInputListener {
public:
    static constexpr const char* kClassName = "Level";

    // Becomes the current level (ending the one that ran) and the Lua global "level", indexes
    // the resource names the resource manager knows now, and puts its animation root into the
    // current scene's, when there is one.
    Level();
    ~Level() override;

    // ---- The current level
    // The running level, or null.
    static Level* getCurrent() { return currentSlot().get(); }
    // Ends the running level: onUnload, its animation root removed, marked obsolete, no longer
    // current. Nothing without one.
    static void unloadCurrent();
    // unloadCurrent when `level` is the current level; otherwise nothing.
    static void releaseCurrent(Level* level);
    // The running level's task system, grid or hero; null without a running level. Borrowed.
    static TaskSystem* taskSystemOfCurrent();
    static Grid* gridOfCurrent();
    static Object* heroOfCurrent();
    // The group under which effects, tweens and floaters run so that they pause with the level:
    // the running level's animation root (whatever the name), else a new group of that name in
    // the current scene's animation root (empty without a current scene).
    static boost::shared_ptr<QV::ModifierGroup> animationRoot(const QV::utf8string& name);

    // Runs a level script: the level globals cleared, the remembered scripts run again, the
    // script, a new empty "animationsList", then its "_animations.lua" companion (in
    // "/animations/" in place of "/levels/") when a mounted archive has it, whose
    // "animationsDesc" values are appended to the list; "levelDesc"."levelFileName" becomes the
    // script's file name without folders and extension. False (logged) when "levelDesc" is then
    // no table. The path comes from data: one that is absolute, has a ".." segment or a
    // backslash, or that no mounted archive or folder holds is refused (logged): the globals are
    // cleared, so no earlier level's description is made again, and nothing runs.
    static bool loadScript(const QV::utf8string& path);
    // Why a file path that comes from data may not be opened (empty, a NUL byte, a backslash, an
    // absolute or drive form, a ".." segment, or no mounted archive or folder holds it), or null
    // when it may: data names only files of the data packages.
    static const char* dataPathRefusal(const QV::utf8string& path);
    // The path's file name without folders and extension.
    static QV::utf8string fileStem(const QV::utf8string& path);
    // The profile store's current profile when it is a KavPlayer, else null. Borrowed.
    static KavPlayer* currentProfile();
    // The current level's game layer (whose children are kept in depth order), or null without
    // a current level or before its layers exist. Borrowed.
    static QV::GameNode* currentGameLayer();

    // ---- GameNode
    // Level::update; not ticked at all while paused (the node is suspended).
    void tick(int32_t elapsedMs) override { update(elapsedMs); }
    bool isInputListener() const override { return true; }

    // ---- LuaObject: init.
    void setup(const QV::LuaVar& desc) override;

    // ---- iInputListener. The mouse handlers take nothing while the game layer is missing or
    // hidden; positions are in the level's space.
    // Enter and Space during a story: a click where no object is. Never taken.
    bool onKeyDown(const QV::KeyboardMessageData& message) override;
    // The object under the pointer, the level script's "onMouseMoved"(x, y), then the event's
    // answer.
    bool onMouseMove(const QV::MouseMessageData& message) override;
    // The event's "onMouseDown"(x, y), else the level script's "onMouseDown"(object), else the
    // pressed object's controller.
    bool onLeftDown(const QV::MouseMessageData& message) override;
    // processClick.
    bool onLeftUp(const QV::MouseMessageData& message) override;
    // The object under the pointer is looked at again. Never taken.
    bool onRightDown(const QV::MouseMessageData& message) override;

    // ---- Level, in the order derived levels override them
    // Advances the task system and the blink; then, while needsToAddLevelTime, the elapsed time
    // (with timerActive and a current profile) and the event.
    virtual void update(int32_t dt);
    // Called by unloadCurrent before the level is made obsolete.
    virtual void onUnload() {}
    // The areas are forgotten (and taken out of any layer that held them).
    virtual void removeAreas();
    // createArea for the value of every pair of the table, in table order.
    virtual void createAreas(const QV::LuaVar& areas);
    // A node made from the description joins the areas when it is an Area. No layer holds it.
    virtual void createArea(const QV::LuaVar& description);
    // Every layer made obsolete and released; no layer roles.
    virtual void removeLayers();
    // removeLayers, then (for a count of at least 1) count layers from createLayer, layer i with
    // tag i appended as the level's child, so later layers draw over earlier ones. Roles are the
    // caller's to give.
    virtual void createLayers(int32_t count);
    // A new layer, set up from an empty description.
    virtual QV::SmartPtr<LevelLayer> createLayer(int32_t index);
    // The nine layer roles; each replaces the role's layer (null for none). The grid layer's
    // setter then attaches the grid, the system layer's the trigger system.
    virtual void setGameLayer(LevelLayer* layer);
    virtual void setGridLayer(LevelLayer* layer);
    virtual void setGuiLayer(LevelLayer* layer);
    virtual void setShopLayer(LevelLayer* layer);
    virtual void setGuiMenuLayer(LevelLayer* layer);
    virtual void setSystemLayer(LevelLayer* layer);
    virtual void setBalloonLayer(LevelLayer* layer);
    virtual void setTopLayer(LevelLayer* layer);
    virtual void setFadeLayer(LevelLayer* layer);
    // The grid made obsolete and released.
    virtual void removeGrid();
    // removeGrid; a node made from the description becomes the grid when it is a Grid, knows
    // this level, and is attached to the grid layer. The grid, or null.
    virtual Grid* createGrid(const QV::LuaVar& description);
    // A new view of this level replaces the view.
    virtual View* createView();
    // The level's shared highlight blink (alpha 0.0 to 0.7, 300 ms each way, for ever), in no
    // animation tree: the level's update advances it. An earlier one is cancelled.
    virtual boost::shared_ptr<QV::ModifierBlink> createBlink();
    // A new task system, also the Lua global "taskSystem".
    virtual TaskSystem* createTaskSystem();
    virtual Object* getHero() const;
    // A shared object made from the description becomes the event when it is an Event (else
    // none); the Lua global "event" follows; with `initialize` the event initialises.
    virtual void createEvent(const QV::LuaVar& description, bool initialize);
    // A node made from the description replaces the trigger system when it is a TriggerSystem
    // (else there is none): it gets this level, loads its triggers and is attached to the system
    // layer. The system, or null.
    virtual TriggerSystem* createTriggerSystem(const QV::LuaVar& description);
    // The shop bar made obsolete; a node made from the description becomes the shop bar, is
    // appended to the shop layer and hears the current scene's name as a command, every node
    // of it.
    virtual void createShopBar(const QV::LuaVar& description);
    // Both bars made obsolete; each made from its description (kept when it is a sprite; the
    // second one with tag 1) is appended to the interface layer and hears the current scene's
    // name as a command, every node of it.
    virtual void createGuiBars(const QV::LuaVar& first, const QV::LuaVar& second);
    // add for the value of every pair of the table, in table order.
    virtual void addObjects(const QV::LuaVar& descriptions);
    // A level sprite from a description (Lua "add"): with a string "name", the best of the
    // variants in its "objects" (shown by shouldShowVariant; chosen by the player's upgrade
    // record of their "upgradeGroup", see the source), named after the description; else, or when
    // no variant made one, the description's own "class". A chosen variant whose "createItem" is
    // false makes nothing. An Object goes through addObject, another sprite to the game layer;
    // then the level script's "onObjectCreated"(level, sprite, variant or description). The
    // sprite, or null (nothing made, or no game layer to keep it).
    virtual SpriteExt* add(const QV::LuaVar& description);
    // Appends the sprite to the game layer, where it takes its place in depth order, and lets it
    // place what hangs on it. Nothing without a game layer. Returns the sprite.
    virtual SpriteExt* addToGameLayer(SpriteExt* sprite);
    // Not in story mode.
    virtual bool isPlaying() const { return storyDepth < 1; }
    virtual bool needsToAddLevelTime() const { return isPlaying(); }
    // The hero (none for null), also the Lua global "hero"; its Lua "walkSpeed" becomes the
    // tuning value "heroWalkSpeed" (default 0).
    virtual void setHero(Object* object);
    // While the level node is not suspended.
    virtual bool acceptsMouseOver() const { return !isSuspended(); }
    // The release of the left button: offered to the running tasks, then the event's
    // "onClick"(object), the level script's "onClick"(object) and the pressed object's
    // controller, then the level script's and the controller's "onMouseUp", then the event's
    // "onMouseUp"(x, y). Whether anyone took it.
    virtual bool processClick(const QV::MouseMessageData& message);
    // Walking tasks report the pixels they covered; the shop shift keeps them in the profile.
    virtual void addWalkedDistance(float /*pixels*/) {}
    virtual bool allowsIdleAnimations() const { return true; }
    // Story depth + 1 (both flags are for derived levels), then the object under the pointer is
    // looked at again; endStory - 1, not below 0.
    virtual void startStory(bool animated, bool showBars);
    virtual void endStory(bool animated);
    virtual bool onMessageClick(const QV::utf8string& /*a*/, const QV::utf8string& /*b*/, Object* /*object*/) {
        return false;
    }
    // The task system skips its skippable scripted animations; the analytics event "SkipStory".
    virtual void skipStory();
    virtual float storyFadeValue() const { return 1.0f; }
    virtual float overheadAlpha() const { return storyFadeValue(); }
    virtual bool inStoryMode() const { return storyDepth > 0; }
    virtual QV::utf8string getAnimationSound(const QV::utf8string& /*name*/) const { return {}; }
    virtual int32_t getHoldCycleDuration(const QV::utf8string& /*name*/) const { return 0; }
    virtual bool shouldPlayInStoryMode(const QV::utf8string& /*name*/) const { return true; }
    // calcDifficultyValue truncated toward zero; calcValue with the default 0.
    virtual int32_t calcValueI(const QV::utf8string& name, int32_t defaultValue, const QV::LuaObject* object) const;
    virtual int32_t calcValue(const QV::utf8string& name, const QV::LuaObject* object) const;
    virtual bool canPlayMusic() const { return true; }
    // The built-in answers of the level script's handlers: not taken.
    virtual bool onMouseDown(Object* /*object*/) { return false; }
    virtual bool onMouseUp(Object* /*object*/) { return false; }
    virtual bool onClick(Object* /*object*/) { return false; }
    // "nextLevel" and "finalAnimEnd" go to the current scene as commands with this level as the
    // sender; false for every name.
    virtual bool handleTrigger(const QV::utf8string& name, const QV::LuaVar& value);
    // The object under (x, y): the first one a running task names, else the clickable object
    // picked from the game layer; none while mouse-over is not accepted.
    virtual void updateMouseOver(float x, float y);
    virtual void attachGrid();
    virtual void attachTriggerSystem();
    // A voice line by sound name; the shop shift plays it.
    virtual void playVoice(const QV::utf8string& /*name*/) {}

    // ---- Set-up from the description (setup): the profile's level file name as a show-object
    // keyword, the sprite's keys, "isGamePlayLevel", "timerActive", "quickFade" (booleans),
    // "music", "musicMood" (strings), the handlers "onMouseDown", "onMouseUp", "onClick" and
    // "handleTrigger" given as functions or as code text, "layoutId", and the global "hints".
    // Code text runs as Lua: only descriptions from the data packages come here.
    void init(const QV::LuaVar& desc);

    // ---- Content
    // The object's Lua "onCreate"(object), addToGameLayer, then its "onLink"(object).
    void addObject(Object* object);
    // Whether a variant shows: its "defaultShow" (shown unless it is false), inverted by the
    // first of its "showExceptions" (in table order, as text) that is one of the show-object
    // keywords.
    bool shouldShowVariant(const QV::LuaVar& variant) const;
    // For each upgrade description of "shopDesc"[the profile's room], in table order, whose
    // group's selected upgrade has a state of 2 or more: its "valueMultipliers" multiplied, then
    // its "valueAdders" added into the tuning tables of their targets ("hero", "self": the
    // sprites of the upgrade's group, another name through the level script's "resolveSprite")
    // or of the level. Nothing without a profile or an entry for the room.
    void applyShopUpgrades();
    // Announces an unlocked item (see the source): a badge with the text of textId ("%s" becomes
    // number with digit grouping) over a fairy-dust burst at position, for "unlockAnimationDuration"
    // ms (default 1550), built under group (the level's animation root when null). Returns the
    // delay of "unlockAnimationDelay" ms (default 1150) added to group, after which the next one
    // may start; for an empty textId or one without text, nothing is shown and group is returned.
    boost::shared_ptr<QV::Modifier> unlockAnimation(const QV::Point_t<float>& position, const QV::utf8string& textId,
                                                    int32_t number, boost::shared_ptr<QV::Modifier> group);

    // ---- Layers
    const QV::QVVector<QV::SmartPtr<LevelLayer>>& getLayers() const { return layers; }
    LevelLayer* getGameLayer() const { return gameLayer.get(); }

    // ---- Input
    // The clickable SpriteExt under (x, y) in the game layer: of those hit (visible, not
    // obsolete, alpha above 0) the one with the highest hit priority, the later one on a tie.
    Object* pickObject(float x, float y);
    // Moves the pointer's highlight through the objects' controllers; nothing when the object is
    // the current one or shares its controller.
    void setMouseOverObject(Object* object);
    Object* getMouseOverObject() const { return mouseOverObject.get(); }
    Object* getPressedObject() const { return pressedObject.get(); }
    Object* getSelectedObject() const { return selectedObject.get(); }
    void setSelectedObject(Object* object);
    // A sprite's hit priority: its "isInsidePriority", plus 100 below 2500 square units.
    static float hitPriority(const SpriteExt& sprite);

    // ---- Score: both scores stay inside [minScore, maxScore] while clampScore is set.
    // count times: score + 1 and a pending change of 1.
    void addScoreUnits(int32_t count);
    // displayScore + amount; the first pending change equal to amount is dropped.
    void applyScoreChange(int32_t amount);
    const QV::QVVector<int32_t>& getPendingScoreChanges() const { return pendingScoreChanges; }

    // ---- Pause: the node is suspended, the named loops and the animation root paused while
    // the count is above 0. incPaused always pauses; decPaused is not clamped at 0.
    void incPaused();
    void decPaused();
    bool isPaused() const { return isSuspended(); }
    int32_t getPauseCount() const { return pauseCount; }

    // ---- Tuning values
    // The named value: its base (the object's "values"[name], else its own field read raw, else
    // the level's "values"[name], else defaultValue), times the factors of the object's
    // "valueMultipliers", "timedValueMultipliers", "upgradeMultipliers" and the level's
    // "valueMultipliers", "upgradeMultipliers", plus the addends of the object's "valueAdders",
    // "timedValueAdders", "upgradeAdders" and the level's "valueAdders", "upgradeAdders". Every
    // entry found (neither nil nor false) goes through the level script's
    // "getDifficultyValue"(level, entry); a result that is no number counts 0. In 32-bit float.
    // object: the asking sprite's scriptable part, or null.
    float calcDifficultyValue(const QV::utf8string& name, float defaultValue, const QV::LuaObject* object) const;
    // levelDuration = calcValueI("closeDelay", 0) plus, with a trigger system, its last trigger's
    // fire time (-1 without triggers); at least 1.
    void resetLevelDuration();
    // Whether the resource index lists name in the section (exact bytes); the index is what the
    // resource manager knew when the level was made. An empty section finds nothing.
    bool hasResource(const QV::utf8string& name, const QV::utf8string& section);
    // The whole name of the resource whose name is text + "=..." (the last one indexed), or
    // empty.
    QV::utf8string resolveResourceAlias(const QV::utf8string& text) const;

    // ---- Music
    // Starts chooseMusic() from section "music" when music or mood changed since the last start,
    // with the fades of the globals "musicFadeOut_", "musicFadeIn_" and "musicFadeDelay_" +
    // "quick" or "slow".
    void playMusic();
    // The first of these that section "music" has, with M the music, D the mood and R the current
    // profile's room (parts with an empty mood or room left out): MUSIC_M_D_R, MUSIC_M_D,
    // EVENT_D, MUSIC_D, MUSIC_M_R, MUSIC_M. Empty when none is there.
    QV::utf8string chooseMusic();

    // ---- Name searches in the game layer (null without a game layer or a match)
    // The first node of that name, when it is a SpriteExt.
    SpriteExt* getSpriteExt(const QV::utf8string& name) const;
    // The first node of that name whatever its class (what Lua "getSpriteExt" answers).
    QV::GameNode* findNamed(const QV::utf8string& name) const;
    Object* getObject(const QV::utf8string& name) const;
    // The object itself when it is an Object, else null.
    static QV::SmartPtr<Object> objectCast(QV::BaseObject* object);
    // Depth first below root, each node before its descendants and those before its later
    // siblings, obsolete nodes skipped with their subtrees: the first node of that name (byte
    // for byte) that is a T. A named node of another class does not end the search.
    template <typename T = QV::GameNode>
    static T* findChildOfType(const QV::GameNode* root, const QV::utf8string& name, bool recursive);
    // Empties out, then appends every SpriteExt of the game layer (of its whole subtree when
    // recursive) whose Lua "upgradeGroup" is the string name, in search order; their number.
    int32_t collectUpgradeGroup(const QV::utf8string& name, QV::QVVector<QV::GameNode*>& out, bool recursive) const;
    // Appends every Object of the game layer's subtree, in search order, obsolete ones skipped.
    void collectObjects(QV::QVVector<Object*>& out) const;

    const boost::shared_ptr<QV::ModifierGroup>& getAnimationRoot() const { return levelAnimationRoot; }
    const boost::shared_ptr<Event>& getEvent() const { return event; }
    TaskSystem* getTaskSystem() const { return taskSystem.get(); }
    Grid* getGrid() const { return grid.get(); }
    TriggerSystem* getTriggerSystem() const { return triggerSystem.get(); }
    View* getView() const { return view.get(); }
    const boost::shared_ptr<QV::ModifierBlink>& getBlink() const { return blink; }

    // The Lua class "Level" (base "Sprite"), in LevelLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Fields in their order; read and changed directly by the game scene, the shift and tests.
    bool allowSkipButton = true;

private:
    boost::shared_ptr<QV::ModifierGroup> levelAnimationRoot;  // every effect of the level runs below it

public:
    QV::QVVector<QV::SmartPtr<LevelLayer>> layers;  // layer i is the level's i-th layer child, tag i
    QV::QVVector<QV::SmartPtr<Area>> areas;         // in creation order
    boost::shared_ptr<QV::ModifierBlink> blink;
    boost::shared_ptr<Event> event;
    QV::SmartPtr<TriggerSystem> triggerSystem;
    QV::SmartPtr<TaskSystem> taskSystem;
    QV::SmartPtr<QV::GameNode> shopBar;
    QV::SmartPtr<QV::Sprite> firstGuiBar;
    QV::SmartPtr<QV::Sprite> secondGuiBar;
    QV::SmartPtr<Grid> grid;
    QV::SmartPtr<View> view;
    QV::Rectangle_t<float> bounds;
    int32_t score = 0;
    int32_t displayScore = 0;
    QV::QVVector<int32_t> pendingScoreChanges;
    int32_t minScore = 0;
    int32_t maxScore = 2147483647;
    bool clampScore = true;
    QV::utf8string layoutId;
    QV::SmartPtr<Object> hero;
    QV::SmartPtr<LevelLayer> gameLayer;
    QV::SmartPtr<LevelLayer> gridLayer;
    QV::SmartPtr<LevelLayer> guiLayer;
    QV::SmartPtr<LevelLayer> shopLayer;
    QV::SmartPtr<LevelLayer> guiMenuLayer;
    QV::SmartPtr<LevelLayer> systemLayer;
    QV::SmartPtr<LevelLayer> balloonLayer;
    QV::SmartPtr<LevelLayer> topLayer;
    QV::SmartPtr<LevelLayer> fadeLayer;
    QV::SmartPtr<Object> mouseOverObject;
    QV::SmartPtr<Object> pressedObject;
    QV::SmartPtr<Object> selectedObject;
    QV::QVVector<QV::utf8string> showObjectKeywords;
    float elapsedTime = 0.0f;   // ms
    int32_t levelDuration = 0;  // ms
    bool timerActive = true;
    int32_t storyDepth = 0;
    bool isGamePlayLevel = true;

private:
    int32_t pauseCount = 0;

public:
    int32_t gridPathTuringPenalty = 10;

private:
    // Section name to the names already found there, and to every name the resource manager
    // knew in it when the level was made; the text before "=" to the whole name of such a
    // resource.
    std::unordered_map<QV::utf8string, std::unordered_set<QV::utf8string>> usedResources;
    std::unordered_map<QV::utf8string, std::unordered_set<QV::utf8string>> resourceIndex;
    std::unordered_map<QV::utf8string, QV::utf8string> resourceAliases;

public:
    QV::utf8string music = "menu";
    QV::utf8string musicMood;
    bool quickFade = false;
    QV::utf8string playingMusic;  // what playMusic last started
    QV::utf8string playingMood;

protected:
    // Suspends or resumes the node, the named loops and the animation root.
    void applyPause(bool paused);

private:
    // The current-level reference. Never destroyed: a level still current when the program ends
    // must not be released after the Lua state and the scene graph are gone.
    static QV::SmartPtr<Level>& currentSlot();
    void buildResourceIndex();
    // Both scores' limits.
    int32_t clampToLimits(int64_t value) const;
    // Whether the game layer exists and is visible: the mouse handlers' condition.
    bool gameLayerVisible() const;
    // The level script's handler of that name (a script's own function, else the class's)
    // called as a method with the object (nil for null); whether it answered true.
    bool callLevelHandler(const char* name, Object* object);
    // The event's hook of that name called as a method with (x, y) or with the object.
    bool callEventHook(const char* name, float x, float y);
    bool callEventHook(const char* name, Object* object);
    // The first member of the object's controller (the object itself when it has none).
    static Object* firstOfController(Object* object);
    // Every node of the game layer's subtree (obsolete ones skipped with their subtrees) that
    // visit is given, in search order.
    template <typename Visit>
    void forEachInGameLayer(Visit visit) const;
};

template <typename T>
T* Level::findChildOfType(const QV::GameNode* root, const QV::utf8string& name, bool recursive) {
    if (!root) return nullptr;
    for (QV::GameNode::SiblingIterator it(root); *it; it.next()) {
        QV::GameNode* child = *it;
        if (child->isObsolete()) continue;
        if (child->getName() == name) {
            if constexpr (std::is_same_v<T, QV::GameNode>) {
                return child;
            } else {
                if (T* found = dynamic_cast<T*>(child)) return found;
            }
        }
        if (recursive) {
            if (T* found = findChildOfType<T>(child, name, true)) return found;
        }
    }
    return nullptr;
}
