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

TrayQueue* Tray::getQueue(Object* holder) {
    for (const boost::shared_ptr<TrayQueue>& queue : queues) {
        if (queue->isHeldBy(holder)) return queue.get();
    }
    queues.push_back(boost::make_shared<TrayQueue>(this, holder));
    return queues.back().get();
}
