#pragma once
#include <cstdint>

#include "engine/core/Interface.h"
#include "engine/core/utf8string.h"

class CustomerGroupHandler;
class DeliverFloaterSequence;
class Object;
class ProductCatalogue;
class SpriteExt;
class Tray;

// What the shop's people and stations ask of the running shift, beside what every level offers.
// The shift level implements it; the shop finds it by a run-time cast of the current level
// (getShopShift in ShopQueries.h), so it is absent while the running level is no shift. Members
// arrive with the shop classes that call them. Main thread only.
class iShopShift : public QV::Interface {
public:
    ~iShopShift() override = default;

    // The shift's product catalogue (the orders check names and find icons in it), and the
    // resource section of the product icons (empty when the level names none).
    virtual const ProductCatalogue& getProductCatalogue() const = 0;
    virtual QV::utf8string iconSection() const = 0;
    // Asks the shift to send its characters out once more when, at its end, all have gone;
    // asking again before then changes nothing.
    virtual void requestExitAllCharacters() = 0;

    // ---- Serving customers. The bodies here are the answers without a shift: no tray, no
    // floaters, no chains, no tutorial.
    // The tray that serves the character; null when none does. Borrowed.
    virtual Tray* findTrayHolder(Object* /*character*/) const { return nullptr; }
    // Whether a customer of the shift has placed an order yet (the order task marks it); until
    // then the first customer thinks for the level's "firstCustomerThinkTime".
    virtual bool isFirstOrderPlaced() const { return false; }
    virtual void markFirstOrderPlaced() {}
    // The money chain (customers served in a row) and the inspiration chain (attention
    // deliveries in a row), each raised by one.
    virtual int32_t getCustomerChain() const { return 0; }
    virtual void raiseCustomerChain() {}
    virtual int32_t getInspirationChain() const { return 0; }
    virtual void raiseInspirationChain() {}
    // The delivery floater sequences of ordinary and of attention products: a new one opened in
    // place of the open one; the open one (null while none is); shown and closed.
    virtual void beginDeliverSequence() {}
    virtual void beginSecondDeliverSequence() {}
    virtual DeliverFloaterSequence* openDeliverSequence() const { return nullptr; }
    virtual DeliverFloaterSequence* openSecondDeliverSequence() const { return nullptr; }
    virtual void flushDeliverSequence() {}
    virtual void flushSecondDeliverSequence() {}
    // The checkout floaters (amount, combo bonus, combo count) above the node.
    virtual void floaterPositionFor(SpriteExt* /*node*/, int32_t /*amount*/, int32_t /*comboBonus*/,
                                    int32_t /*comboCount*/) {}
    // Whether the shift runs its tutorial (the attention requests then wait at half time).
    virtual bool isTutorialActive() const { return false; }

    // ---- Staff and the hero. The bodies here are the answers without a shift.
    // States 2 to 7: from the shift's start until it is finishing.
    virtual bool isShiftActive() const { return false; }
    // States 6 to 11: the shift is ending or over.
    virtual bool hasShiftFinished() const { return false; }
    // A staff member of that helper type ("cleaner", "entertainer") is going away: the shift
    // forgets the one it publishes under that name.
    virtual void releaseStaffMember(const QV::utf8string& /*helperType*/) {}

    // ---- Customers leaving. The bodies here are the answers without a shift.
    // The exit a leaving customer takes (an index below the first area's exit count).
    virtual int32_t randomExitIndex() const { return 0; }
    // The cloth drop point, where a customer who leaves with delivered clothes drops them
    // first; null without one. Borrowed.
    virtual CustomerGroupHandler* discardedClothHandler() const { return nullptr; }

protected:
    iShopShift() = default;
    iShopShift(const iShopShift&) = default;
    iShopShift& operator=(const iShopShift&) = default;
};
