#include "engine/core/Lockable.h"

namespace QV {

Lockable::~Lockable() = default;

bool Lockable::lock(int32_t mode) {
    if (mode == 0) return false;
    if (lockCount < 1) {
        if (!doLock(mode)) return false;
        lockCount = 1;
        lockMode = mode;
        return true;
    }
    // A nested writer would write through a read-only mapping of the outer lock.
    if ((mode & kWrite) != 0 && (lockMode & kWrite) == 0) return false;
    ++lockCount;
    return true;
}

bool Lockable::unlock() {
    if (lockCount < 1) return true;
    if (--lockCount > 0) return true;
    lockMode = 0;
    return doUnlock();
}

}  // namespace QV
