#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/window/Cursors.h"
#include "game/level/Actor.h"
#include "game/level/Grid.h"
#include "game/level/SpriteExt.h"
#include "game/level/Timer.h"

namespace QV {
class Graphics;
class LuaState;
class LuaVar;
}  // namespace QV

class ObjectController;
class WorkTask;
class iOrder;

// The clickable, workable thing of a level: stations, dispensers, trays, characters and scenery
// that the player can point at or a character works at. A level sprite with a task-owning part
// (Actor), a mouse state with an additive highlight, a hand cursor and a hover sound, a
// selection flag, the grid cells it obstructs, an order with its balloon, a stock shown by an
// optional indicator with count sounds, and a product choice from the level's tables. The level
// drives its mouse state only through its controller (ObjectController), whose first member's
// Lua callbacks answer presses and clicks. Registered as "Object" (base "SpriteExt"). Owned
// through its reference count; owns its cell locks, position lock, order, stock indicator (a
// child node) and a share of its controller. Main thread only.
class Object : public SpriteExt, public Actor {
public:
    static constexpr const char* kClassName = "Object";

    // Mouse states.
    static constexpr int32_t kMouseNone = 0;
    static constexpr int32_t kMouseOver = 1;
    static constexpr int32_t kMousePressed = 2;
    // The cursor while the pointer is over a clickable object: the hand.
    static constexpr int32_t kDefaultCursor = 1;

    Object();
    // The work position, the offsets, the stock and its limits, the flags, the mouse and
    // highlight state, the hover sound and the product fields; no cell locks, controller,
    // position lock, pending stock changes, indicator or order, and a fresh cursor and timer.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    // Leaves its controller first, then lets go of its balloons and indicator; every lock it
    // holds is given back.
    ~Object() override;

    // ---- GameNode
    // The flag, the shadow's visibility, then the obstructed cells again.
    void setVisible(bool value) override;
    // The cursor request goes.
    void cancelInteraction() override;
    // SpriteExt's step, the actor's tasks (unless locked), then the highlight.
    void tick(int32_t elapsedMs) override;

    // ---- SpriteExt
    // clickable and inputActive.
    bool isClickable() const override { return clickable && inputActive; }
    bool isInputActive() const override { return inputActive; }
    // SpriteExt's, then the message balloons follow.
    void updateWorldPosition() override;
    // The image, then, while the pass is on (the object's or its owning object's doHighlight),
    // the image again added at the context's alpha times the highlight alpha (the owner's when
    // the parent is an object). Nothing while invisible.
    void drawImage(QV::Graphics& graphics) override;
    // Gives back every cell lock, then (with a current level's grid, while visible with alpha
    // above 0 or with alwaysLockObstructPoints) locks the cells at the offsets from the
    // object's own cell that lie inside the grid.
    void calcSpriteObstructs() override;

    // ---- Actor
    const QV::LuaVar& getLuaTable() const override { return QV::LuaObject::getLuaTable(); }
    // A point target at workPos.
    Target getTarget() const override;
    // The own world x and y (relative to a parent sprite, not summed).
    QV::Point_t<float> getActorPosition() const override { return {worldX, worldY}; }

    // ---- LuaObject: SpriteExt's set-up, then the callbacks given as functions or code text,
    // "workPos" (else the world position while workPos is (0, 0)), "clickable" for the whole
    // controller, "obstructs" appended, and the product choice.
    void setup(const QV::LuaVar& desc) override;

    // ---- Object, in the order derived classes override them
    virtual void onLevelInitialized() {}
    // Applies choice (from 1) of the product group: the image at productPart shown with the
    // level's default effects and the choice's own, or the object hidden and "dontUseInLevel".
    virtual void loadProductChoice(int32_t choice);
    // Revokes the "Stock" hint about this object when "notifyObjectId" names a stocked object
    // below its maximum. Always true.
    virtual bool onWorkStart(WorkTask* task);
    virtual bool default_onWorkUpdate(WorkTask* /*task*/, int32_t /*dt*/) { return false; }
    virtual void onWorkFinish(WorkTask* /*task*/) {}
    virtual void onWorkCancel(WorkTask* /*task*/) {}
    virtual bool onWorkClick(WorkTask* /*task*/, float /*x*/, float /*y*/) { return false; }
    // The current level's hero (characters are objects until their class exists); null without
    // a level.
    virtual Object* getWorkCharacter();
    virtual void onCreate() {}
    virtual void onLink() {}
    // The built-in answers of the Lua callbacks of the same names: not taken.
    virtual bool onMouseDown() { return false; }
    virtual bool onMouseUp() { return false; }
    virtual void onMouseEnter(Object* /*other*/) {}
    virtual void onMouseLeave(Object* /*other*/) {}
    virtual bool onClick() { return false; }
    virtual void handleTrigger(const QV::utf8string& /*name*/, const QV::LuaVar& /*value*/) {}
    virtual bool onMessageClick(const QV::utf8string& /*a*/, const QV::utf8string& /*b*/) { return false; }
    // The current level grid's node under the object's own world position; null without one.
    virtual GridNode* getWorkNode();
    // Nothing when unchanged; else stores it, plays the hover sound on entering state 1, and
    // updateAppearance.
    virtual void setMouseState(int32_t state);
    // The object's origin in node's coordinates (the screen's for null).
    virtual QV::Point_t<float> getOriginIn(QV::GameNode* node);
    // Places the balloon dialogs of the Lua table's "messageDialogs" over the image's top centre.
    virtual void calcMessagePosition();
    // Stores the flag; on a change, updateAppearance.
    virtual void setSelected(bool on);
    // stock + amount (clamped while usesStock), the amount queued for the display, then
    // onStockChanged and the Lua "onStockChange".
    virtual void changeStock(int32_t amount);
    // changeStock's steps with −amount.
    virtual void reduceStock(int32_t amount);
    // The hand cursor shows while the object is clickable, input-active and pointed at or
    // pressed.
    virtual void updateAppearance();
    virtual void onStockChanged(int32_t /*oldStock*/, int32_t /*newStock*/) {}
    // Whether the object is a walking character (the level collects those).
    virtual bool isCharacter() const { return false; }
    // Whether the object is a station, or a station with a queue; the shop's classes answer.
    virtual bool isStation() const { return false; }
    virtual bool isQueueStation() const { return false; }

    // ---- Controller
    // The object's controller, made with the object as its only member when it has none.
    const boost::shared_ptr<ObjectController>& getController();
    // Leaves the current controller, then joins the given one (none for null). Joining the
    // controller it is in moves the object to the end of the list.
    void joinController(const boost::shared_ptr<ObjectController>& other);
    // Leaves its controller and has none until it is asked for one.
    void leaveController();
    // The current controller without making one; may be empty.
    const boost::shared_ptr<ObjectController>& peekController() const { return controller; }

    bool isSelected() const { return selected; }
    int32_t getMouseState() const { return mouseState; }

    // ---- Idle animations (ObjectIdle.cpp)
    // The idle timer runs again from 0 for a duration drawn in ["idleAnimTimeoutMin",
    // "idleAnimTimeoutMax") (or (max, min] when max is the smaller) with the shared generator.
    void restartIdleTimer();
    // The per-frame idle step: while playIdleAnimations is set and the object stands still (no
    // animation with cycles, no scripted animation holding it), the timer runs; when it fires it
    // restarts, and on a gameplay level that allows them one of the "idleAnimations" entries
    // ({a = name, c = cycles, f = frame time, s = sound}) that the object can play is played,
    // not the last one again when there are three or more.
    void updateIdleAnimations(int32_t dt);

    // ---- Appearance
    // A cursor name ("arrow", "hand", "pointHand", "iBeam", "wait", "appStarting", "help",
    // "dont", "none") changes the cursor; anything else leaves it.
    void setCursorType(const QV::LuaVar& value);
    // Plays the sound once at the volume and pitch, panned by the object's screen x.
    void playSoundPanned(const QV::utf8string& sound, float volume, float pitch);
    // The level's shared blink value; 0 without a level or blink.
    static float levelBlinkValue();

    // ---- Cells
    // Empties the offsets, appends the table's ("x" or [1], "y" or [2]), then
    // calcSpriteObstructs.
    void setObstructs(const QV::LuaVar& offsets);
    // A position lock on the target's grid node, replacing the old one; none without a node.
    void setPositionLock(const Target& target);

    // ---- Orders
    // A new order made by the class name "Order" through the registry, replacing the old one,
    // set up from the description (a truthy one; else one empty step). Null, logged, without
    // that class. Borrowed.
    iOrder* createOrder(const QV::LuaVar& description);
    void removeOrder() { order.reset(); }
    // The order balloon as the overhead while the current step has items; removed (animated)
    // at 0 items and without an order or a current step.
    void updateOrderOverhead(bool animate);
    const boost::shared_ptr<iOrder>& getOrder() const { return order; }

    // ---- Work
    // Whether the object's own task list holds a work task.
    bool hasWorkTask() const;
    // The level's running and pending work tasks at this object.
    int32_t workTaskCount() const;
    // The level's pending work tasks whose actor is this object.
    int32_t pendingWorkTaskCount() const;
    // The table's own true "onWorkUpdate"(self, task, dt), else default_onWorkUpdate; true ends
    // the work.
    bool runWorkUpdate(WorkTask* task, int32_t dt);

    // ---- Stock
    // displayStock + amount (clamped while usesStock), the first queued change of that amount
    // dropped, the indicator's frame, the stock sound, the Lua "onDisplayStockChange", then
    // updateAppearance.
    void changeDisplayStock(int32_t amount);
    // The same with −amount and without the sound.
    void reduceDisplayStock(int32_t amount);
    // Stock and display at the maximum (the larger of the limits while usesStock), nothing
    // queued, the indicator showing it or gone at a maximum of 0; both Lua hooks, then
    // updateAppearance.
    void resetStock();
    // Stock and display at v (clamped while usesStock), nothing queued, the indicator's frame,
    // updateAppearance; no Lua hook.
    void setStock(int32_t v);
    // The limit on for good; stock and display clamped into it.
    void setMaxStock(int32_t v);
    // The difference to v through changeStock and changeDisplayStock.
    void setStockAndDisplay(int32_t v);
    // The indicator (made on first use: "item_count" in "gamescene", centred, keeping its
    // frame) moved to the point, showing the display stock up to its last frame.
    void setStockPosition(const QV::Point_t<float>& point);

    // ---- Products
    // "choices_" + the current profile's room + "_" + productGroup + "_" + productPlace.
    QV::utf8string productChoiceKey() const;
    // A map of values copied into the object's table, or an array whose element at
    // productPart is applied instead.
    void applyProductEffects(const QV::LuaVar& effects);

    // The Lua class "Object" (base "SpriteExt"), in ObjectLua.cpp. bindMembers stores the actor's
    // and the object's members into cls anew (each call replaces the entries).
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Fields in their order; read and changed by the controller, the level, the tasks and the
    // object classes.
    QV::QVVector<GridNodeLock> obstructedCells;
    boost::shared_ptr<ObjectController> controller;
    QV::Point_t<float> workPos;
    QV::QVVector<QV::Point_t<int32_t>> obstructs;
    boost::shared_ptr<GridNodeLock> positionLock;
    int32_t stock = 0;
    int32_t displayStock = 0;
    QV::QVVector<int32_t> pendingStockChanges;
    int32_t minStock = -2147483647;
    int32_t maxStock = 2147483647;
    bool usesStock = false;                  // never cleared once "maxStock" set it
    QV::SmartPtr<SpriteExt> stockIndicator;  // also a child of the object
    bool selected = false;
    bool clickable = false;
    bool inputActive = true;  // the second condition of clickability
    bool doHighlight = true;
    bool blinkLikeProduct = false;
    QV::CursorHandle cursorHandle{kDefaultCursor};
    int32_t mouseState = kMouseNone;
    float highlightAlpha = 0.0f;
    float highlightTargetAlpha = 0.0f;
    bool highlightFollowsOwner = false;
    QV::utf8string highlightSound;
    bool alwaysLockObstructPoints = false;
    boost::shared_ptr<iOrder> order;
    int32_t orderMaxSlotCount = 10;
    int32_t orderMaxHorizontalSlotCount = 2;
    QV::utf8string productGroup;
    int32_t productPlace = 1;
    int32_t productPart = 1;
    int32_t productChoice = 0;
    bool playIdleAnimations = false;
    Timer idleTimer{0, true};
    int32_t lastIdleAnimationIndex = -1;

private:
    // The highlight the object moves towards this frame.
    float computeHighlightTarget() const;
    // stock + amount in 64 bits, into int32, then into the limits while usesStock; queued.
    void applyStockChange(int32_t amount);
    // displayStock + amount likewise; the queued change of that amount dropped, the frame.
    void applyDisplayStockChange(int32_t amount);
    // Within [minStock, maxStock] while usesStock.
    int32_t limited(int64_t value) const;
    // The object's table's function of that name called as a method; failures are logged.
    void callHook(const char* name);
    // Step 5 of the set-up: a confirmed stored choice, else productPlace unless the
    // description names a choice.
    void restoreProductChoice(const QV::LuaVar& desc);
    void applyProductEffects(const QV::LuaVar& effects, int depth);
    void showStockFrame(int32_t frame);
};
