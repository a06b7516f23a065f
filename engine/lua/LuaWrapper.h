#pragma once
#include <boost/function.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Interface.h"
#include "engine/core/Platform.h"
#include "engine/core/Point.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

struct lua_State;

namespace QV {
class LuaState;

// ---------------------------------------------------------------------------------------------
// Argument conversions: how a parameter of type T is made from its argument handle.
// Specialise LuaArgument for further parameter types (the game adds its task targets); the
// primary template is left undefined so that an unsupported parameter type fails to compile.
// A LuaVar parameter (by value or reference) receives the handle itself and needs no entry.

// Lua numbers are doubles; casting one outside the target's range (or NaN) is undefined, so
// the conversion saturates. Within range it truncates toward zero, as a cast does.
template <typename T>
T luaNumberToInteger(double n) {
    static_assert(std::is_integral_v<T>);
    if (std::isnan(n)) return 0;
    if (n <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (n >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(n);
}

inline float luaNumberToFloat(double n) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (n > kMax) return std::numeric_limits<float>::infinity();
    if (n < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(n);
}

template <typename T, typename Enable = void>
struct LuaArgument;

// An argument as a bound call's direct path reads it straight off the stack: its number
// (lua_tonumber for a number or a text, else 0, as LuaVar::toNumber) and its Lua truth.
// Conversions that can work from these give a fromRaw beside their from.
struct LuaRawArgument {
    double number = 0;
    bool truth = false;
};

template <>
struct LuaArgument<utf8string> {
    static utf8string from(const LuaVar& v) { return v.toString(); }
};

// Lua truth: only nil and false are false; 0 and "" are true.
template <>
struct LuaArgument<bool> {
    static bool from(const LuaVar& v) { return v.toBool(); }
    static bool fromRaw(const LuaRawArgument& a) { return a.truth; }
};

template <typename T>
struct LuaArgument<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T fromRaw(const LuaRawArgument& a) { return luaNumberToInteger<T>(a.number); }
    static T from(const LuaVar& v) { return fromRaw({v.toNumber(), false}); }
};

template <typename T>
struct LuaArgument<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T fromRaw(const LuaRawArgument& a) {
        return static_cast<T>(luaNumberToInteger<std::underlying_type_t<T>>(a.number));
    }
    static T from(const LuaVar& v) { return fromRaw({v.toNumber(), false}); }
};

template <>
struct LuaArgument<float> {
    static float fromRaw(const LuaRawArgument& a) { return luaNumberToFloat(a.number); }
    static float from(const LuaVar& v) { return fromRaw({v.toNumber(), false}); }
};

template <>
struct LuaArgument<double> {
    static double fromRaw(const LuaRawArgument& a) { return a.number; }
    static double from(const LuaVar& v) { return v.toNumber(); }
};

// { x = 3, y = 4 } or { 3, 4 }; a missing coordinate stays 0.
template <>
struct LuaArgument<Point_t<float>> {
    static Point_t<float> from(const LuaVar& v) {
        Point_t<float> p;
        setFromLua(p, v);
        return p;
    }
};

// A scriptable object through its "__cpp" address: null for anything that is not a live object
// of class T (nil, a dead object's table, a foreign address, an object of another class).
template <typename T>
struct LuaArgument<T*, std::enable_if_t<std::is_class_v<T> && std::is_polymorphic_v<T>>> {
    static T* fromAddress(void* address) { return castLuaObject<std::remove_const_t<T>>(address); }
    static T* from(const LuaVar& v) { return fromAddress(v.getCppPointer()); }
};

// ---------------------------------------------------------------------------------------------
// Results. A bound function's result is kept in its wrapper until the call function pushes it,
// after the frames that produced it have returned: pushing may raise a Lua (memory) error, and
// that must not unwind through a frame that owns destructors.
struct LuaPendingResult {
    enum class Kind : uint8_t { none, nil, boolean, number, text, value, object };
    Kind kind = Kind::none;
    bool boolean = false;
    double number = 0;
    utf8string text;
    LuaVar value;                       // released once pushed; another state's value pushes nil
    const LuaObject* object = nullptr;  // its table is pushed; borrowed until then

    void setNil() { kind = Kind::nil; }
    void setBool(bool b) {
        kind = Kind::boolean;
        boolean = b;
    }
    void setNumber(double n) {
        kind = Kind::number;
        number = n;
    }
    void setText(const utf8string& t) {
        kind = Kind::text;
        text = t;
    }
    void setValue(const LuaVar& v) {
        kind = Kind::value;
        value = v;
    }
    void setValue(LuaVar&& v) {
        kind = Kind::value;
        value = std::move(v);
    }
    void setObject(const LuaObject* o) {
        kind = o ? Kind::object : Kind::nil;
        object = o;
    }
};

// How a result of type T is handed back. Specialise for further result types.
template <typename T, typename Enable = void>
struct LuaReturn;

template <>
struct LuaReturn<bool> {
    static void store(LuaPendingResult& out, bool v, LuaState*) { out.setBool(v); }
};

// Numbers and enumerations; unsigned values from 2^31 up stay positive.
template <typename T>
struct LuaReturn<T, std::enable_if_t<(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static void store(LuaPendingResult& out, T v, LuaState*) {
        if constexpr (std::is_enum_v<T>) {
            out.setNumber(static_cast<double>(static_cast<std::underlying_type_t<T>>(v)));
        } else {
            out.setNumber(static_cast<double>(v));
        }
    }
};

template <>
struct LuaReturn<utf8string> {
    static void store(LuaPendingResult& out, const utf8string& v, LuaState*) { out.setText(v); }
};

// An empty handle, or one without a state, pushes nil.
template <>
struct LuaReturn<LuaVar> {
    static void store(LuaPendingResult& out, const LuaVar& v, LuaState*) { out.setValue(v); }
    static void store(LuaPendingResult& out, LuaVar&& v, LuaState*) { out.setValue(std::move(v)); }
};

template <>
struct LuaReturn<LuaTableRef> {
    static void store(LuaPendingResult& out, const LuaTableRef& v, LuaState*) { out.setValue(v.get()); }
};

// A new table { x = , y = }.
template <>
struct LuaReturn<Point_t<float>> {
    static void store(LuaPendingResult& out, const Point_t<float>& v, LuaState* state) {
        LuaVar table(state);
        pointToLua(v, table);
        out.setValue(std::move(table));
    }
};

// The LuaObject part of a scriptable object, or null.
template <typename T>
const LuaObject* asLuaObject(const T* object) {
    if constexpr (std::is_base_of_v<LuaObject, T>) {
        return object;
    } else {
        static_assert(std::is_polymorphic_v<T>, "a pointer result must point to a scriptable class");
        return dynamic_cast<const LuaObject*>(object);
    }
}

// A scriptable object (by pointer or reference) pushes its Lua table; null pushes nil.
template <typename T>
struct LuaReturn<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void store(LuaPendingResult& out, const T* v, LuaState*) { out.setObject(asLuaObject(v)); }
};

template <typename T>
struct LuaReturn<T, std::enable_if_t<std::is_base_of_v<LuaObject, T>>> {
    static void store(LuaPendingResult& out, const T& v, LuaState*) { out.setObject(&v); }
};

// ---------------------------------------------------------------------------------------------
// A native function object bound into Lua: lives inside a full userdata whose "__gc" destroys it
// exactly once, and is reached through a C closure that has the userdata as its one upvalue.
// Created by the push operation and owned by that userdata (so by Lua); it keeps `state` only
// as a borrowed pointer. Main thread only; the call runs inside the interpreter.
class LuaWrapperBase : public Interface {
public:
    using Construct = LuaWrapperBase* (*)(void* memory, LuaState* state, const void* function) noexcept;

    explicit LuaWrapperBase(LuaState* s) : state(s) {}
    ~LuaWrapperBase() override = default;
    LuaWrapperBase(const LuaWrapperBase&) = delete;
    LuaWrapperBase& operator=(const LuaWrapperBase&) = delete;

    // Takes the arguments from the stack of `thread` (null: the state's main thread), calls the
    // function, pushes its result there and returns how many values it pushed (0 or 1). Meant
    // for the call function only: exceptions from the function escape, and pushing may raise.
    virtual int call(lua_State* thread = nullptr) = 0;
    virtual bool hasFunction() const = 0;

    LuaState* getState() const { return state; }

protected:
    // Leaves exactly one value on the stack: the closure of a new wrapper built by `construct`
    // in Lua-owned memory, or nil when that fails (one log line) or the function is empty.
    static void pushWrapper(LuaState* state, std::size_t size, std::size_t align, Construct construct,
                            const void* function);
    static void pushNil(LuaState* state);

    // Applies the argument rule for `count` parameters (1: slot 1; 2: slot 1 and the rest packed
    // into an array when slot 1 is a table and more than two were passed, else slots 1 and 2;
    // 3 to 5: all N slots, or none when fewer were passed) and leaves the arguments on top of
    // the main thread's stack, one slot each, nil where missing.
    void arrangeArguments(lua_State* thread, int count);
    // Pushes the pending result onto `thread`; 0 when there is none.
    int pushPending(lua_State* thread);
    void clearPending();

    // The direct path's reading, for a call that the argument rule takes as it stands: exactly
    // `count` arguments on `thread`, the first (with objectFirst) a table whose own "__cpp" is
    // an address. Fills object and args[0..count) (the object's slot unused) without touching
    // the registry; false, having read nothing, for any other call or a null thread, which the
    // general path then takes. Never raises.
    static bool readDirectArguments(lua_State* thread, int count, bool objectFirst, void*& object,
                                    LuaRawArgument* args);

    LuaState* state;
    LuaPendingResult pending;

private:
    static int callFunction(lua_State* L);             // the closure every bound function is
    static int collectFunction(lua_State* L);          // "__gc" of the wrapper userdata
    static int buildClosure(lua_State* L, void* job);  // run protected by pushWrapper
    static int callGuarded(LuaWrapperBase* wrapper, lua_State* L) noexcept;
    void keepError(const char* message) noexcept;
    void pushError(lua_State* L);

    std::string errorText;
    const char* errorFallback = nullptr;  // used when errorText could not be stored
};

// The type of a parameter as the function receives it: the argument handle itself for LuaVar,
// a converted value for everything else.
template <typename P>
using LuaArgumentHolder =
    std::conditional_t<std::is_same_v<std::remove_cvref_t<P>, LuaVar>, LuaVar&, std::remove_cvref_t<P>>;

template <typename P>
LuaArgumentHolder<P> convertLuaArgument(LuaVar& handle) {
    if constexpr (std::is_same_v<std::remove_cvref_t<P>, LuaVar>) {
        return handle;
    } else {
        return LuaArgument<std::remove_cvref_t<P>>::from(handle);
    }
}

// Whether a parameter is an object pointer: as the first parameter it is the method's object.
template <typename P>
inline constexpr bool kIsLuaObjectParameter =
    (std::is_pointer_v<std::remove_cvref_t<P>>) && (std::is_class_v<std::remove_pointer_t<std::remove_cvref_t<P>>>);

// The wrapper of one signature R(A...). A first parameter that is a pointer to a class is the
// object of a method: when it converts to null (a dot call, a missing, dead or foreign object,
// an object of another class) the function is not run and the call returns no values. A plain
// function that must accept a null object first takes a LuaVar and converts it itself.
template <typename R, typename... A>
class LuaWrapperImpl : public LuaWrapperBase {
    static_assert(sizeof...(A) <= 5, "bound functions take at most five parameters");

public:
    using Function = boost::function<R(A...)>;

    LuaWrapperImpl(LuaState* s, const Function& f) : LuaWrapperBase(s), function(f) {}

    // Leaves exactly one value on the Lua stack of `state`: the bound function, or nil when
    // `function` is empty. Store it with LuaTableRef::assignFromStack. A member function bound
    // to a fixed object keeps only the object's address: that object must outlive the binding.
    static void push(LuaState* s, const Function& f) {
        if (f.empty()) {
            pushNil(s);
            return;
        }
        pushWrapper(s, sizeof(LuaWrapperImpl), alignof(LuaWrapperImpl), &construct, &f);
    }

    // The general path: argument handles under the argument rule, then the conversions.
    int call(lua_State* thread = nullptr) override {
        clearPending();
        arrangeArguments(thread, static_cast<int>(sizeof...(A)));
        if (!invoke(std::index_sequence_for<A...>{})) return 0;
        return pushPending(thread);
    }

    bool hasFunction() const override { return !function.empty(); }

protected:
    // Runs f on the converted arguments and keeps its result as pending; false, without running
    // it, when the method's object converted to null.
    template <typename F, typename Args>
    bool runAndKeep(F& f, Args& args) {
        if constexpr (sizeof...(A) > 0) {
            using First = std::tuple_element_t<0, std::tuple<A...>>;
            if constexpr (kIsLuaObjectParameter<First>) {
                if (std::get<0>(args) == nullptr) return false;
            }
        }
        if constexpr (std::is_void_v<R>) {
            std::apply(f, args);
        } else {
            decltype(auto) result = std::apply(f, args);
            LuaReturn<std::remove_cvref_t<R>>::store(pending, std::forward<decltype(result)>(result), state);
        }
        return true;
    }

private:
    static LuaWrapperBase* construct(void* memory, LuaState* s, const void* f) noexcept {
        try {
            return new (memory) LuaWrapperImpl(s, *static_cast<const Function*>(f));
        } catch (...) {
            return nullptr;
        }
    }

    // The argument handles, the converted values and the result live only in this frame, which
    // has returned before anything is pushed.
    template <std::size_t... I>
    bool invoke(std::index_sequence<I...>) {
        [[maybe_unused]] std::array<LuaVar, sizeof...(A)> handles{};
        for (std::size_t i = sizeof...(A); i-- > 0;) {
            handles[i].rebind(state);
            handles[i].takeFromStack(-1);
        }
        // Braces: converted left to right.
        std::tuple<LuaArgumentHolder<A>...> args{convertLuaArgument<A>(handles[I])...};
        if (runAndKeep(function, args)) return true;
        if constexpr (sizeof...(A) > 0) logMissingObject<std::tuple_element_t<0, std::tuple<A...>>>();
        return false;
    }

    // A script that called with a dot, on a foreign or stale table, or with too few values gets
    // no values back; the log says why, since nothing else will.
    template <typename First>
    static void logMissingObject() {
        using Self = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<First>>>;
        if constexpr (requires { Self::kClassName; }) {
            logf("Lua: a bound function of \"%s\" was called without a live object of that class (a dot call, "
                 "another table, a stale object or too few values); it did nothing\n",
                 Self::kClassName);
        } else {
            log("Lua: a bound method was called without a live object of its class (a dot call, another table, a "
                "stale object or too few values); it did nothing\n");
        }
    }

    Function function;
};

// Whether a parameter converts from what the direct path reads: a number or a truth value, or,
// as the first parameter, a scriptable object through its address.
template <typename P>
concept LuaRawConvertible = requires(const LuaRawArgument& raw) { LuaArgument<std::remove_cvref_t<P>>::fromRaw(raw); };
template <typename P>
concept LuaAddressConvertible =
    kIsLuaObjectParameter<P> && requires(void* address) { LuaArgument<std::remove_cvref_t<P>>::fromAddress(address); };

template <typename... A>
inline constexpr bool kLuaDirectParameters = (LuaRawConvertible<A> && ...);
template <typename First, typename... Rest>
inline constexpr bool kLuaDirectParameters<First, Rest...> =
    (LuaAddressConvertible<First> || LuaRawConvertible<First>) && (LuaRawConvertible<Rest> && ...);

// A plain function or a method (Callable: its pointer) whose parameters all allow the direct
// path: property setters and getters, called by scripts every frame. A call made the ordinary
// way (the exact count of arguments, the object's own table first) reads its arguments and
// "__cpp" straight off the stack, with no registry handles and no boost::function; every other
// call (too few or too many arguments, no table, a dead or foreign object, an object of another
// class) takes the general path, which decides as it always has. Both convert through the same
// LuaArgument rules and hand the result back the same way.
template <typename Callable, typename R, typename... A>
class LuaDirectWrapper final : public LuaWrapperImpl<R, A...> {
    using General = LuaWrapperImpl<R, A...>;

public:
    LuaDirectWrapper(LuaState* s, Callable c) : General(s, typename General::Function(c)), callable(c) {}

    // As LuaWrapperImpl::push; a null pointer pushes nil.
    static void push(LuaState* s, Callable c) {
        if (!c) {
            LuaWrapperBase::pushNil(s);
            return;
        }
        LuaWrapperBase::pushWrapper(s, sizeof(LuaDirectWrapper), alignof(LuaDirectWrapper), &construct, &c);
    }

    // This frame holds only the raw values; the function ran, and its converted arguments died,
    // in runDirect's frame before anything is pushed.
    int call(lua_State* thread = nullptr) override {
        void* object = nullptr;
        LuaRawArgument raw[sizeof...(A) > 0 ? sizeof...(A) : 1];
        if (LuaWrapperBase::readDirectArguments(thread, static_cast<int>(sizeof...(A)), kObjectFirst, object, raw) &&
            runDirect(object, raw, std::index_sequence_for<A...>{})) {
            return this->pushPending(thread);
        }
        return General::call(thread);
    }

private:
    static constexpr bool kObjectFirst = [] {
        if constexpr (sizeof...(A) > 0) {
            return LuaAddressConvertible<std::tuple_element_t<0, std::tuple<A...>>>;
        } else {
            return false;
        }
    }();

    static LuaWrapperBase* construct(void* memory, LuaState* s, const void* c) noexcept {
        try {
            return new (memory) LuaDirectWrapper(s, *static_cast<const Callable*>(c));
        } catch (...) {
            return nullptr;
        }
    }

    template <typename P>
    static std::remove_cvref_t<P> directArgument(void* object, const LuaRawArgument& raw) {
        if constexpr (LuaAddressConvertible<P>) {
            return LuaArgument<std::remove_cvref_t<P>>::fromAddress(object);
        } else {
            return LuaArgument<std::remove_cvref_t<P>>::fromRaw(raw);
        }
    }

    template <std::size_t... I>
    bool runDirect([[maybe_unused]] void* object, [[maybe_unused]] const LuaRawArgument* raw,
                   std::index_sequence<I...>) {
        this->clearPending();
        std::tuple<std::remove_cvref_t<A>...> args{directArgument<A>(object, raw[I])...};
        return this->runAndKeep(callable, args);
    }

    Callable callable;
};

// The wrapper names of the bridge, one per shape of signature.
using LuaWrapper = LuaWrapperImpl<void>;
template <typename A1>
using LuaWrapper1 = LuaWrapperImpl<void, A1>;
template <typename A1, typename A2>
using LuaWrapper2 = LuaWrapperImpl<void, A1, A2>;
template <typename A1, typename A2, typename A3>
using LuaWrapper3 = LuaWrapperImpl<void, A1, A2, A3>;
template <typename A1, typename A2, typename A3, typename A4>
using LuaWrapper4 = LuaWrapperImpl<void, A1, A2, A3, A4>;
template <typename A1, typename A2, typename A3, typename A4, typename A5>
using LuaWrapper5 = LuaWrapperImpl<void, A1, A2, A3, A4, A5>;
template <typename R>
using LuaWrapperRet = LuaWrapperImpl<R>;
template <typename R, typename A1>
using LuaWrapperRet1 = LuaWrapperImpl<R, A1>;
template <typename R, typename A1, typename A2>
using LuaWrapperRet2 = LuaWrapperImpl<R, A1, A2>;
template <typename R, typename A1, typename A2, typename A3>
using LuaWrapperRet3 = LuaWrapperImpl<R, A1, A2, A3>;
template <typename R, typename A1, typename A2, typename A3, typename A4>
using LuaWrapperRet4 = LuaWrapperImpl<R, A1, A2, A3, A4>;

// Push operations that pick the wrapper from the signature. Each leaves one value on the stack.
template <typename R, typename... A>
void pushLuaFunction(LuaState* state, const boost::function<R(A...)>& function) {
    LuaWrapperImpl<R, A...>::push(state, function);
}

// Plain functions (a null pointer pushes nil).
template <typename R, typename... A>
void pushLuaFunction(LuaState* state, R (*function)(A...)) {
    if constexpr (kLuaDirectParameters<A...>) {
        LuaDirectWrapper<R (*)(A...), R, A...>::push(state, function);
    } else {
        LuaWrapperImpl<R, A...>::push(state, function);
    }
}

// Methods: the object comes first, found through "__cpp" of the table a script calls it on.
template <typename R, typename T, typename... A>
void pushLuaMethod(LuaState* state, R (T::*method)(A...)) {
    if constexpr (kLuaDirectParameters<T*, A...>) {
        LuaDirectWrapper<R (T::*)(A...), R, T*, A...>::push(state, method);
    } else {
        LuaWrapperImpl<R, T*, A...>::push(state, boost::function<R(T*, A...)>(method));
    }
}

template <typename R, typename T, typename... A>
void pushLuaMethod(LuaState* state, R (T::*method)(A...) const) {
    if constexpr (kLuaDirectParameters<const T*, A...>) {
        LuaDirectWrapper<R (T::*)(A...) const, R, const T*, A...>::push(state, method);
    } else {
        LuaWrapperImpl<R, const T*, A...>::push(state, boost::function<R(const T*, A...)>(method));
    }
}

}  // namespace QV
