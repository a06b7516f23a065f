#include "game/shop/TrayQueue.h"

#include "game/level/Object.h"

TrayQueue::TrayQueue(Tray* owner, Object* holderObject)
    : tray(owner), holder(holderObject), boundToHolder(holderObject != nullptr) {}

TrayQueue::~TrayQueue() = default;

bool TrayQueue::isHeldBy(const Object* object) const {
    if (!object) return !boundToHolder;
    return boundToHolder && getHolder() == object;
}
