// Targets: a place in the level named by a sprite, an object, a queue place, a grid cell or a
// point, resolved to a grid node, a world position or a Lua value only when asked.
#include "game/level/Target.h"

#include <boost/shared_ptr.hpp>

#include <cmath>

#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Actor.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/QueuePlace.h"
#include "game/level/SpriteExt.h"

namespace {

// Halves to even, as the default floating-point rounding does.
float roundHalfEven(float value) { return std::nearbyint(value); }

}  // namespace

Target::Target() = default;

Target::Target(const QV::LuaVar& value) : kind(kSprite) { fromLua(value); }

Target::Target(const Target& other) = default;
Target::Target(Target&& other) noexcept = default;
Target& Target::operator=(const Target& other) = default;
Target& Target::operator=(Target&& other) noexcept = default;
Target::~Target() = default;

Target Target::ofSprite(SpriteExt* value) {
    Target target;
    if (!value) return target;
    target.kind = dynamic_cast<Object*>(value) ? kObject : kSprite;
    target.sprite = value;
    return target;
}

Target Target::ofQueuePlace(QueuePlace* place) {
    Target target;
    auto* owner = dynamic_cast<QV::BaseObject*>(place);
    boost::shared_ptr<QueuePlace> held = owner ? boost::dynamic_pointer_cast<QueuePlace>(owner->sharedFromThis())
                                               : boost::shared_ptr<QueuePlace>();
    if (!held) return target;
    target.kind = kQueuePlace;
    target.queuePlace = held;
    return target;
}

Target Target::ofGridNode(GridNode* node) {
    Target target;
    if (!node || !node->getGrid()) return target;
    target.kind = kGridNode;
    target.grid = node->getGrid();
    target.gridGeneration = node->getGrid()->getGeneration();
    target.cellX = node->getX();
    target.cellY = node->getY();
    return target;
}

Target Target::ofPoint(const QV::Point_t<float>& value) {
    Target target;
    target.kind = kPoint;
    target.point = value;
    return target;
}

void Target::clearReferents() {
    point = {};
    sprite.reset();
    queuePlace.reset();
    grid.reset();
    gridGeneration = 0;
    cellX = 0;
    cellY = 0;
}

void Target::fromLua(const QV::LuaVar& value) {
    // A table's "__cpp", or a bare address (the grid's "getNode" gives its cells so): only the
    // bridge's live-object check turns it into an object, so a cell of a grid initialised since
    // names nothing.
    if (value.isTable() || value.isLightUserdata()) {
        // The table of an object that has gone names nothing; read as a point it would give
        // (0, 0), a place that exists.
        if (value.isTable() && value.getField("__deleted").toBool()) {
            *this = Target();
            return;
        }
        if (void* address = value.getCppPointer()) {
            // A bare address that names none of the four classes is no place at all; a table of
            // another class is read as a point below, like any other table.
            if (auto* spriteExt = QV::castLuaObject<SpriteExt>(address)) {
                *this = ofSprite(spriteExt);
                return;
            }
            if (auto* place = QV::castLuaObject<QueuePlace>(address)) {
                *this = ofQueuePlace(place);
                return;
            }
            if (auto* node = QV::castLuaObject<GridNode>(address)) {
                *this = ofGridNode(node);
                return;
            }
        }
    }
    if (value.isString()) {
        Level* level = Level::getCurrent();
        *this = ofSprite(level ? level->getSpriteExt(value.toString()) : nullptr);
        return;
    }
    if (value.isTable()) {
        QV::Point_t<float> read;
        QV::setFromLua(read, value);
        *this = ofPoint(read);
        return;
    }
    *this = Target();
}

int32_t Target::getKind() const {
    switch (kind) {
        case kSprite:
        case kObject: return sprite.expired() ? kNone : kind;
        case kQueuePlace: return queuePlace.expired() ? kNone : kind;
        case kGridNode: {
            QV::SmartPtr<Grid> alive = grid.lock();
            return alive && alive->getGeneration() == gridGeneration ? kind : kNone;
        }
        case kPoint: return kPoint;
        default: return kNone;
    }
}

SpriteExt* Target::getSprite() const {
    if (kind != kSprite && kind != kObject) return nullptr;
    return sprite.lock().get();
}

Object* Target::getObject() const { return kind == kObject ? dynamic_cast<Object*>(sprite.lock().get()) : nullptr; }

QueuePlace* Target::getQueuePlace() const { return kind == kQueuePlace ? queuePlace.lock().get() : nullptr; }

GridNode* Target::gridNode() const { return gridNode(0); }

GridNode* Target::gridNode(int depth) const {
    Grid* current = Level::gridOfCurrent();
    if (!current || depth > kMaxDepth) return nullptr;
    switch (kind) {
        case kSprite: {
            QV::SmartPtr<SpriteExt> alive = sprite.lock();
            if (!alive) return nullptr;
            return current->getNodeAtPoint({alive->getLevelWorldX(), alive->getLevelWorldY()});
        }
        case kObject: {
            QV::SmartPtr<SpriteExt> alive = sprite.lock();
            auto* actor = dynamic_cast<Actor*>(alive.get());
            return actor ? actor->getTarget().gridNode(depth + 1) : nullptr;
        }
        case kQueuePlace: {
            boost::shared_ptr<QueuePlace> alive = queuePlace.lock();
            return alive ? alive->getTarget().gridNode(depth + 1) : nullptr;
        }
        case kGridNode: {
            QV::SmartPtr<Grid> alive = grid.lock();
            if (!alive || alive->getGeneration() != gridGeneration) return nullptr;
            return alive->getNode(cellX, cellY);
        }
        case kPoint: return current->getNodeAtPoint(point);
        default: return nullptr;
    }
}

QV::Point_t<float> Target::worldPosition() const { return worldPosition(0); }

QV::Point_t<float> Target::worldPosition(int depth) const {
    if (depth > kMaxDepth) return {};
    switch (kind) {
        case kSprite: {
            QV::SmartPtr<SpriteExt> alive = sprite.lock();
            if (!alive) return {};
            return {alive->getLevelWorldX(), alive->getLevelWorldY()};
        }
        case kObject: {
            QV::SmartPtr<SpriteExt> alive = sprite.lock();
            auto* actor = dynamic_cast<Actor*>(alive.get());
            return actor ? actor->getTarget().worldPosition(depth + 1) : QV::Point_t<float>{};
        }
        case kQueuePlace: {
            boost::shared_ptr<QueuePlace> alive = queuePlace.lock();
            return alive ? alive->getTarget().worldPosition(depth + 1) : QV::Point_t<float>{};
        }
        case kGridNode: {
            // Without a current level's grid a cell has no place.
            if (!Level::gridOfCurrent()) return {};
            QV::SmartPtr<Grid> alive = grid.lock();
            if (!alive || alive->getGeneration() != gridGeneration) return {};
            return alive->getCellCenter(cellX, cellY);
        }
        case kPoint: return point;
        default: return {};
    }
}

QV::Point_t<float> Target::roundedWorldPosition() const {
    const QV::Point_t<float> exact = worldPosition();
    return {roundHalfEven(exact.x), roundHalfEven(exact.y)};
}
