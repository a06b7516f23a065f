// Object's Lua face: the class "Object" over "SpriteExt": the actor's members, then the object's
// getters, setters and functions in the order the class binds them. The callbacks' built-ins
// call the virtual operations, so derived classes answer for Lua too, and stay reachable under
// their "cpp_" names when a script replaces one in an object's table. A self that is not a live
// Object, or too few values for a function of three or four, does nothing and returns no value
// (the bridge logs it); an argument of the wrong kind converts as the wrappers convert it. None
// raises a Lua error.
#include <boost/shared_ptr.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"
#include "game/level/WorkTask.h"
#include "game/level/iOrder.h"

namespace {

// ---- Getters

QV::Point_t<float> luaGetWorkPos(Object* self) { return self->workPos; }
// Goes through the virtual getTarget rather than reading workPos, so a derived class that
// overrides the target answers here too.
Target luaGetWorkTarget(Object* self) { return self->getTarget(); }
bool luaGetSelected(Object* self) { return self->selected; }
// Reads both flags, so after a script sets clickable to true, this still reads false while
// inputActive is false.
bool luaGetClickable(Object* self) { return self->isClickable(); }
bool luaGetInputActive(Object* self) { return self->isInputActive(); }
bool luaGetDoHighlight(Object* self) { return self->doHighlight; }
bool luaGetBlinkLikeProduct(Object* self) { return self->blinkLikeProduct; }
// mouseState holds one value, so highlighted and isDown are never both true: a pressed object
// (state 2) reads highlighted as false.
bool luaGetHighlighted(Object* self) { return self->mouseState == Object::kMouseOver; }
bool luaGetIsDown(Object* self) { return self->mouseState == Object::kMousePressed; }
int32_t luaGetStock(Object* self) { return self->stock; }
int32_t luaGetMaxStock(Object* self) { return self->maxStock; }
int32_t luaGetDisplayStock(Object* self) { return self->displayStock; }
bool luaGetUsesStock(Object* self) { return self->usesStock; }
// Both counts are taken from the level's task lists on every read, so they change as tasks start
// and finish elsewhere.
int32_t luaGetWorkTaskCount(Object* self) { return self->workTaskCount(); }
int32_t luaGetPendingWorkTaskCount(Object* self) { return self->pendingWorkTaskCount(); }
bool luaGetAlwaysLockObstructPoints(Object* self) { return self->alwaysLockObstructPoints; }
float luaGetHighlightTargetAlpha(Object* self) { return self->highlightTargetAlpha; }
// The order's own table; nil without one.
iOrder* luaGetOrder(Object* self) { return self->getOrder().get(); }
bool luaGetHasWorkTask(Object* self) { return self->hasWorkTask(); }
int32_t luaGetOrderMaxHorizontalSlotCount(Object* self) { return self->orderMaxHorizontalSlotCount; }
bool luaGetPlayIdleAnimations(Object* self) { return self->playIdleAnimations; }
QV::utf8string luaGetProductGroup(Object* self) { return self->productGroup; }
int32_t luaGetProductPlace(Object* self) { return self->productPlace; }
int32_t luaGetProductPart(Object* self) { return self->productPart; }
int32_t luaGetProductChoice(Object* self) { return self->productChoice; }

// ---- Setters

// Both go to every member of the object's controller.
void luaSetSelected(Object* self, bool on) {
    // Takes a copy of the controller rather than the returned reference, because that reference
    // names the object's own field, which the group walk's calls could change mid-walk.
    // getController makes the controller if the object has none, so the setter always reaches at
    // least this object.
    const boost::shared_ptr<ObjectController> controller = self->getController();
    controller->setSelected(on);
}
void luaSetClickable(Object* self, bool on) {
    const boost::shared_ptr<ObjectController> controller = self->getController();
    controller->setClickable(on);
}
// Raw in the object's own table, where the hit test looks for it, and looked for again.
void luaSetIsInside(Object* self, const QV::LuaVar& value) {
    QV::LuaVar own = self->getLuaTable();
    // Without an own table there is nowhere to store the value, so the flag is left as it was too.
    if (!own.isTable()) return;
    own.setNamedField("isInside", value);
    self->luaIsInsideProbe = true;
}
void luaSetDoHighlight(Object* self, bool on) { self->doHighlight = on; }
void luaSetBlinkLikeProduct(Object* self, bool on) { self->blinkLikeProduct = on; }
// Stored as given, with no cell or lock recomputed; setPositionLock and obstructs are separate
// setters.
void luaSetWorkPos(Object* self, const QV::Point_t<float>& p) { self->workPos = p; }
void luaSetPositionLock(Object* self, const Target& target) { self->setPositionLock(target); }
void luaSetObstructs(Object* self, const QV::LuaVar& offsets) { self->setObstructs(offsets); }
// Scripts set these two without a sound: only the level's pointer plays the hover sound.
void setMouseStateFlag(Object* self, int32_t state, bool on) {
    // A worked case with mouseState 2 (pressed): setting highlighted to false finds on (false)
    // equal to (2 == 1), so it returns and the press stays. Setting isDown to false finds them
    // unequal and drops to state 0. Setting highlighted to true replaces the press with state 1.
    if (on == (self->mouseState == state)) return;
    // The field is written directly rather than through setMouseState, which is what skips the
    // hover sound.
    self->mouseState = on ? state : Object::kMouseNone;
    self->updateAppearance();
}
void luaSetHighlighted(Object* self, bool on) { setMouseStateFlag(self, Object::kMouseOver, on); }
void luaSetIsDown(Object* self, bool on) { setMouseStateFlag(self, Object::kMousePressed, on); }
void luaSetHighlightSound(Object* self, const QV::utf8string& name) { self->highlightSound = name; }
// setStock fires no Lua hook, while stockAndDisplay goes through changeStock and
// changeDisplayStock, which fire both hooks and the stock sound.
void luaSetStock(Object* self, int32_t v) { self->setStock(v); }
void luaSetMaxStock(Object* self, int32_t v) { self->setMaxStock(v); }
void luaSetStockAndDisplay(Object* self, int32_t v) { self->setStockAndDisplay(v); }
void luaSetStockPos(Object* self, const QV::Point_t<float>& p) { self->setStockPosition(p); }
void luaSetCursorType(Object* self, const QV::LuaVar& name) { self->setCursorType(name); }
void luaSetAlwaysLockObstructPoints(Object* self, bool on) { self->alwaysLockObstructPoints = on; }
// Only the value is stored; the highlight moves towards it on the following ticks.
void luaSetHighlightTargetAlpha(Object* self, float value) { self->highlightTargetAlpha = value; }
void luaSetOrderMaxSlotCount(Object* self, int32_t count) { self->orderMaxSlotCount = count; }
void luaSetOrderMaxHorizontalSlotCount(Object* self, int32_t count) { self->orderMaxHorizontalSlotCount = count; }
void luaSetPlayIdleAnimations(Object* self, bool on) { self->playIdleAnimations = on; }
void luaSetProductGroup(Object* self, const QV::utf8string& group) { self->productGroup = group; }
void luaSetProductPlace(Object* self, int32_t place) { self->productPlace = place; }
void luaSetProductPart(Object* self, int32_t part) { self->productPart = part; }

// ---- Functions: the built-ins call the virtual operations.

void luaOnCreate(Object* self) { self->onCreate(); }
void luaOnLink(Object* self) { self->onLink(); }
void luaOnLevelInitialized(Object* self) { self->onLevelInitialized(); }
bool luaOnMouseDown(Object* self) { return self->onMouseDown(); }
bool luaOnMouseUp(Object* self) { return self->onMouseUp(); }
void luaOnMouseEnter(Object* self, Object* other) { self->onMouseEnter(other); }
void luaOnMouseLeave(Object* self, Object* other) { self->onMouseLeave(other); }
bool luaOnClick(Object* self) { return self->onClick(); }
bool luaOnMessageClick(Object* self, const QV::utf8string& a, const QV::utf8string& b) {
    return self->onMessageClick(a, b);
}
bool luaOnWorkStart(Object* self, WorkTask* task) { return self->onWorkStart(task); }
bool luaDefaultOnWorkUpdate(Object* self, WorkTask* task, int32_t dt) { return self->default_onWorkUpdate(task, dt); }
void luaOnWorkFinish(Object* self, WorkTask* task) { self->onWorkFinish(task); }
void luaOnWorkCancel(Object* self, WorkTask* task) { self->onWorkCancel(task); }
bool luaOnWorkClick(Object* self, WorkTask* task, float x, float y) { return self->onWorkClick(task, x, y); }
Object* luaGetWorkCharacter(Object* self) { return self->getWorkCharacter(); }
void luaHandleTrigger(Object* self, const QV::utf8string& name, const QV::LuaVar& value) {
    self->handleTrigger(name, value);
}
void luaUpdateAppearance(Object* self) { self->updateAppearance(); }
void luaCalcMessagePosition(Object* self) { self->calcMessagePosition(); }

// A count and a flag from one Lua value: a number (the count), a boolean (the flag) or {n, flag};
// the count is 1 and the flag false unless given.
struct StockRequest {
    // Defaults used when the Lua value is nil or of another kind: one unit, display untouched.
    int32_t count = 1;
    bool both = false;
};
// Examples: 5 gives count 5 and flag false; true gives count 1 and flag true; {3, true} gives 3
// and true; {"x"} or a string gives 1 and false.
StockRequest readStockRequest(const QV::LuaVar& arg) {
    StockRequest request;
    QV::LuaVar count = arg;
    if (arg.isBoolean()) {
        request.both = arg.toBool();
    } else if (arg.isTable()) {
        count = arg.getIndex(1);
        request.both = arg.getIndex(2).toBool();
    }
    // A non-number count, including a table's first entry, keeps the default of 1. A number is
    // converted by the same int32 rule as the idle timeouts.
    if (count.isNumber()) request.count = QV::luaNumberToInteger<int32_t>(count.toNumber());
    return request;
}
// Unlike readStockRequest, a boolean or table here counts as 1, so the display-only calls take no
// flag form.
int32_t countOr1(const QV::LuaVar& arg) { return arg.isNumber() ? QV::luaNumberToInteger<int32_t>(arg.toNumber()) : 1; }
void luaIncStock(Object* self, const QV::LuaVar& arg) {
    const StockRequest request = readStockRequest(arg);
    // Holds the object across both calls, so the display change does not run on an object the
    // stock hook's script has released.
    QV::SmartPtr<QV::GameNode> keep(self);  // the stock hook may run any script
    self->changeStock(request.count);
    // With the flag, changeStock queues the amount and changeDisplayStock then drops that same
    // queued entry. For incStock({2, true}), stock and display each rise by 2 and the queue ends
    // as it began.
    if (request.both) self->changeDisplayStock(request.count);
}
void luaDecStock(Object* self, const QV::LuaVar& arg) {
    const StockRequest request = readStockRequest(arg);
    QV::SmartPtr<QV::GameNode> keep(self);
    self->reduceStock(request.count);
    if (request.both) self->reduceDisplayStock(request.count);
}
// A single call needs no hold on the object.
void luaIncDisplayStock(Object* self, const QV::LuaVar& arg) { self->changeDisplayStock(countOr1(arg)); }
void luaDecDisplayStock(Object* self, const QV::LuaVar& arg) { self->reduceDisplayStock(countOr1(arg)); }
void luaResetStock(Object* self) { self->resetStock(); }
// The class's "onStockChange": scripts replace it per object.
void luaIgnore() {}
// Returns the order the object owns through its shared pointer; the script's pointer is borrowed
// and outlives it only until removeOrder or a later createOrder replaces it.
iOrder* luaCreateOrder(Object* self, const QV::LuaVar& description) { return self->createOrder(description); }
void luaRemoveOrder(Object* self) { self->removeOrder(); }
void luaUpdateOrderOverhead(Object* self, bool animate) { self->updateOrderOverhead(animate); }
// other joins this object's controller (made on demand, this object first).
void luaAddObjectToController(Object* self, Object* other) {
    if (!other) return;
    const boost::shared_ptr<ObjectController> controller = self->getController();
    other->joinController(controller);
}
// other leaves whichever controller it is in.
void luaRemoveObjectFromController(Object* /*self*/, Object* other) {
    // A later getController gives the object a new controller of its own rather than its old one.
    if (other) other->leaveController();
}

}  // namespace

void Object::registerLuaClass(QV::LuaState* state) {
    // The base class is made first, so createCppClass can find "SpriteExt" to derive from.
    if (!QV::isLuaClassDefined(state, SpriteExt::kClassName)) SpriteExt::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, SpriteExt::kClassName);
    // Without the class table nothing is bound, so Lua code can reach none of the object's
    // members.
    if (!cls.isTable()) {
        QV::log("Object: the engine scripts did not create the Lua class \"Object\"\n");
        return;
    }
    // Set-up reads these itself, each only with its type: "obstructs" is appended there, where
    // its setter would replace.
    QV::bindSetupKeys(cls, {"workPos", "clickable", "obstructs"});
    // Runs after the set-up keys, against the same class table.
    bindMembers(state, cls);
}

// "orderMaxSlotCount" is written only and "productChoice" read only; "onStockChange" takes no
// self, so that it does nothing whatever it is given.
void Object::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    // The actor's members go in first, so any object entry bound below under the same key replaces
    // the actor's.
    Actor::bindMembers(state, cls);

    QV::LuaVar getters = cls.getGettersTable();
    getters["workPos"] = QV::boundFunction(state, &luaGetWorkPos);
    getters["workTarget"] = QV::boundFunction(state, &luaGetWorkTarget);
    getters["selected"] = QV::boundFunction(state, &luaGetSelected);
    getters["clickable"] = QV::boundFunction(state, &luaGetClickable);
    getters["inputActive"] = QV::boundFunction(state, &luaGetInputActive);
    getters["doHighlight"] = QV::boundFunction(state, &luaGetDoHighlight);
    getters["blinkLikeProduct"] = QV::boundFunction(state, &luaGetBlinkLikeProduct);
    getters["highlighted"] = QV::boundFunction(state, &luaGetHighlighted);
    getters["isDown"] = QV::boundFunction(state, &luaGetIsDown);
    getters["stock"] = QV::boundFunction(state, &luaGetStock);
    getters["maxStock"] = QV::boundFunction(state, &luaGetMaxStock);
    getters["displayStock"] = QV::boundFunction(state, &luaGetDisplayStock);
    getters["usesStock"] = QV::boundFunction(state, &luaGetUsesStock);
    getters["workTaskCount"] = QV::boundFunction(state, &luaGetWorkTaskCount);
    // The key differs from the C++ name; scripts must use it as spelled here.
    getters["pendingWorkTaskWithCount"] = QV::boundFunction(state, &luaGetPendingWorkTaskCount);
    getters["alwaysLockObstructPoints"] = QV::boundFunction(state, &luaGetAlwaysLockObstructPoints);
    getters["highlightTargetAlpha"] = QV::boundFunction(state, &luaGetHighlightTargetAlpha);
    // Hands out the order without giving up the object's share of it.
    getters["order"] = QV::boundFunction(state, &luaGetOrder);
    getters["hasWorkTask"] = QV::boundFunction(state, &luaGetHasWorkTask);
    getters["orderMaxHorizontalSlotCount"] = QV::boundFunction(state, &luaGetOrderMaxHorizontalSlotCount);
    getters["playIdleAnimations"] = QV::boundFunction(state, &luaGetPlayIdleAnimations);
    getters["productGroup"] = QV::boundFunction(state, &luaGetProductGroup);
    getters["productPlace"] = QV::boundFunction(state, &luaGetProductPlace);
    getters["productPart"] = QV::boundFunction(state, &luaGetProductPart);
    getters["productChoice"] = QV::boundFunction(state, &luaGetProductChoice);

    QV::LuaVar setters = cls.getSettersTable();
    // Of these setters, only selected and clickable reach the other members of the controller;
    // every other setter changes this object alone.
    setters["selected"] = QV::boundFunction(state, &luaSetSelected);
    setters["isInside"] = QV::boundFunction(state, &luaSetIsInside);
    setters["clickable"] = QV::boundFunction(state, &luaSetClickable);
    setters["doHighlight"] = QV::boundFunction(state, &luaSetDoHighlight);
    setters["blinkLikeProduct"] = QV::boundFunction(state, &luaSetBlinkLikeProduct);
    setters["workPos"] = QV::boundFunction(state, &luaSetWorkPos);
    setters["positionLock"] = QV::boundFunction(state, &luaSetPositionLock);
    setters["obstructs"] = QV::boundFunction(state, &luaSetObstructs);
    // Scripts change the mouse state directly through these two, bypassing the controller that the
    // level uses.
    setters["highlighted"] = QV::boundFunction(state, &luaSetHighlighted);
    setters["isDown"] = QV::boundFunction(state, &luaSetIsDown);
    setters["highlightSound"] = QV::boundFunction(state, &luaSetHighlightSound);
    setters["stock"] = QV::boundFunction(state, &luaSetStock);
    setters["maxStock"] = QV::boundFunction(state, &luaSetMaxStock);
    setters["stockAndDisplay"] = QV::boundFunction(state, &luaSetStockAndDisplay);
    setters["stockPos"] = QV::boundFunction(state, &luaSetStockPos);
    setters["cursorType"] = QV::boundFunction(state, &luaSetCursorType);
    setters["alwaysLockObstructPoints"] = QV::boundFunction(state, &luaSetAlwaysLockObstructPoints);
    setters["highlightTargetAlpha"] = QV::boundFunction(state, &luaSetHighlightTargetAlpha);
    setters["orderMaxSlotCount"] = QV::boundFunction(state, &luaSetOrderMaxSlotCount);
    setters["orderMaxHorizontalSlotCount"] = QV::boundFunction(state, &luaSetOrderMaxHorizontalSlotCount);
    setters["playIdleAnimations"] = QV::boundFunction(state, &luaSetPlayIdleAnimations);
    setters["productGroup"] = QV::boundFunction(state, &luaSetProductGroup);
    setters["productPlace"] = QV::boundFunction(state, &luaSetProductPlace);
    setters["productPart"] = QV::boundFunction(state, &luaSetProductPart);

    // Bound only under plain names, so an object's table that replaces onCreate or onLink has no
    // cpp_ name to fall back on.
    cls["onCreate"] = QV::boundFunction(state, &luaOnCreate);
    cls["onLink"] = QV::boundFunction(state, &luaOnLink);
    // Bound only under the cpp_ name, leaving the plain "onLevelInitialized" free for scripts.
    cls["cpp_onLevelInitialized"] = QV::boundFunction(state, &luaOnLevelInitialized);
    cls["onMouseDown"] = QV::boundFunction(state, &luaOnMouseDown);
    cls["onMouseUp"] = QV::boundFunction(state, &luaOnMouseUp);
    cls["onMouseEnter"] = QV::boundFunction(state, &luaOnMouseEnter);
    cls["onMouseLeave"] = QV::boundFunction(state, &luaOnMouseLeave);
    cls["onClick"] = QV::boundFunction(state, &luaOnClick);
    // Copies the same function value, so a script that puts its own onClick in an object's table
    // can still call the built-in as cpp_onClick.
    cls["cpp_onClick"] = cls["onClick"];
    cls["onMessageClick"] = QV::boundFunction(state, &luaOnMessageClick);
    cls["cpp_onWorkStart"] = QV::boundFunction(state, &luaOnWorkStart);
    cls["onWorkStart"] = cls["cpp_onWorkStart"];
    // No plain "onWorkUpdate" is bound: runWorkUpdate takes a true one from the object's own
    // table, else this default, which returns false.
    cls["default_onWorkUpdate"] = QV::boundFunction(state, &luaDefaultOnWorkUpdate);
    cls["cpp_onWorkFinish"] = QV::boundFunction(state, &luaOnWorkFinish);
    cls["onWorkFinish"] = cls["cpp_onWorkFinish"];
    cls["cpp_onWorkCancel"] = QV::boundFunction(state, &luaOnWorkCancel);
    cls["onWorkCancel"] = cls["cpp_onWorkCancel"];
    cls["cpp_onWorkClick"] = QV::boundFunction(state, &luaOnWorkClick);
    cls["onWorkClick"] = cls["cpp_onWorkClick"];
    // Reachable only under the cpp_ name, like cpp_onLevelInitialized.
    cls["cpp_getWorkCharacter"] = QV::boundFunction(state, &luaGetWorkCharacter);
    cls["handleTrigger"] = QV::boundFunction(state, &luaHandleTrigger);
    cls["updateAppearance"] = QV::boundFunction(state, &luaUpdateAppearance);
    cls["calcMessagePosition"] = QV::boundFunction(state, &luaCalcMessagePosition);
    // incStock and decStock read a count or flag form; the display pair reads only a count.
    cls["incStock"] = QV::boundFunction(state, &luaIncStock);
    cls["decStock"] = QV::boundFunction(state, &luaDecStock);
    cls["incDisplayStock"] = QV::boundFunction(state, &luaIncDisplayStock);
    cls["decDisplayStock"] = QV::boundFunction(state, &luaDecDisplayStock);
    cls["resetStock"] = QV::boundFunction(state, &luaResetStock);
    // changeStock calls "onStockChange" through the table, so unless a script replaces it per
    // object, the call lands here and does nothing.
    cls["onStockChange"] = QV::boundFunction(state, &luaIgnore);
    cls["createOrder"] = QV::boundFunction(state, &luaCreateOrder);
    cls["removeOrder"] = QV::boundFunction(state, &luaRemoveOrder);
    cls["updateOrderOverhead"] = QV::boundFunction(state, &luaUpdateOrderOverhead);
    // Both take the other object as the second value; a nil other does nothing.
    cls["addObjectToController"] = QV::boundFunction(state, &luaAddObjectToController);
    cls["removeObjectFromController"] = QV::boundFunction(state, &luaRemoveObjectFromController);
}
