// The level object: construction and set-up, the per-frame step, mouse state, highlight, cursor
// and hover sound, its controller, the cells it obstructs, its order and its message balloons.
// Work, stock and products live in ObjectWork.cpp, ObjectStock.cpp and ObjectProducts.cpp.
#include "game/level/Object.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/Graphics.h"
#include "game/level/Level.h"
#include "game/level/ObjectController.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/level/iOrder.h"

namespace {

// Description callbacks that may come as functions or as code text, in the order set-up reads
// them.
constexpr const char* kDescribedCallbacks[] = {
    "onMouseDown", "onMouseUp",   "onMouseEnter", "onMouseLeave", "onClick",     "onDragStart", "onDragUpdate",
    "onDragEnd",   "onWorkStart", "onWorkUpdate", "onWorkFinish", "onWorkClick", "onTaskStart", "onTaskFinish"};

// The cursor names by id.
constexpr const char* kCursorNames[] = {"arrow",       "hand", "pointHand", "iBeam", "wait",
                                        "appStarting", "help", "dont",      "none",  nullptr};

// A full swing of the highlight, 0 to 1, takes this long.
constexpr float kHighlightSwingMs = 200.0f;
// The highlight of an object under the pointer or pressed.
constexpr float kPointedHighlight = 0.5f;
// The message balloons point this far below the image's top edge.
constexpr float kMessageDrop = 6.0f;

// A cell coordinate from a world coordinate: truncated toward zero, saturating far outside.
int32_t cellOf(float world, int32_t cellSize, int32_t origin) {
    return QV::luaNumberToInteger<int32_t>(static_cast<double>(world) / cellSize + origin);
}

}  // namespace

Object::Object() {
    setLuaClass(kClassName);
    cursorHandle.setSprite(this);
}

Object::Object(const Object& other)
    : SpriteExt(other),
      Actor(other),
      workPos(other.workPos),
      obstructs(other.obstructs),
      stock(other.stock),
      displayStock(other.displayStock),
      minStock(other.minStock),
      maxStock(other.maxStock),
      usesStock(other.usesStock),
      selected(other.selected),
      clickable(other.clickable),
      inputActive(other.inputActive),
      doHighlight(other.doHighlight),
      blinkLikeProduct(other.blinkLikeProduct),
      mouseState(other.mouseState),
      highlightAlpha(other.highlightAlpha),
      highlightTargetAlpha(other.highlightTargetAlpha),
      highlightFollowsOwner(other.highlightFollowsOwner),
      highlightSound(other.highlightSound),
      alwaysLockObstructPoints(other.alwaysLockObstructPoints),
      productGroup(other.productGroup),
      productPlace(other.productPlace),
      productPart(other.productPart),
      productChoice(other.productChoice) {
    setLuaClass(kClassName);
    cursorHandle.setSprite(this);
}

Object::~Object() {
    // First: the controller must never point at an object that is going.
    leaveController();
    // The balloons and the indicator live on as nodes of their own: the purge takes them out.
    const QV::LuaVar& own = getLuaTable();
    if (own.isTable()) {
        const QV::LuaVar dialogs = own.getField("messageDialogs");
        for (const auto& entry : dialogs) {
            QV::GameNode* node = nullptr;
            if (entry.value().toObject(node) && node) node->setObsolete(true);
        }
    }
    if (stockIndicator) stockIndicator->setObsolete(true);
    // The members go in reverse order: the cursor is popped, every lock gives its count back.
}

// ---- GameNode

void Object::setVisible(bool value) {
    SpriteExt::setVisible(value);
    calcSpriteObstructs();
}

void Object::cancelInteraction() { cursorHandle.release(); }

void Object::tick(int32_t elapsedMs) {
    QV::SmartPtr<QV::GameNode> keep(this);  // scripts run in every step
    SpriteExt::tick(elapsedMs);
    updateTasks(elapsedMs);
    if (!highlightFollowsOwner) {
        highlightTargetAlpha = computeHighlightTarget();
        const float step = static_cast<float>(std::max(elapsedMs, 0)) / kHighlightSwingMs;
        const float distance = highlightTargetAlpha - highlightAlpha;
        if (std::abs(distance) <= step) {
            highlightAlpha = highlightTargetAlpha;
        } else {
            highlightAlpha += distance > 0.0f ? step : -step;
        }
    }
    updateIdleAnimations(elapsedMs);
}

float Object::computeHighlightTarget() const {
    Level* level = Level::getCurrent();
    if (level && level->storyDepth > 0) return 0.0f;
    if (selected || blinkLikeProduct) return levelBlinkValue();
    if (mouseState == kMouseOver || mouseState == kMousePressed) return kPointedHighlight;
    if (!level) return 0.0f;
    TaskSystem* tasks = level->getTaskSystem();
    Object* hero = level->getHero();
    if (!tasks || !hero) return 0.0f;
    const Actor* heroActor = hero;
    // Every object asks every frame: the cheap test of the actor comes first.
    for (const boost::shared_ptr<Task>& task : tasks->getPending()) {
        if (task->getActor() != heroActor) continue;
        const auto* work = dynamic_cast<const WorkTask*>(task.get());
        if (work && work->getWorkObject() == this) return levelBlinkValue();
    }
    return 0.0f;
}

float Object::levelBlinkValue() {
    const Level* level = Level::getCurrent();
    return level && level->getBlink() ? level->getBlink()->getCurrentAlpha() : 0.0f;
}

// ---- SpriteExt

void Object::updateWorldPosition() {
    SpriteExt::updateWorldPosition();
    calcMessagePosition();
}

void Object::drawImage(QV::Graphics& graphics) {
    if (!isVisible()) return;
    SpriteExt::drawImage(graphics);
    const Object* owner = dynamic_cast<const Object*>(getParent());
    const bool on = doHighlight || (owner && owner->doHighlight);
    const float alpha = owner ? owner->highlightAlpha : highlightAlpha;
    if (!on || !(alpha > 0.0f)) return;
    static const int32_t kAdditive = QV::GraphicsSettings::blendModeFromName("additive");
    const float oldAlpha = graphics.color.a;
    const int32_t oldMode = graphics.blendMode;
    graphics.setBlendMode(kAdditive);
    graphics.setAlpha(oldAlpha * alpha);
    SpriteExt::drawImage(graphics);
    graphics.setBlendMode(oldMode);
    graphics.setAlpha(oldAlpha);
}

void Object::calcSpriteObstructs() {
    obstructedCells.clear();  // each lock gives its count back
    Level* level = Level::getCurrent();
    Grid* grid = level ? level->getGrid() : nullptr;
    if (!grid || grid->getCellWidth() <= 0 || grid->getCellHeight() <= 0) return;
    if (!((isVisible() && color.a > 0.0f) || alwaysLockObstructPoints)) return;
    const int32_t ownX = cellOf(getLevelWorldX(), grid->getCellWidth(), grid->getOffset().x);
    const int32_t ownY = cellOf(getLevelWorldY(), grid->getCellHeight(), grid->getOffset().y);
    for (const QV::Point_t<int32_t>& offset : obstructs) {
        const int64_t x = int64_t{ownX} + offset.x;
        const int64_t y = int64_t{ownY} + offset.y;
        if (x < 0 || y < 0 || x >= grid->getGridWidth() || y >= grid->getGridHeight()) continue;
        const auto cx = static_cast<int32_t>(x);
        const auto cy = static_cast<int32_t>(y);
        obstructedCells.push_back(GridNodeLock(GridNodeLock::kObstruction, cx, cy, grid->getNode(cx, cy)));
    }
}

// ---- Actor

Target Object::getTarget() const { return Target::ofPoint(workPos); }

// ---- LuaObject

void Object::setup(const QV::LuaVar& desc) {
    QV::SmartPtr<QV::GameNode> keep(this);  // the description's code and setters run scripts
    SpriteExt::setup(desc);
    if (!desc.isTable()) {
        if (workPos == QV::Point_t<float>{}) workPos = {worldX, worldY};
        restoreProductChoice(desc);
        restartIdleTimer();
        return;
    }
    QV::LuaState* state = desc.getState();
    QV::LuaVar own = getLuaTable();
    // Descriptions come from the data packages only: code text in them runs as Lua.
    for (const char* key : kDescribedCallbacks) {
        const QV::LuaVar given = desc.rawGetByKey(QV::LuaVar::fromString(state, key));
        if (given.isNil()) continue;
        QV::LuaVar callback = given;
        if (given.isString()) {
            QV::utf8string code = "return " + given.toString();
            // The interpreter drops a compiler's message: say which callback it was.
            if (!state->isValidBuffer(code, false)) {
                QV::logf("Object \"%s\": the description's \"%s\" does not compile; it is not set\n", getName().c_str(),
                         key);
                continue;
            }
            callback = state->runString(code, false);
        }
        if (callback.isCallable() && own.isTable()) own.setNamedField(key, callback);
    }
    if (const QV::LuaVar given = desc.getField("workPos"); given.isTable()) {
        workPos = {};
        QV::setFromLua(workPos, given);
    } else if (workPos == QV::Point_t<float>{}) {
        workPos = {worldX, worldY};
    }
    if (const QV::LuaVar given = desc.getField("clickable"); given.isBoolean()) {
        const boost::shared_ptr<ObjectController> group = getController();
        group->setClickable(given.toBool());
    }
    if (const QV::LuaVar given = desc.getField("obstructs"); given.isTable()) {
        for (const auto& entry : given) {
            QV::Point_t<float> offset;
            QV::setFromLua(offset, entry.value());
            obstructs.push_back({QV::luaNumberToInteger<int32_t>(offset.x), QV::luaNumberToInteger<int32_t>(offset.y)});
        }
        calcSpriteObstructs();
    }
    restoreProductChoice(desc);
    restartIdleTimer();
}

// ---- Mouse state and appearance

void Object::setMouseState(int32_t state) {
    if (state == mouseState) return;
    mouseState = state;
    if (state == kMouseOver && !highlightSound.empty()) playSoundPanned(highlightSound, 1.0f, 1.0f);
    updateAppearance();
}

void Object::updateAppearance() {
    const bool pointed = mouseState == kMouseOver || mouseState == kMousePressed;
    cursorHandle.setActive(isClickable() && isInputActive() && pointed);
}

void Object::setSelected(bool on) {
    const bool changed = selected != on;
    selected = on;
    if (changed) updateAppearance();
}

void Object::setCursorType(const QV::LuaVar& value) {
    const int id = value.toEnumIndex(kCursorNames, -1);
    if (id >= 0) cursorHandle.setCursorId(id);
}

void Object::playSoundPanned(const QV::utf8string& sound, float volume, float pitch) {
    playSample(sound, volume, panOf(this), pitch);
}

QV::Point_t<float> Object::getOriginIn(QV::GameNode* node) {
    const QV::Point_t<float> screen = getScreenLocation();
    return node ? node->toLocal(screen.x, screen.y) : screen;
}

GridNode* Object::getWorkNode() {
    Grid* grid = Level::gridOfCurrent();
    return grid ? grid->getNodeAtPoint({worldX, worldY}) : nullptr;
}

Object* Object::getWorkCharacter() { return Level::heroOfCurrent(); }

// ---- Controller

const boost::shared_ptr<ObjectController>& Object::getController() {
    if (!controller) {
        controller = boost::make_shared<ObjectController>();
        controller->addObject(this);
    }
    return controller;
}

void Object::joinController(const boost::shared_ptr<ObjectController>& other) {
    // other may be this object's own field, which leaving clears.
    const boost::shared_ptr<ObjectController> joined = other;
    leaveController();
    controller = joined;
    if (controller) controller->addObject(this);
}

void Object::leaveController() {
    if (!controller) return;
    boost::shared_ptr<ObjectController> old;
    old.swap(controller);
    old->removeObject(this);
}

// ---- Cells

void Object::setObstructs(const QV::LuaVar& offsets) {
    obstructs.clear();
    for (const auto& entry : offsets) {
        QV::Point_t<float> offset;
        QV::setFromLua(offset, entry.value());
        obstructs.push_back({QV::luaNumberToInteger<int32_t>(offset.x), QV::luaNumberToInteger<int32_t>(offset.y)});
    }
    calcSpriteObstructs();
}

void Object::setPositionLock(const Target& target) {
    GridNode* node = target.gridNode();
    // The old lock goes first, so a lock on the same cell never counts twice.
    positionLock.reset();
    if (node) {
        positionLock = boost::make_shared<GridNodeLock>(GridNodeLock::kPosition, node->getX(), node->getY(), node);
    }
}

// ---- Message balloons

void Object::calcMessagePosition() {
    const QV::LuaVar& own = getLuaTable();
    if (!own.isTable()) return;
    const QV::LuaVar dialogs = own.getField("messageDialogs");
    if (!dialogs.isTable()) return;
    // Balloon dialogs come with the in-game interface; until then no value is one and every
    // value is skipped.
}

// ---- Orders

iOrder* Object::createOrder(const QV::LuaVar& description) {
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* registry = app ? app->getObjectFactory() : nullptr;
    if (!registry || !registry->findSharedFactory("Order")) {
        QV::log("Object: no class \"Order\" is registered; the object gets no order\n");
        return nullptr;
    }
    QV::SmartPtr<QV::GameNode> keep(this);  // the order's set-up runs scripts
    const boost::shared_ptr<QV::BaseObject> made = registry->createSharedByName("Order");
    auto* madeOrder = dynamic_cast<iOrder*>(made.get());
    if (!madeOrder) {
        QV::log("Object: the class \"Order\" makes no order; the object gets none\n");
        return nullptr;
    }
    const boost::shared_ptr<iOrder> fresh(made, madeOrder);
    order = fresh;
    fresh->setupFromDescription(description);
    return order.get();
}

void Object::updateOrderOverhead(bool animate) {
    QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<iOrder> held = order;  // the balloon's scripts may replace it
    int32_t count = 0;
    if (!held || !held->currentStepItemCount(count)) {
        removeOverhead(true);
        return;
    }
    if (count > 0) {
        SpriteExt* balloon = held->showBalloon(orderMaxHorizontalSlotCount, orderMaxSlotCount, animate);
        held->updateBalloon(count);
        if (balloon) setOverhead(balloon, nullptr, QV::utf8string(), kPopIfNew);
    } else if (count == 0) {
        removeOverhead(true);
    }
}

// ---- Lua hooks

void Object::callHook(const char* name) {
    const QV::LuaVar& own = getLuaTable();
    if (!own.isTable()) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::LuaVar table = own;
    table[name].call();
}
