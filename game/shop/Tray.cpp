#include "game/shop/Tray.h"

#include <boost/make_shared.hpp>

#include <string>

#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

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
    setImage(resources ? resources->getImage("tray" + std::to_string(maxSize) + ":gamescene") : nullptr);
}

void Tray::setVerticalLayout(bool value) {
    vertical = value;
    if (vertical) {
        stepOffset = {0.0f, -95.0f};
        basePosition = {65.0f, getHeight() - 70.0f};
    } else {
        stepOffset = {95.0f, 0.0f};
        basePosition = {70.0f, 66.0f};
    }
}

TrayQueue* Tray::getQueue(Object* holder) {
    for (const boost::shared_ptr<TrayQueue>& queue : queues) {
        if (queue->isHeldBy(holder)) return queue.get();
    }
    queues.push_back(boost::make_shared<TrayQueue>(this, holder));
    return queues.back().get();
}
