/*
 * Checks the engine mutex made by createMutex and the scope guard MutexLock. The first two tests
 * cast the created object to MutexWin32 to read its name and lock depth. They show that locking is
 * recursive on one thread, that an unlock past the depth or from a thread that does not hold the
 * mutex returns false and changes nothing, and that other threads wait until the depth is back to
 * zero. ProbeMutex counts the lock and unlock calls MutexLock makes, and the last test nests two
 * guards on a real mutex.
 */
#include "engine/core/MutexLock.h"
#include "engine/core/MutexWin32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/Mutex.h"

namespace QV {
namespace {

TEST(Mutex, IsRecursiveAndCountsItsDepth) {
    std::unique_ptr<Mutex> mutex(createMutex("Renderer"));
    ASSERT_NE(mutex, nullptr);
    auto* impl = dynamic_cast<MutexWin32*>(mutex.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->getName(), "Renderer");

    EXPECT_TRUE(mutex->lock());
    EXPECT_TRUE(mutex->lock());
    EXPECT_EQ(impl->getLockCount(), 2);
    EXPECT_TRUE(mutex->unlock());
    EXPECT_EQ(impl->getLockCount(), 1);
    EXPECT_TRUE(mutex->unlock());
    EXPECT_EQ(impl->getLockCount(), 0);
    // With the depth already at zero the extra unlock is refused, and the count does not go below
    // zero.
    EXPECT_FALSE(mutex->unlock()) << "one unlock more than locks";
    EXPECT_EQ(impl->getLockCount(), 0);
}

TEST(Mutex, ExcludesOtherThreadsUntilFullyReleased) {
    std::unique_ptr<Mutex> mutex(createMutex("InputHandler"));
    // The static cast relies on createMutex returning a MutexWin32, which the first test checks
    // with a dynamic cast.
    auto* impl = static_cast<MutexWin32*>(mutex.get());
    mutex->lock();
    mutex->lock();

    std::atomic<int> strangerUnlock{-1};
    std::atomic<bool> strangerHolds{false};
    std::thread stranger([&] {
        // The stranger does not hold the mutex, so this unlock must fail; 1 or 0 is published so
        // the main thread can tell the attempt has run.
        strangerUnlock = mutex->unlock() ? 1 : 0;
        mutex->lock();
        strangerHolds = true;
        mutex->unlock();
    });
    while (strangerUnlock.load() < 0) std::this_thread::yield();
    EXPECT_EQ(strangerUnlock.load(), 0);
    EXPECT_EQ(impl->getLockCount(), 2) << "a refused unlock leaves the holder's count alone";
    mutex->unlock();
    // The depth is now 1, so the stranger is still waiting and cannot have set the flag.
    EXPECT_FALSE(strangerHolds.load()) << "still held once";
    mutex->unlock();
    // Joining before reading the flag makes sure the stranger has taken and released the mutex.
    stranger.join();
    EXPECT_TRUE(strangerHolds.load());
    EXPECT_EQ(impl->getLockCount(), 0);
}

// Counts calls; its lock can be made to fail.
class ProbeMutex : public Mutex {
public:
    bool lock() override {
        ++locks;
        return lockWorks;
    }
    bool unlock() override {
        ++unlocks;
        return true;
    }
    bool lockWorks = true;
    int locks = 0;
    int unlocks = 0;
};

TEST(MutexLock, UnlocksExactlyOnce) {
    { MutexLock nothing(nullptr); nothing.unlock(); }  // a null mutex is allowed and ignored

    ProbeMutex probe;
    {
        MutexLock lock(&probe);
        EXPECT_EQ(probe.locks, 1);
        lock.unlock();
        // The second call does nothing, because the guard remembers that it has already released.
        lock.unlock();
        EXPECT_EQ(probe.unlocks, 1);
    }
    EXPECT_EQ(probe.unlocks, 1) << "the scope's end does not unlock again";
    { MutexLock lock(&probe); }
    EXPECT_EQ(probe.unlocks, 2);

    ProbeMutex refusing;
    refusing.lockWorks = false;
    { MutexLock lock(&refusing); }
    EXPECT_EQ(refusing.unlocks, 0) << "a lock that was never taken is not released";
}

TEST(MutexLock, HoldsARealMutexForItsScope) {
    std::unique_ptr<Mutex> mutex(createMutex("ThreadMutex"));
    auto* impl = static_cast<MutexWin32*>(mutex.get());
    {
        MutexLock outer(mutex.get());
        MutexLock inner(mutex.get());
        // Each guard locks once; leaving the scope destroys inner and then outer, taking the depth
        // from 2 to 0.
        EXPECT_EQ(impl->getLockCount(), 2);
    }
    EXPECT_EQ(impl->getLockCount(), 0);
}

}  // namespace
}  // namespace QV
