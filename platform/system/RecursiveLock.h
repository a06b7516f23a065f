#pragma once
#include <memory>

namespace platform::sys {

// A recursive mutual-exclusion lock: the holding thread may lock it again and must unlock it as
// many times. Unlocking from a thread that does not hold it is refused (false), never undefined.
// Owned by whoever guards data with it; any thread.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Blocks until the calling thread holds the lock. False when the system refuses (no lock
    // could be made, or the recursion depth limit): the lock is then not held.
    bool lock();
    // Takes the lock when that needs no waiting.
    bool tryLock();
    // Drops one level of the caller's hold; false when the caller does not hold the lock.
    bool unlock();

private:
    struct Impl;  // the system lock; kept out of this header
    std::unique_ptr<Impl> impl;
};

}  // namespace platform::sys
