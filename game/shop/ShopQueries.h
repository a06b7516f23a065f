#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

class Character;
class Level;
class QueuePosition;
class QueueStation;
class iShopShift;

// The level's searches typed for the shop: the level itself knows its objects only as Object.
// Each takes the level to search (none for null) and answers borrowed pointers, null when
// nothing matches. Main thread only.

// The current level as a shift; null without a level or when it is no shift.
iShopShift* getShopShift();
// The first Character of that name in the level's game layer (depth first).
Character* getCharacter(const Level* level, const QV::utf8string& name);
// Appends every Character of the game layer's subtree, in search order; their number.
int32_t collectCharacters(const Level* level, QV::QVVector<Character*>& out);
// The level's hero when it is a Character.
Character* getHeroCharacter(const Level* level);
// The first QueueStation among the game layer's direct children whose queue holds the position.
QueueStation* findQueueStationOf(const Level* level, const QueuePosition* position);
