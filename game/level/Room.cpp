/*
 * Gives Room its own Lua class name over Area's behaviour.
 */
#include "game/level/Room.h"

Room::Room() { setLuaClass(kClassName); }

Room::~Room() = default;
