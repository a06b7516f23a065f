#pragma once
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/core/Interface.h"

namespace QV {

// Root of the engine objects that are not scene nodes (modifiers, resources, managers,
// factories). Owned by boost::shared_ptr; the first shared pointer made for the object becomes
// its weak self-reference, so the object can hand out owners of itself. The counts are boost's
// (thread-safe); the object itself has no lock.
class BaseObject : public Interface, public boost::enable_shared_from_this<BaseObject> {
public:
    BaseObject() = default;
    ~BaseObject() override = default;

    // An owner sharing the live owners' count. Empty, rather than throwing, when no shared
    // pointer owns the object (yet or any more): callers must check.
    boost::shared_ptr<BaseObject> sharedFromThis() { return weakFromThis().lock(); }
    boost::shared_ptr<const BaseObject> sharedFromThis() const { return weakFromThis().lock(); }
    boost::weak_ptr<BaseObject> weakFromThis() { return weak_from_this(); }
    boost::weak_ptr<const BaseObject> weakFromThis() const { return weak_from_this(); }

    // The same owner seen as a derived class; empty when unowned or when the object is not a T.
    template <typename T>
    boost::shared_ptr<T> sharedFromThisAs() {
        return boost::dynamic_pointer_cast<T>(sharedFromThis());
    }

protected:
    // A copy is a new object: it gets its own owner, not the original's.
    BaseObject(const BaseObject&) : Interface(), boost::enable_shared_from_this<BaseObject>() {}
    BaseObject& operator=(const BaseObject&) { return *this; }
};

}  // namespace QV
