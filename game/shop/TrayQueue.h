#pragma once
#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/Interface.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "game/shop/PropagatableSignal.h"

class Object;
class Tray;

// A tray's bookkeeping for one holder: the character who carries or fills the tray, or nobody.
// What it has so far: its tray, its holder, the auto-close timing of the compound under way and
// two signals: its current ingredients were cleared (true when a compound was being assembled),
// and an ingredient was committed (its name for the level's logic); handlers answer true to take
// the event, which stops the emission. Made and owned by its tray (Tray::getQueue), which keeps
// it at a stable address for as long as the tray lives. Holds the holder weakly. Main thread only.
class TrayQueue : public QV::Interface {
public:
    // holder may be null: the queue of nobody.
    TrayQueue(Tray* owner, Object* holderObject);
    ~TrayQueue() override;
    TrayQueue(const TrayQueue&) = delete;
    TrayQueue& operator=(const TrayQueue&) = delete;

    Tray* getTray() const { return tray; }
    // The holder while it lives; null for the queue of nobody and once the holder is gone.
    // Borrowed.
    Object* getHolder() const { return holder.lock().get(); }
    // Whether the queue was made for nobody.
    bool isForNobody() const { return !boundToHolder; }
    // Whether this is the queue of that object: of nobody for null, else of that living holder.
    bool isHeldBy(const Object* object) const;

    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectIngredientsCleared(const std::function<bool(bool)>& slot);
    boost::signals2::connection connectIngredientCommitted(const std::function<bool(const QV::utf8string&)>& slot);

    Tray* tray = nullptr;  // the owner
    QV::WeakPtr<Object> holder;
    bool boundToHolder = false;
    int32_t autoCloseDuration = -1;  // ms; negative: no auto-close
    int32_t autoCloseElapsed = 0;    // ms
    PropagatableSignal<bool> ingredientsCleared;
    PropagatableSignal<const QV::utf8string&> ingredientCommitted;
};
