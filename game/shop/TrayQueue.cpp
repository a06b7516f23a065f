/*
 * Builds a tray queue that remembers whether it was made for a holder, and connects handlers to
 * its two signals.
 */
#include "game/shop/TrayQueue.h"

#include "game/level/Object.h"

TrayQueue::TrayQueue(Tray* owner, Object* holderObject)
    : tray(owner), holder(holderObject), boundToHolder(holderObject != nullptr) {}

TrayQueue::~TrayQueue() = default;

bool TrayQueue::isHeldBy(const Object* object) const {
    // A bound queue whose holder died matches neither null nor any object, so Tray::getQueue makes
    // a new one.
    if (!object) return !boundToHolder;
    return boundToHolder && getHolder() == object;
}

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection TrayQueue::connectIngredientsCleared(const std::function<bool(bool)>& slot) {
    return ingredientsCleared.connect(slot);
}

boost::signals2::connection TrayQueue::connectIngredientCommitted(
    const std::function<bool(const QV::utf8string&)>& slot) {
    return ingredientCommitted.connect(slot);
}
#pragma GCC diagnostic pop
