/*
 * Implements the tray's image, layout, per-holder queues and product list. Adding or removing a
 * product changes the list first and then emits the matching signal. Both hold strong references
 * to the tray and the entry, so handlers that run scripts cannot free them mid-call.
 */
#include "game/shop/Tray.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>

#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"

Tray::Tray() {
    setLuaClass(kClassName);
    // Pointing at the tray keeps the ordinary cursor.
    cursorHandle.setCursorId(0);
    clickable = true;
    updateAppearance();
}

Tray::~Tray() = default;

void Tray::updateTrayImage() {
    if (!shown) {
        setImage({});
        return;
    }
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    // maxSize picks the image: size 3 loads "tray3:gamescene".
    setImage(resources ? resources->getImage("tray" + std::to_string(maxSize) + ":gamescene") : nullptr);
}

void Tray::setVerticalLayout(bool value) {
    vertical = value;
    if (vertical) {
        stepOffset = {0.0f, -95.0f};
        // Depends on the current image height: with a height of 300 the first slot is (65, 230)
        // and the next one is 95 above it, at (65, 135).
        basePosition = {65.0f, getHeight() - 70.0f};
    } else {
        stepOffset = {95.0f, 0.0f};
        basePosition = {70.0f, 66.0f};
    }
}

TrayQueue* Tray::getQueue(Object* holder) {
    for (const boost::shared_ptr<TrayQueue>& queue : queues) {
        // A bound queue whose holder has died matches no later request, so such a request appends
        // a fresh queue; queues are never removed here.
        if (queue->isHeldBy(holder)) return queue.get();
    }
    queues.push_back(boost::make_shared<TrayQueue>(this, holder));
    return queues.back().get();
}

void Tray::appendProduct(QV::Sprite* entry) {
    if (!entry) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // the handlers run scripts
    QV::SmartPtr<QV::Sprite> held(entry);
    products.push_back(held);
    // Emitted after the push, so handlers already see the entry in getProducts.
    productAdded(entry);
}

void Tray::removeProduct(QV::Sprite* entry, QV::GameNode* target) {
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::SmartPtr<QV::Sprite> held(entry);  // the list may have held the last count
    auto it = std::find_if(products.begin(), products.end(),
                           [entry](const QV::SmartPtr<QV::Sprite>& product) { return product.get() == entry; });
    // Only the first pointer-equal entry is erased; a duplicate stays on the tray.
    if (it != products.end()) products.erase(it);
    productRemoved(entry, target);
}

void Tray::removeProductsToTarget(const QV::QVVector<QV::SmartPtr<QV::Sprite>>& entries, QV::GameNode* target) {
    QV::SmartPtr<QV::GameNode> keepTarget(target);
    // A copy: the handlers may change the caller's list.
    const QV::QVVector<QV::SmartPtr<QV::Sprite>> listed = entries;
    for (const QV::SmartPtr<QV::Sprite>& entry : listed) removeProduct(entry.get(), target);
}

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection Tray::connectProductAdded(const std::function<bool(QV::Sprite*)>& slot) {
    return productAdded.connect(slot);
}

boost::signals2::connection Tray::connectProductRemoved(const std::function<bool(QV::Sprite*, QV::GameNode*)>& slot) {
    return productRemoved.connect(slot);
}
#pragma GCC diagnostic pop
