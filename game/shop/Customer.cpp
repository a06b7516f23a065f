#include "game/shop/Customer.h"

#include "game/shop/CustomerGroup.h"

Customer::Customer() { setLuaClass(kClassName); }

Customer::~Customer() = default;

CustomerGroup* Customer::getGroup() const { return group.lock().get(); }

void Customer::setGroup(CustomerGroup* value) { group = value; }
