#pragma once
#include <cstdint>

#include "engine/core/Interface.h"
#include "engine/core/utf8string.h"

class Customer;

// What a station that takes customer groups offers: it takes the customers of an arriving group
// one by one, names itself, and says how many customers of a new group it can take now. Stations
// implement it beside their node classes; the level finds them by a run-time cast of its nodes.
// Main thread only.
class CustomerGroupHandler : public QV::Interface {
public:
    ~CustomerGroupHandler() override = default;

    // The station takes one customer of a group (borrowed for the call). Nothing here.
    virtual void handleCustomer(Customer* /*customer*/) {}
    // The name of the handling station.
    virtual QV::utf8string getHandlerName() const = 0;
    // How many customers of a new group the station can take now: none here.
    virtual int32_t getFreePlaces() const { return 0; }

protected:
    CustomerGroupHandler() = default;
    CustomerGroupHandler(const CustomerGroupHandler&) = default;
    CustomerGroupHandler& operator=(const CustomerGroupHandler&) = default;
};
