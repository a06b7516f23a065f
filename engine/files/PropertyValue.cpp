/*
 * Implements the leaf property. The constructors choose its kind (value or comment) and its type
 * label for AbstractProperty, while clone and assign carry the text along with whatever the base
 * copies. toInt sends "#" and "0x" text through parseHexInt, and other text through strtoll once
 * every comma is removed. toFloat leaves the reading to sscanf.
 */
#include "engine/files/PropertyValue.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <boost/make_shared.hpp>

namespace QV {
namespace {

// The low 32 bits of a hexadecimal number ("#ffffffff" is -1, a colour's way); a positive value
// that does not fit saturates instead of wrapping around.
int parseHexInt(const char* digits) {
    char* end = nullptr;
    // strtoull skips leading white space and accepts a sign, and it negates a "-" number modulo
    // 2^64, so "-1" comes back with all bits set and its low 32 bits give -1.
    const unsigned long long number = std::strtoull(digits, &end, 16);
    if (end == digits) return 0;
    const char* first = digits;
    while (*first == ' ' || (*first >= '\t' && *first <= '\r')) ++first;
    const bool negative = *first == '-';
    const uint32_t bits = (!negative && number > 0xFFFFFFFFull) ? 0xFFFFFFFFu : static_cast<uint32_t>(number);
    return static_cast<int>(bits);
}

}  // namespace

PropertyValue::PropertyValue(const utf8string& name, const utf8string& typeName, const utf8string& value)
    : AbstractProperty(kValue, typeName, name), value(value) {}

PropertyValue::PropertyValue(const utf8string& name, const utf8string& value, bool untyped)
    : AbstractProperty(kValue, untyped ? utf8string() : utf8string("String"), name), value(value) {}

PropertyValue::PropertyValue(const utf8string& comment) : AbstractProperty(kComment, {}, comment), value(comment) {}

PropertyPtr PropertyValue::clone() const {
    auto copy = boost::make_shared<PropertyValue>(name, typeName, value);
    // The three-argument constructor always makes a value, so the kind is copied afterwards to
    // keep a cloned comment a comment.
    copy->kind = kind;
    return copy;
}

bool PropertyValue::assign(const PropertyPtr& other) {
    if (!AbstractProperty::assign(other)) return false;
    value = static_cast<const PropertyValue&>(*other).value;
    return true;
}

// Data files are not localised: the digit grouping is always ",", whatever the player's language.
int PropertyValue::toInt() const {
    const std::string& bytes = value.str();
    if (bytes.empty()) return 0;
    if (bytes[0] == '#') return parseHexInt(bytes.c_str() + 1);
    // "0x" on its own is too short and falls through to decimal, where strtoll reads the "0" and
    // gives 0.
    if (bytes.size() >= 3 && bytes[0] == '0' && (bytes[1] == 'x' || bytes[1] == 'X')) {
        return parseHexInt(bytes.c_str() + 2);
    }
    std::string plain;
    plain.reserve(bytes.size());
    for (char c : bytes) {
        if (c != ',') plain += c;
    }
    char* end = nullptr;
    // Example: "1,234,567" becomes "1234567" and gives 1234567; "99999999999" is clamped to
    // INT_MAX.
    const long long number = std::strtoll(plain.c_str(), &end, 10);
    if (end == plain.c_str()) return 0;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

float PropertyValue::toFloat() const {
    float number = 0;
    // sscanf skips leading white space and stops at the first character that cannot continue the
    // number, so "2.5m" gives 2.5.
    if (std::sscanf(value.c_str(), "%f", &number) != 1) return 0;
    return number;
}

PropertyValuePtr toPropertyValue(const PropertyPtr& property) {
    return boost::dynamic_pointer_cast<PropertyValue>(property);
}

}  // namespace QV
