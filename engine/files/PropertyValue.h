#pragma once
#include "engine/files/Property.h"

namespace QV {

// A leaf: a named text with a type label ("Integer", "Boolean", "String", ... or none), or a
// comment, whose name and value both hold the comment text.
class PropertyValue : public AbstractProperty {
public:
    // A typed value.
    PropertyValue(const utf8string& name, const utf8string& typeName, const utf8string& value);
    // Keeps a text literal third argument from choosing the constructor below.
    PropertyValue(const utf8string& name, const utf8string& typeName, const char* value)
        : PropertyValue(name, typeName, utf8string(value)) {}
    // Typed "String", or untyped (no type name) when untyped is set.
    PropertyValue(const utf8string& name, const utf8string& value, bool untyped);
    // A comment.
    explicit PropertyValue(const utf8string& comment);

    // AbstractProperty
    PropertyPtr clone() const override;  // a comment stays a comment
    bool assign(const PropertyPtr& other) override;
    utf8string getText() const override { return value; }

    // PropertyValue
    const utf8string& getValue() const { return value; }
    void setValue(const utf8string& text) { value = text; }
    bool isComment() const { return kind == kComment; }
    // Decimal, or hexadecimal after "#" or "0x"; "," groups digits and is skipped; decimals beyond
    // the int range saturate. 0 for text that does not start with a number.
    int toInt() const;
    // Read as the C format "%f" reads it; 0 for text that does not start with a number.
    float toFloat() const;

private:
    utf8string value;
};

using PropertyValuePtr = boost::shared_ptr<PropertyValue>;
// Empty when the property is empty or not a value.
PropertyValuePtr toPropertyValue(const PropertyPtr& property);

}  // namespace QV
