#include "game/shop/KavCharacter.h"

KavCharacter::KavCharacter() { setLuaClass(kClassName); }

KavCharacter::~KavCharacter() = default;
