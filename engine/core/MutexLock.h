#pragma once
#include "engine/core/Mutex.h"

namespace QV {

// Holds a mutex for a scope: locks it on construction (a null mutex is allowed and does
// nothing) and unlocks it exactly once, by unlock() or at the end of the scope.
// Borrows the mutex, which must outlive the lock. Used on the thread that made it.
class MutexLock {
public:
    explicit MutexLock(Mutex* m) : mutex(m) {
        // A refused lock is not held, so it must not be unlocked later either.
        if (mutex && !mutex->lock()) mutex = nullptr;
    }
    ~MutexLock() { unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() {
        if (mutex) mutex->unlock();
        mutex = nullptr;
    }

private:
    Mutex* mutex;
};

}  // namespace QV
