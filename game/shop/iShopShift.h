#pragma once
#include "engine/core/Interface.h"

// What the shop's people and stations ask of the running shift, beside what every level offers.
// The shift level implements it; the shop finds it by a run-time cast of the current level
// (getShopShift in ShopQueries.h), so it is absent while the running level is no shift. Members
// arrive with the shop classes that call them. Main thread only.
class iShopShift : public QV::Interface {
public:
    ~iShopShift() override = default;

protected:
    iShopShift() = default;
    iShopShift(const iShopShift&) = default;
    iShopShift& operator=(const iShopShift&) = default;
};
