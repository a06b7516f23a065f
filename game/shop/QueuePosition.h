#pragma once
#include "engine/core/BaseObject.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaObject.h"
#include "game/level/QueuePlace.h"
#include "game/level/Target.h"

class Character;
class Queue;

// One place of a queue: where a character waits, as a target of its own (an object, such as a
// station, or a point), and the character holding it. Made by its queue, whose lines own it
// through shared pointers (so a Target can name it); holds its queue plainly and its occupant
// weakly: a destroyed occupant leaves the place free. The occupant's own link and this one are
// kept in step by Character::setQueueLink, Character::resetQueueLink and clearOccupant. Main
// thread only.
class QueuePosition : public QV::BaseObject, public QV::LuaObject, public QueuePlace {
public:
    QueuePosition(Queue* owner, const Target& spot);
    ~QueuePosition() override;
    QueuePosition(const QueuePosition&) = delete;
    QueuePosition& operator=(const QueuePosition&) = delete;

    // ---- QueuePlace
    Target getTarget() const override { return target; }

    // ---- QueuePosition
    Queue* getQueue() const { return owner; }
    // The occupant while it lives; null when the place is free.
    QV::SmartPtr<Character> getCharacter() const { return occupant.lock(); }
    bool isOccupied() const { return getCharacter() != nullptr; }
    // Only for Character::setQueueLink, which keeps the character's side.
    void setOccupant(Character* character) { occupant = character; }
    // Forgets the occupant; when the occupant's link still leads here, its link is reset too
    // (which also clears its queue-reached flag).
    void clearOccupant();

    // Fields in their order.
    Target target;
    QV::WeakPtr<Character> occupant;
    Queue* owner = nullptr;
};
