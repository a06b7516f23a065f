/*
 * Construction only: each new instance is bound to its Lua class.
 */
#include "game/shop/DiscardedClothQueue.h"

DiscardedClothQueue::DiscardedClothQueue() { setLuaClass(kClassName); }

DiscardedClothQueue::~DiscardedClothQueue() = default;
