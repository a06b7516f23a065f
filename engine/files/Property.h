#pragma once
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "engine/core/BaseObject.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"

namespace QV {
class AbstractProperty;
using PropertyPtr = boost::shared_ptr<AbstractProperty>;

// One entry of a property tree read from (or written to) XML: a comment, a text value, a vector
// or a node. Values are kept as texts; the type name is only a label. Owned through boost shared
// pointers by the node or vector that holds it. Main thread only; no locking.
class AbstractProperty : public BaseObject, public ToStringable {
public:
    enum Kind : int32_t { kComment = 1, kValue = 2, kVector = 3, kNode = 4 };

    ~AbstractProperty() override = default;

    // A deep copy of the same class; children are cloned too.
    virtual PropertyPtr clone() const = 0;
    // Takes over the other property's kind, type name, name and class-specific data (children are
    // then shared, not copied). False, with nothing changed, when other is empty or of another class.
    virtual bool assign(const PropertyPtr& other);
    // A value's text; empty for every other kind.
    virtual utf8string getText() const { return {}; }

    int32_t getKind() const { return kind; }
    // The XML element name ("Integer", "Vector", "root", ...); empty for untyped values and comments.
    const utf8string& getTypeName() const { return typeName; }
    void setTypeName(const utf8string& type) { typeName = type; }
    // The "id" of the property; may be empty.
    const utf8string& getName() const { return name; }
    void setName(const utf8string& newName) { name = newName; }

protected:
    AbstractProperty(int32_t kind, const utf8string& typeName, const utf8string& name)
        : kind(kind), typeName(typeName), name(name) {}
    // Whether other is exactly of this object's class.
    bool sameClass(const AbstractProperty& other) const;

    int32_t kind;
    utf8string typeName;
    utf8string name;
};

}  // namespace QV
