#include "game/shop/CustomerGroup.h"

#include "engine/lua/LuaVar.h"
#include "game/shop/Customer.h"

CustomerGroup::CustomerGroup() { setLuaClass(kClassName); }

CustomerGroup::~CustomerGroup() = default;

Customer* CustomerGroup::getMainCustomer() const { return customers.empty() ? nullptr : customers[0].lock().get(); }

void CustomerGroup::addCustomer(Customer* customer) {
    if (!customer) return;
    customers.push_back(QV::WeakPtr<Customer>(customer));
    customer->setGroup(this);
    if (!table.isTable()) return;
    QV::LuaVar list = table.getField("customers");
    if (!list.isTable()) {
        list = table.newTable();
        table.setNamedField("customers", list);
    }
    list.appendObject(customer);
    table["size"] = QV::LuaVar::fromNumber(table.getState(), customers.size());
}
