#include "game/shop/Character.h"

namespace {

constexpr float kDefaultWalkSpeed = 600.0f;

}  // namespace

Character::Character() { setLuaClass(kClassName); }

Character::~Character() = default;

void Character::setDirection(int32_t d) {
    if (d < kUp || d > kRight) return;
    direction = d;
}

void Character::updateWalkSpeed() {
    walkSpeed = calcValue(getLockCount() > 0 ? "animationWalkSpeed" : "walkSpeed", kDefaultWalkSpeed);
}
