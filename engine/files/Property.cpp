/*
 * Holds the fields shared by every property; assign copies kind, type name and name only between
 * objects whose dynamic classes match by typeid.
 */
#include "engine/files/Property.h"

#include <typeinfo>

namespace QV {

bool AbstractProperty::sameClass(const AbstractProperty& other) const { return typeid(*this) == typeid(other); }

bool AbstractProperty::assign(const PropertyPtr& other) {
    if (!other || !sameClass(*other)) return false;
    kind = other->kind;
    typeName = other->typeName;
    name = other->name;
    return true;
}

}  // namespace QV
