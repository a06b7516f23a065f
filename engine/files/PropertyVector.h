#pragma once
#include <memory>

#include "engine/core/QVVector.h"
#include "engine/files/Property.h"

namespace QV {
class PropertyNode;
class PropertyValue;

// An ordered list of properties, typed "Vector". Unlike a node it never replaces a child: every
// add appends, names or not. Owns its children (shared with an assigned copy, if any).
class PropertyVector : public AbstractProperty {
public:
    explicit PropertyVector(const utf8string& name);

    // AbstractProperty
    PropertyPtr clone() const override;
    bool assign(const PropertyPtr& other) override;

    // PropertyVector
    // Appends the child and returns it; an empty pointer adds nothing.
    virtual PropertyPtr add(const PropertyPtr& child);
    virtual boost::shared_ptr<PropertyVector> addVector(const utf8string& name);
    virtual boost::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& typeName);
    // Takes the value over; null adds nothing and returns empty.
    virtual boost::shared_ptr<PropertyValue> addValue(std::unique_ptr<PropertyValue> value);
    // An unnamed "Boolean" value, "true" or "false".
    virtual boost::shared_ptr<PropertyValue> addBool(bool truth);
    virtual void clear();

    const QVVector<PropertyPtr>& getChildren() const { return children; }

private:
    QVVector<PropertyPtr> children;
};

using PropertyVectorPtr = boost::shared_ptr<PropertyVector>;
// Empty when the property is empty or not a vector.
PropertyVectorPtr toPropertyVector(const PropertyPtr& property);

}  // namespace QV
