#include "game/shop/StationaryCharacter.h"

StationaryCharacter::StationaryCharacter() { setLuaClass(kClassName); }

StationaryCharacter::~StationaryCharacter() = default;
