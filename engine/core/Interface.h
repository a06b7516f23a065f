#pragma once

namespace QV {

// Root of every polymorphic engine class. Script bindings find the native object behind a Lua
// value as an Interface and reach its real class with a dynamic cast, so every class that
// scripts can touch has Interface among its bases. Carries nothing but the virtual destructor.
class Interface {
public:
    virtual ~Interface() = default;

protected:
    Interface() = default;
    Interface(const Interface&) = default;
    Interface& operator=(const Interface&) = default;
};

}  // namespace QV
