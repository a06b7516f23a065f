#pragma once
#include "engine/core/utf8string.h"

namespace QV {

// Something that can describe itself in log lines and debug output. The default text is the
// class name and a number identifying the object; classes override it with something better.
class ToStringable {
public:
    virtual ~ToStringable() = default;
    // Default: "<Class> 0x<8 upper-case hex digits>", the class name without a "QV::" prefix.
    virtual utf8string toString() const;
};

// The run-time class name of an object of this type name, demangled, with a leading "class "
// and then a leading "QV::" removed.
utf8string plainClassName(const char* mangledTypeName);

}  // namespace QV
