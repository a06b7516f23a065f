#include "engine/core/QVThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/Platform.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

namespace QV {
namespace {
using platform::sys::sleepMs;

// Spins until flag is set; the runs below end on their own once released.
void awaitFlag(const std::atomic<bool>& flag) {
    while (!flag.load()) sleepMs(1);
}

// A run that never returns on its own: it touches nothing of its object, only the test's
// static flags, so it may go on after the object is destroyed.
struct StuckThread : QVThread {
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> release{false};
    static inline std::atomic<bool> finished{false};
    static void reset() {
        entered = false;
        release = false;
        finished = false;
    }
    int run() override {
        entered = true;
        while (!release.load()) sleepMs(1);
        finished = true;
        return 0;
    }
};

// Counts its runs and records what the worker saw of itself; it stops when asked.
struct PollingThread : QVThread {
    int run() override {
        runs++;
        sawItself = isCurrentThread();
        waitedForItself = wait(-1) ? 1 : 0;
        while (!stopRequested()) sleepMs(1);
        return 7;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> sawItself{false};
    std::atomic<int> waitedForItself{-1};
};

TEST(QVThread, WaitOnAThreadNeverStartedReturnsAtOnce) {
    PollingThread thread;
    EXPECT_TRUE(thread.wait(-1));
    EXPECT_TRUE(thread.wait(0));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getStartTime(), -1);
    EXPECT_EQ(thread.getPriorityState(), -1);
    EXPECT_FALSE(thread.stopRequested());
}

TEST(QVThread, RunPollingTheStopRequestEndsAndWaitWithoutLimitReturnsTrue) {
    platform::sys::ScopedLogCapture log;
    PollingThread thread;
    thread.start();
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(thread.getThreadId(), 0u);
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_EQ(thread.getPriorityState(), 1);
    QVThread::StopToken token = thread.stopToken();
    EXPECT_FALSE(token.stopRequested());
    EXPECT_FALSE(QVThread::currentStopToken().stopRequested()) << "not a worker: an empty token";
    thread.requestStop();
    EXPECT_TRUE(token.stopRequested());
    EXPECT_TRUE(thread.wait(-1));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getThreadId(), 0u);
    EXPECT_TRUE(thread.sawItself);
    EXPECT_EQ(thread.waitedForItself.load(), 0) << "a worker waiting for itself gets false, not a hang";
    EXPECT_EQ(log.text(), "QVThread: a thread cannot wait for itself\n");
    EXPECT_GE(thread.getStartTime(), 0);
    EXPECT_GE(thread.getEndTime(), thread.getStartTime());
}

TEST(QVThread, StartsAgainOnceIdleButNotWhileRunning) {
    platform::sys::ScopedLogCapture log;
    PollingThread thread;
    thread.start();
    thread.start();
    EXPECT_NE(log.text().find("start ignored"), std::string::npos);
    thread.requestStop();
    ASSERT_TRUE(thread.wait(-1));
    EXPECT_EQ(thread.runs.load(), 1);

    thread.start();
    EXPECT_FALSE(thread.stopRequested()) << "a new run starts without the old request";
    EXPECT_TRUE(thread.isRunning());
    thread.requestStop();
    EXPECT_TRUE(thread.wait(-1));
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(QVThread, TimedOutWaitAbandonsTheRunAndTheObjectMayGo) {
    platform::sys::ScopedLogCapture log;
    StuckThread::reset();
    auto* thread = new StuckThread;
    thread->setLogTimeout(true);
    thread->start();
    awaitFlag(StuckThread::entered);
    EXPECT_FALSE(thread->wait(100));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->stopRequested());
    EXPECT_GE(thread->getEndTime(), thread->getStartTime());
    EXPECT_EQ(log.text(), "Thread has timed out!");
    EXPECT_TRUE(thread->wait(-1)) << "nothing left to wait for";
    delete thread;  // the run is still going; it owns nothing of the object

    EXPECT_FALSE(StuckThread::finished);
    StuckThread::release = true;
    awaitFlag(StuckThread::finished);
}

TEST(QVThread, TimeoutIsLoggedOnlyWhenAskedFor) {
    platform::sys::ScopedLogCapture log;
    StuckThread::reset();
    {
        StuckThread thread;
        thread.start();
        awaitFlag(StuckThread::entered);
        EXPECT_FALSE(thread.wait(20));
    }
    EXPECT_EQ(log.text(), "");
    StuckThread::release = true;
    awaitFlag(StuckThread::finished);
}

// Polls its run's token, never its object, the way a run that may be abandoned must.
struct TokenThread : QVThread {
    static inline std::atomic<int> entered{0};
    static inline std::atomic<bool> go{false};
    static inline std::atomic<int> ended{0};
    int run() override {
        StopToken token = currentStopToken();
        entered++;
        while (!go.load()) sleepMs(1);
        while (!token.stopRequested()) sleepMs(1);
        ended++;
        return 0;
    }
};

TEST(QVThread, AbandonedRunStaysStoppedWhenTheObjectStartsAgain) {
    TokenThread::entered = 0;
    TokenThread::go = false;
    TokenThread::ended = 0;
    {
        TokenThread thread;
        thread.start();
        while (TokenThread::entered.load() < 1) sleepMs(1);
        thread.stop();
        EXPECT_FALSE(thread.isRunning());
        thread.start();  // a fresh run; the abandoned one must still see its stop
        EXPECT_FALSE(thread.stopRequested());
        TokenThread::go = true;
        while (TokenThread::ended.load() < 1) sleepMs(1);
        EXPECT_TRUE(thread.isRunning()) << "the new run was not asked to stop";
        thread.requestStop();
        EXPECT_TRUE(thread.wait(-1));
    }
    EXPECT_EQ(TokenThread::ended.load(), 2);

    // Destroying the object abandons the run, which sees the stop through its token and ends.
    TokenThread::go = true;
    auto* orphaned = new TokenThread;
    orphaned->start();
    while (TokenThread::entered.load() < 3) sleepMs(1);
    delete orphaned;
    while (TokenThread::ended.load() < 3) sleepMs(1);
}

// Ends once the 32-bit millisecond count has wrapped.
struct WrapThread : QVThread {
    int run() override {
        while (getTimeMs() > 0x80000000u) sleepMs(1);
        return 0;
    }
};

TEST(QVThread, WaitIsNotFooledByTheWrapOfTheMillisecondCount) {
    // Put the 32-bit count 50 ms before its wrap (again, should the test be held up past it).
    do {
        platform::sys::advanceClockForTesting(static_cast<uint32_t>(0xFFFFFFFFu - 50u - getTimeMs()));
    } while (getTimeMs() < 0x80000000u);
    WrapThread thread;
    thread.start();
    EXPECT_TRUE(thread.wait(10000));
    EXPECT_LT(getTimeMs(), 0x80000000u);
}

TEST(QVThread, ProgressPairIsSetAndClearedByYield) {
    PollingThread thread;
    thread.setProgress(3, -4);
    EXPECT_EQ(thread.getProgress(), (std::pair<int, int>{3, -4}));
    thread.yield();
    EXPECT_EQ(thread.getProgress(), (std::pair<int, int>{0, 0}));
}

}  // namespace
}  // namespace QV
