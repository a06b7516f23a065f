/*
 * Exercises the thread wrapper and the recursive lock. A thread's id is zero until it starts and
 * then matches the id the body sees. Join and start refuse misuse by returning false, and
 * destroying a still-attached thread lets the body run on. The lock counts nested holds by its
 * owner and refuses unlock and tryLock from any other thread. Atomics carry results out of bodies,
 * and the test side waits on them with sleeps or yields.
 */
#include "platform/system/RecursiveLock.h"
#include "platform/system/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/Clock.h"

namespace platform::sys {
namespace {

TEST(SysThread, RunsTheBodyUnderTheIdGivenAtStart) {
    Thread thread;
    EXPECT_EQ(thread.id(), 0u);
    std::atomic<ThreadId> seen{0};
    // The body stores the id it runs under; after the join it must equal the id start handed out
    // and differ from the test thread's.
    ASSERT_TRUE(thread.start([&] { seen = currentThreadId(); }));
    ThreadId id = thread.id();
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, currentThreadId());
    EXPECT_TRUE(thread.join());
    EXPECT_TRUE(thread.hasEnded());
    EXPECT_EQ(seen.load(), id);
    EXPECT_FALSE(thread.isAttached());
}

TEST(SysThread, RefusesMisuseInsteadOfBlockingOrAborting) {
    Thread thread;
    EXPECT_FALSE(thread.join()) << "nothing attached";
    EXPECT_FALSE(thread.start(nullptr));

    std::atomic<bool> go{false};
    std::atomic<int> selfJoin{-1};
    ASSERT_TRUE(thread.start([&] {
        while (!go) yieldThread();
        selfJoin = thread.join() ? 1 : 0;  // a thread waiting for itself would never return
    }));
    // The body is still spinning on go, so the thread is attached here and a second start must
    // fail.
    EXPECT_FALSE(thread.start([] {})) << "a second start while attached";
    go = true;
    while (!thread.hasEnded()) sleepMs(1);
    EXPECT_EQ(selfJoin.load(), 0);
    // The body ended on its own but was never joined from outside, so this join still has a thread
    // to collect and succeeds.
    EXPECT_TRUE(thread.join());
}

TEST(SysThread, DestroyingAnAttachedThreadDetachesIt) {
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    {
        Thread thread;
        // The Thread leaves scope while the body still waits on release, so its destructor runs
        // with the thread attached. The body must still reach done afterwards, which a join at
        // that point could not have allowed.
        ASSERT_TRUE(thread.start([&] {
            while (!release) sleepMs(1);
            done = true;
        }));
    }
    release = true;
    while (!done) sleepMs(1);
}

TEST(SysRecursiveLock, CountsNestedHoldsAndRefusesStrangers) {
    RecursiveLock lock;
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.lock());

    Thread other;
    std::atomic<int> strangerUnlock{-1};
    std::atomic<int> strangerTry{-1};
    ASSERT_TRUE(other.start([&] {
        // This thread never locked, so unlock must fail; tryLock must fail too because the test
        // thread holds the lock twice.
        strangerUnlock = lock.unlock() ? 1 : 0;
        strangerTry = lock.tryLock() ? 1 : 0;
    }));
    other.join();
    EXPECT_EQ(strangerUnlock.load(), 0);
    EXPECT_EQ(strangerTry.load(), 0);

    EXPECT_TRUE(lock.unlock());
    EXPECT_TRUE(lock.unlock());
    EXPECT_FALSE(lock.unlock()) << "one unlock more than locks";

    // The earlier body was joined, so the same Thread starts again; both holds are now released,
    // so a stranger can take the lock and gives it back only if it got it.
    ASSERT_TRUE(other.start([&] {
        strangerTry = lock.tryLock() ? 1 : 0;
        if (strangerTry) lock.unlock();
    }));
    other.join();
    EXPECT_EQ(strangerTry.load(), 1);
}

}  // namespace
}  // namespace platform::sys
