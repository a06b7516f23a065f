#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Interface.h"
#include "engine/core/utf8string.h"

class Customer;

// What a station that takes customer groups offers: it takes the customers of an arriving group
// one by one, names itself, and says how many customers of a new group it can take now. Stations
// implement it beside their node classes; the level finds them by a run-time cast of its nodes.
// Groups and customers refer to a handler only through WeakRef, which reads as none once the
// handler is destroyed. Main thread only.
class CustomerGroupHandler : public QV::Interface {
public:
    // A non-owning reference that reads as null once its handler is destroyed (a station purged
    // while a group or a script still refers to it). Works for any handler, node or not.
    class WeakRef {
    public:
        WeakRef() = default;
        WeakRef(std::nullptr_t) {}
        WeakRef(CustomerGroupHandler* value) { *this = value; }
        WeakRef& operator=(CustomerGroupHandler* value) {
            handler = value;
            alive = value ? value->lifetime() : std::weak_ptr<const bool>();
            return *this;
        }
        WeakRef& operator=(std::nullptr_t) { return *this = static_cast<CustomerGroupHandler*>(nullptr); }

        // The handler while it lives, else null. Borrowed.
        CustomerGroupHandler* get() const { return alive.expired() ? nullptr : handler; }
        explicit operator bool() const { return get() != nullptr; }
        bool operator==(std::nullptr_t) const { return get() == nullptr; }
        bool operator==(const CustomerGroupHandler* other) const { return get() == other; }

    private:
        CustomerGroupHandler* handler = nullptr;
        std::weak_ptr<const bool> alive;
    };

    ~CustomerGroupHandler() override = default;

    // The station takes one customer of a group (borrowed for the call). Nothing here.
    virtual void handleCustomer(Customer* /*customer*/) {}
    // The name of the handling station.
    virtual QV::utf8string getHandlerName() const = 0;
    // How many customers of a new group the station can take now: none here.
    virtual int32_t getFreePlaces() const { return 0; }

protected:
    CustomerGroupHandler() = default;
    // A copy is another handler: references to the original do not see it.
    CustomerGroupHandler(const CustomerGroupHandler&) : QV::Interface() {}
    CustomerGroupHandler& operator=(const CustomerGroupHandler&) { return *this; }

private:
    // Made on the first weak reference; its end, in this destructor, is what the references see.
    std::shared_ptr<const bool> lifetime() {
        if (!token) token = std::make_shared<const bool>(true);
        return token;
    }

    std::shared_ptr<const bool> token;
};
