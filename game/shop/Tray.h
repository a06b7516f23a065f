#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Object.h"
#include "game/shop/PropagatableSignal.h"
#include "game/shop/TrayQueue.h"

namespace QV {
class GameNode;
class LuaState;
class Sprite;
}  // namespace QV

// The level object on which the hero carries products. What it has so far: its size, whether it
// is shown (the active flag: only a shown tray has its image and takes part in play), whether it
// is the level's main tray, its image by size, one queue per holder, and its products in tray
// order with a signal as each arrives and one as each leaves (handlers answer true to take the
// event, which stops the emission). Its hit test is the level sprite's (SpriteExt::isInside,
// with the point the level picks its objects with). The level makes its main tray from the
// description and more through Lua "addTray", and changes shown, maxSize and mainTray directly,
// then calls updateTrayImage. Registered as "Tray" (base "Object") with the property "maxSize".
// Owned like Object; owns its queues and holds its products. Main thread only.
class Tray : public Object {
public:
    static constexpr const char* kClassName = "Tray";
    static constexpr int32_t kDefaultMaxSize = 3;

    // Shown, not the main tray, size 3, clickable, without a hover cursor.
    Tray();
    ~Tray() override;

    // ---- Tray
    // While shown the image "tray" + maxSize + ":gamescene" (none when that resource is
    // missing); while hidden no image.
    void updateTrayImage();
    // The product layout: stacked upwards from the image's bottom for a tray beside a side bar,
    // in a row for one above a bottom bar. Sets where the first product goes and the step to the
    // next one; the level calls it from its layout, after the tray's image is set.
    void setVerticalLayout(bool value);
    // The queue of that holder (nobody for null), appended when there is none. Never null; the
    // queue stays at its address while the tray lives.
    TrayQueue* getQueue(Object* holder);
    // In the order they were made.
    const QV::QVVector<boost::shared_ptr<TrayQueue>>& getQueues() const { return queues; }

    // ---- Products (entries named by their product names), oldest first
    // Appended at the end, then productAdded(entry). Nothing for null.
    void appendProduct(QV::Sprite* entry);
    // The entry's first occurrence leaves the list (the others keep their order), then
    // productRemoved(entry, target); announced also when the entry was not on the tray.
    void removeProduct(QV::Sprite* entry, QV::GameNode* target);
    // removeProduct(entry, target) for each entry in the given order.
    void removeProductsToTarget(const QV::QVVector<QV::SmartPtr<QV::Sprite>>& entries, QV::GameNode* target);
    const QV::QVVector<QV::SmartPtr<QV::Sprite>>& getProducts() const { return products; }
    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectProductAdded(const std::function<bool(QV::Sprite*)>& slot);
    boost::signals2::connection connectProductRemoved(const std::function<bool(QV::Sprite*, QV::GameNode*)>& slot);

    // The Lua class "Tray" (base "Object"), in TrayLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order; the level writes shown, maxSize and mainTray.
    QV::QVVector<QV::SmartPtr<QV::Sprite>> products;
    QV::QVVector<boost::shared_ptr<TrayQueue>> queues;
    int32_t maxSize = kDefaultMaxSize;  // product slots
    bool shown = true;
    bool mainTray = false;
    bool vertical = false;
    QV::Point_t<float> stepOffset{95.0f, 0.0f};    // from one product slot to the next
    QV::Point_t<float> basePosition{70.0f, 66.0f};  // the first product slot
    PropagatableSignal<QV::Sprite*> productAdded;
    PropagatableSignal<QV::Sprite*, QV::GameNode*> productRemoved;
};
