/*
 * Implements the ordered list property. Every add helper builds a child and passes it through the
 * virtual add, which appends it, so an override of add sees each child. clone deep-copies the
 * children, while assign shares the other vector's child pointers.
 */
#include "engine/files/PropertyVector.h"

#include <boost/make_shared.hpp>

#include "engine/files/PropertyNode.h"
#include "engine/files/PropertyValue.h"

namespace QV {

PropertyVector::PropertyVector(const utf8string& name) : AbstractProperty(kVector, "Vector", name) {}

PropertyPtr PropertyVector::clone() const {
    auto copy = boost::make_shared<PropertyVector>(name);
    copy->typeName = typeName;
    // Each child is cloned, so the copy shares no child with the original, unlike after assign.
    for (const PropertyPtr& child : children) copy->add(child->clone());
    return copy;
}

bool PropertyVector::assign(const PropertyPtr& other) {
    if (!AbstractProperty::assign(other)) return false;
    children = static_cast<const PropertyVector&>(*other).children;
    return true;
}

PropertyPtr PropertyVector::add(const PropertyPtr& child) {
    // A null child is left out but still returned, so the caller gets back the empty pointer it
    // passed.
    if (child) children.push_back(child);
    return child;
}

PropertyVectorPtr PropertyVector::addVector(const utf8string& childName) {
    auto child = boost::make_shared<PropertyVector>(childName);
    add(child);
    return child;
}

boost::shared_ptr<PropertyNode> PropertyVector::addNode(const utf8string& childName, const utf8string& childType) {
    auto child = boost::make_shared<PropertyNode>(childName, childType);
    add(child);
    return child;
}

boost::shared_ptr<PropertyValue> PropertyVector::addValue(std::unique_ptr<PropertyValue> value) {
    if (!value) return {};
    // Ownership moves from the unique_ptr into a shared_ptr, which the vector and the caller then
    // hold together.
    boost::shared_ptr<PropertyValue> owned(value.release());
    add(owned);
    return owned;
}

boost::shared_ptr<PropertyValue> PropertyVector::addBool(bool truth) {
    auto child = boost::make_shared<PropertyValue>(utf8string(), "Boolean", truth ? "true" : "false");
    add(child);
    return child;
}

void PropertyVector::clear() { children.clear(); }

PropertyVectorPtr toPropertyVector(const PropertyPtr& property) {
    return boost::dynamic_pointer_cast<PropertyVector>(property);
}

}  // namespace QV
