/*
 * Each tick, keeps the hero's carrying flag in step with the shift tray. That cached flag, not the
 * tray itself, decides whether the tray pose joins the animation parts.
 */
#include "game/shop/Hero.h"

#include "game/shop/Tray.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/iShopShift.h"

Hero::Hero() { setLuaClass(kClassName); }

Hero::Hero(const Hero& other) : KavCharacter(other), trayHasProducts(other.trayHasProducts) {
    setLuaClass(kClassName);
}

Hero::~Hero() = default;

void Hero::tick(int32_t elapsedMs) {
    KavCharacter::tick(elapsedMs);
    iShopShift* shift = getShopShift();
    const Tray* tray = shift ? shift->findTrayHolder(this) : nullptr;
    if (!tray) return;
    const bool holds = !tray->getProducts().empty();
    // The animation is replayed only on a change, so steady ticks leave it running undisturbed.
    if (holds == trayHasProducts) return;
    trayHasProducts = holds;
    // The pose is part of the composed name: the current animation is resolved again.
    replayCurrentAnimation();
}

void Hero::collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) {
    KavCharacter::collectAnimationParts(name, parts);
    // A lock count of one or more means a scripted animation holds the hero, so no tray part is
    // added.
    if (!trayHasProducts || getLockCount() >= 1) return;
    const iShopShift* shift = getShopShift();
    if (shift && !shift->hasShiftFinished()) parts.parts.push_back({kTrayPart, kTrayFlags});
}

QV::SmartPtr<KavCharacter> Hero::cloneCharacter() const { return QV::SmartPtr<KavCharacter>(new Hero(*this)); }
