#include "game/shop/Character.h"

Character::Character() { setLuaClass(kClassName); }

Character::~Character() = default;
