/*
 * Tracks a station's incoming and placed characters in counted lists, checks capacity against
 * maxOccupants, and calls the character's Lua hook after each change of list. Lists are compared
 * by address, and a character sits in at most one of them, since comeIn refuses anyone counted and
 * place moves a character from incoming to occupants.
 */
#include "game/shop/Station.h"

#include <algorithm>

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Character.h"

namespace {

using Characters = QV::QVVector<QV::SmartPtr<Character>>;

bool holds(const Characters& list, const Character* character) {
    return std::any_of(list.begin(), list.end(),
                       [character](const QV::SmartPtr<Character>& held) { return held.get() == character; });
}

void eraseFirst(Characters& list, const Character* character) {
    auto it = std::find_if(list.begin(), list.end(),
                           [character](const QV::SmartPtr<Character>& held) { return held.get() == character; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

Station::Station() { setAcceptingTasks(false); }

Station::~Station() = default;

Character* Station::getOccupant(int32_t index) const {
    if (index < 0 || index >= occupants.size()) return nullptr;
    return occupants[index].get();
}

bool Station::isIncoming(const Character* character) const { return holds(incoming, character); }

bool Station::isPlaced(const Character* character) const { return holds(occupants, character); }

bool Station::isFullyOccupiedFor(const Character* character) const {
    // A character already counted never finds the station full, even at maxOccupants.
    if (isIncoming(character) || isPlaced(character)) return false;
    // Incoming characters fill places too: with maxOccupants 1, one on its way makes the station
    // full for every other character.
    return incoming.size() + occupants.size() >= maxOccupants;
}

bool Station::canPlace(Character* character) const {
    // A lock on the station's own actor blocks every placement, counted or not.
    if (getLockCount() > 0) return false;
    return !isFullyOccupiedFor(character);
}

void Station::comeIn(Character* character) {
    if (!character || isIncoming(character) || isPlaced(character)) return;
    incoming.push_back(QV::SmartPtr<Character>(character));
    callCharacterHook(character, "onComeToStation");
}

void Station::place(Character* character) {
    if (!character || isPlaced(character)) return;
    // A character placed without comeIn is placed as well; eraseFirst then finds nothing.
    eraseFirst(incoming, character);
    occupants.push_back(QV::SmartPtr<Character>(character));
    callCharacterHook(character, "onEnterStation");
}

bool Station::leave(Character* character) {
    if (!character || !isPlaced(character)) return false;
    QV::SmartPtr<Character> keep(character);  // the list held it
    eraseFirst(occupants, character);  // a character stands at most once in the list
    callCharacterHook(character, "onLeaveStation");
    return true;
}

void Station::callCharacterHook(Character* character, const char* name) {
    // The hook runs scripts, which may drop either side.
    QV::SmartPtr<QV::GameNode> keepStation(this);
    QV::SmartPtr<QV::GameNode> keepCharacter(character);
    QV::LuaVar table = character->getLuaTable();
    // A character without a Lua table gets no hook call.
    if (!table.isTable()) return;
    table[name].callMethod(getLuaTable());
}
