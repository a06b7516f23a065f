#pragma once
#include <cstdint>

namespace QV {

// A counted lock with a mode, shared by everything that nested users lock once on the device
// (image data, vertex and index buffers) and by the input handler's input lock. Not a mutex:
// the count is a plain integer, so a Lockable belongs to one thread (the main thread).
// Subclasses do the real locking in doLock/doUnlock, which run only for the outermost lock.
class Lockable {
public:
    // Lock modes, combined as bits.
    static constexpr int32_t kRead = 1;
    static constexpr int32_t kWrite = 2;
    static constexpr int32_t kDiscard = 4;

    Lockable() = default;
    virtual ~Lockable();
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;

    // Mode 0 is refused. A nested lock keeps the first lock's mode; asking to write into an
    // object locked for reading only is refused and changes nothing.
    virtual bool lock(int32_t mode);
    // False only when the outermost unlock's doUnlock fails; unlocking an unlocked object
    // succeeds and does nothing.
    virtual bool unlock();

    bool isLocked() const { return lockCount > 0; }
    int32_t getLockCount() const { return lockCount; }
    int32_t getLockMode() const { return lockMode; }

protected:
    virtual bool doLock(int32_t /*mode*/) { return true; }
    virtual bool doUnlock() { return true; }

public:
    // Read directly by the draw contexts; changed only by lock and unlock.
    int32_t lockCount = 0;  // 0 when not locked
    int32_t lockMode = 0;   // the mode of the lock in force; 0 when not locked
};

}  // namespace QV
