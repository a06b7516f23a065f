#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"

namespace QV {

// Non-owning reference to an intrusively counted object that can tell whether the object is
// still alive; used for back references (a modifier's client node). Holds the object's weak
// block, never a reference, and must be locked before use. Main thread only.
template <typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}
    WeakPtr(T* object) { *this = object; }
    WeakPtr(const SmartPtr<T>& object) { *this = object.get(); }
    // Copies what the source can still lock: a copy of a dead reference is empty.
    WeakPtr(const WeakPtr& other) { *this = other.lock().get(); }
    WeakPtr(WeakPtr&& other) noexcept
        : ptr(std::exchange(other.ptr, nullptr)), block(std::exchange(other.block, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& other) {
        *this = static_cast<T*>(other.lock().get());
    }
    ~WeakPtr() { WeakBlock::drop(block); }

    WeakPtr& operator=(T* object) {
        if (!object) {
            reset();
            return *this;
        }
        WeakBlock* fresh = object->getWeakBlock();
        if (fresh != block) {
            ++fresh->count;
            WeakBlock::drop(std::exchange(block, fresh));
        }
        ptr = object;
        return *this;
    }
    WeakPtr& operator=(const SmartPtr<T>& object) { return *this = object.get(); }
    WeakPtr& operator=(const WeakPtr& other) {
        // The temporary strong reference keeps the object alive until it is recorded here.
        SmartPtr<T> alive = other.lock();
        return *this = alive.get();
    }
    WeakPtr& operator=(WeakPtr&& other) noexcept {
        if (this != &other) {
            WeakBlock::drop(block);
            ptr = std::exchange(other.ptr, nullptr);
            block = std::exchange(other.block, nullptr);
        }
        return *this;
    }
    WeakPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // A strong reference, or null when the object is gone or being destroyed.
    SmartPtr<T> lock() const {
        if (!ptr || !block || block->expired || ptr->isUnreferenced()) return SmartPtr<T>();
        return SmartPtr<T>(ptr);
    }

    // True when lock() would give null. Never touches a dead object.
    bool expired() const { return !ptr || !block || block->expired || ptr->isUnreferenced(); }

    void reset() {
        WeakBlock::drop(std::exchange(block, nullptr));
        ptr = nullptr;
    }

    // Equal when both observe the same object (or both are empty); the block, unlike the
    // address, is never reused while either side holds it.
    bool operator==(const WeakPtr& other) const { return block == other.block; }

private:
    template <typename U>
    friend class WeakPtr;

    T* ptr = nullptr;
    WeakBlock* block = nullptr;
};

}  // namespace QV
