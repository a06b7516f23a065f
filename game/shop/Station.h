#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Object.h"

class Character;
class Queue;

// A level object where characters are served: a character comes in (announced, on its way), is
// placed (it occupies the station) and leaves. What it has so far: the lists of incoming and
// placed characters against a maximum, whether one more may be placed, and the character's Lua
// hooks "onComeToStation", "onEnterStation" and "onLeaveStation" called with the station at
// each step. Never takes tasks of its own. Keeps Object's Lua class until it has its own. Owned
// like Object; holds its characters counted. Main thread only.
class Station : public Object {
public:
    Station();
    ~Station() override;

    // ---- Object
    bool isStation() const override { return true; }

    // ---- Station, in the order derived classes override them
    // The placed character at that index (from 0); null outside the list.
    virtual Character* getOccupant(int32_t index) const;
    // A placed character leaves: out of the list, then its Lua "onLeaveStation"(station). False
    // (and nothing else) for a character that is not placed.
    virtual bool leave(Character* character);
    // False while the station's own actor is locked or when it is full for the character.
    virtual bool canPlace(Character* character) const;
    // The queue that feeds the station: none here.
    virtual Queue* getQueue() const { return nullptr; }

    // ---- Station
    // A character on its way: appended to the incoming list, then its Lua
    // "onComeToStation"(station). Nothing for null or a character already counted.
    void comeIn(Character* character);
    // The character occupies the station: out of the incoming list, into the placed one, then its
    // Lua "onEnterStation"(station). Nothing for null or a character already placed.
    void place(Character* character);
    // Whether incoming and placed characters fill maxOccupants and this character is not one
    // of them.
    bool isFullyOccupiedFor(const Character* character) const;
    bool isIncoming(const Character* character) const;
    bool isPlaced(const Character* character) const;

    // Fields in their order.
    QV::QVVector<QV::SmartPtr<Character>> occupants;
    QV::QVVector<QV::SmartPtr<Character>> incoming;
    int32_t maxOccupants = 1;

private:
    // The character's table's function of that name called with the character and this station.
    void callCharacterHook(Character* character, const char* name);
};
