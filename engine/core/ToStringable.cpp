/*
 * Turns an object's run-time type name into a short class name and, together with a number derived
 * from the object's address, into the default debug text.
 */
#include "engine/core/ToStringable.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

namespace QV {

utf8string plainClassName(const char* mangledTypeName) {
    if (!mangledTypeName) return utf8string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status);
    // When demangling fails, the raw name is kept; free accepts the null result of a failed call.
    std::string name = (status == 0 && demangled) ? demangled : mangledTypeName;
    std::free(demangled);
    if (name.rfind("class ", 0) == 0) name.erase(0, 6);
    if (name.rfind("QV::", 0) == 0) name.erase(0, 4);
    return utf8string(std::move(name));
}

utf8string ToStringable::toString() const {
    const utf8string name = plainClassName(typeid(*this).name());
    // The most derived object's address, so every base of one object prints the same number.
    const auto address = reinterpret_cast<intptr_t>(dynamic_cast<const void*>(this));
    // Drops the two low bits and keeps 32 of the rest: an object at 0x1000 prints as "0x00000400".
    const auto id = static_cast<uint32_t>(static_cast<uintptr_t>(address >> 2));
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", id);
    return utf8string(name.str() + " " + number);
}

}  // namespace QV
