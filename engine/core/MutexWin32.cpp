/*
 * Implements the mutex over the system recursive lock, recording the holding thread and its depth
 * so an unlock from another thread is refused. createMutex allocates without throwing and returns
 * null on failure.
 */
#include "engine/core/MutexWin32.h"

#include <new>
#include <utility>

namespace QV {

MutexWin32::MutexWin32(utf8string mutexName) : name(std::move(mutexName)) {}

MutexWin32::~MutexWin32() = default;

bool MutexWin32::lock() {
    if (!section.lock()) return false;
    // Written only once the lock is held, so a recursive lock stores the same id again.
    owner.store(platform::sys::currentThreadId(), std::memory_order_relaxed);
    lockCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool MutexWin32::unlock() {
    // Refused before anything changes: a stranger's unlock must not touch the holder's count.
    if (owner.load(std::memory_order_relaxed) != platform::sys::currentThreadId()) return false;
    // The last unlock clears the owner before releasing the section, so the next thread to lock
    // finds it free.
    if (lockCount.fetch_sub(1, std::memory_order_relaxed) == 1) owner.store(0, std::memory_order_relaxed);
    return section.unlock();
}

Mutex* createMutex(const utf8string& name) { return new (std::nothrow) MutexWin32(name); }

}  // namespace QV
