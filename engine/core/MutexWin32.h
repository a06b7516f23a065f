#pragma once
#include <atomic>
#include <cstdint>

#include "engine/core/Mutex.h"
#include "engine/core/utf8string.h"
#include "platform/system/RecursiveLock.h"
#include "platform/system/Thread.h"

namespace QV {

// The mutex createMutex makes, over the system's recursive lock. Counts its current lock depth
// for diagnosis. Any thread.
class MutexWin32 : public Mutex {
public:
    explicit MutexWin32(utf8string mutexName);
    ~MutexWin32() override;

    // Mutex
    bool unlock() override;
    bool lock() override;

    // MutexWin32
    // Current lock depth of the holder; 0 when free. Exact only when read by the holder.
    int32_t getLockCount() const { return lockCount.load(std::memory_order_relaxed); }
    const utf8string& getName() const { return name; }

private:
    platform::sys::RecursiveLock section;
    std::atomic<int32_t> lockCount{0};
    std::atomic<platform::sys::ThreadId> owner{0};  // 0 when free
    utf8string name;
};

}  // namespace QV
