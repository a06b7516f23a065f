#pragma once
#include "engine/core/Interface.h"
#include "engine/core/utf8string.h"

class ProductCatalogue;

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

protected:
    iShopShift() = default;
    iShopShift(const iShopShift&) = default;
    iShopShift& operator=(const iShopShift&) = default;
};
