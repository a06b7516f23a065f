#include "game/shop/Customer.h"

#include "game/shop/CustomerGroup.h"
#include "game/shop/Order.h"

Customer::Customer() { setLuaClass(kClassName); }

Customer::~Customer() = default;

CustomerGroup* Customer::getGroup() const { return group.lock().get(); }

void Customer::setGroup(CustomerGroup* value) { group = value; }

bool Customer::isGroupHeld() const {
    const CustomerGroup* own = getGroup();
    return own && own->isHeld();
}

bool Customer::hasStepsAfterCurrent() const { return order && order->stepsAfterCurrent() > 0; }

void Customer::setOrder(const boost::shared_ptr<Order>& value) { order = value; }
