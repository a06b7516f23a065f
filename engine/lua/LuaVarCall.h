#pragma once
// The variadic call of LuaVar; included at the end of LuaVar.h.
#include <cstddef>
#include <type_traits>

#include "engine/lua/LuaVar.h"

namespace QV {

// One call into Lua being assembled on the stack: the function first, then each argument, then
// run() makes the engine's protected call. Lives only for the length of one call expression; an
// instance that never runs puts the stack back as it found it. Main thread only.
class LuaCallArgs {
public:
    explicit LuaCallArgs(const LuaVar& function);
    explicit LuaCallArgs(const LuaTableRef& field);  // the value of table[key]
    ~LuaCallArgs();
    LuaCallArgs(const LuaCallArgs&) = delete;
    LuaCallArgs& operator=(const LuaCallArgs&) = delete;

    // Values of another state (or none) go in as nil.
    void add(const LuaVar& value);
    void add(const LuaTableRef& field);
    void add(const utf8string& text);
    void add(const char* text);  // null goes in as nil
    void addBool(bool value);
    void addNumber(double value);
    void addObject(const LuaObject* object);  // its table, nil for null
    void addNil();

    template <typename T>
    void addArg(const T& value);

    // Nil on any failure; two or more results are packed into an array table unless firstOnly.
    LuaVar run(bool firstOnly = false);

private:
    LuaState* state = nullptr;
    int base = 0;
    int count = 0;
    bool pending = false;
};

namespace detail {
template <typename T>
inline constexpr bool kUnsupportedLuaArgument = false;
}

template <typename T>
void LuaCallArgs::addArg(const T& value) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        addBool(value);
    } else if constexpr (std::is_same_v<U, LuaVar>) {
        add(value);
    } else if constexpr (std::is_same_v<U, LuaTableRef>) {
        add(value);
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        addNil();
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        add(static_cast<const char*>(value));
    } else if constexpr (std::is_convertible_v<const T&, utf8string>) {
        add(utf8string(value));
    } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>) {
        addNumber(static_cast<double>(value));
    } else if constexpr (std::is_pointer_v<U> && std::is_convertible_v<U, const LuaObject*>) {
        addObject(value);
    } else {
        static_assert(detail::kUnsupportedLuaArgument<T>, "this type cannot be passed to Lua");
    }
}

template <typename... Args>
LuaVar LuaVar::call(const Args&... args) const {
    LuaCallArgs c(*this);
    (c.addArg(args), ...);
    return c.run();
}

}  // namespace QV
