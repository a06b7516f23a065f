#pragma once
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace QV {

// Owning pointer to an intrusively counted object (anything with a RefCountable part, in
// practice a scene node). Every non-null pointer it holds carries one reference; the release
// of the last one deletes the object. Main thread only.
template <typename T>
class SmartPtr {
public:
    using element_type = T;

    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* object) : ptr(object) { retain(ptr); }
    SmartPtr(const SmartPtr& other) : ptr(other.ptr) { retain(ptr); }
    SmartPtr(SmartPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(const SmartPtr<U>& other) : ptr(other.get()) {
        retain(ptr);
    }
    ~SmartPtr() { releaseHeld(ptr); }

    SmartPtr& operator=(T* object) {
        // The new object is referenced before the old one is released, so re-assigning the
        // held object (or one that the old object owns) never frees it on the way.
        if (object != ptr) {
            retain(object);
            T* old = std::exchange(ptr, object);
            releaseHeld(old);
        }
        return *this;
    }
    SmartPtr& operator=(const SmartPtr& other) { return *this = other.ptr; }
    SmartPtr& operator=(SmartPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(ptr, std::exchange(other.ptr, nullptr));
            releaseHeld(old);
        }
        return *this;
    }
    SmartPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Releases the held object, if any; the pointer is null before the release runs.
    void reset() { releaseHeld(std::exchange(ptr, nullptr)); }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }

    template <typename U>
    bool operator==(const SmartPtr<U>& other) const { return ptr == other.get(); }
    bool operator==(const T* other) const { return ptr == other; }
    bool operator==(std::nullptr_t) const { return ptr == nullptr; }

private:
    static void retain(T* object) {
        if (object) object->addRef();
    }
    static void releaseHeld(T* object) {
        if (object) object->release();
    }

    T* ptr = nullptr;
};

// Casts that keep the reference: null when the object is not a U.
template <typename U, typename T>
SmartPtr<U> dynamicPointerCast(const SmartPtr<T>& p) {
    return SmartPtr<U>(dynamic_cast<U*>(p.get()));
}

template <typename U, typename T>
SmartPtr<U> staticPointerCast(const SmartPtr<T>& p) {
    return SmartPtr<U>(static_cast<U*>(p.get()));
}

}  // namespace QV

template <typename T>
struct std::hash<QV::SmartPtr<T>> {
    size_t operator()(const QV::SmartPtr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
