#include "engine/core/QVThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>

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

// Work that never returns on its own: it touches nothing of its object, only the test's static
// flags, so it may go on after the object is destroyed.
struct StuckThread : QVThread {
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> release{false};
    static inline std::atomic<bool> finished{false};
    static void reset() {
        entered = false;
        release = false;
        finished = false;
    }
    Work work() override {
        return [] {
            entered = true;
            while (!release.load()) sleepMs(1);
            finished = true;
            return 0;
        };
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

// Polls its run's token, never its object, the way work that may be abandoned must.
struct TokenThread : QVThread {
    static inline std::atomic<int> entered{0};
    static inline std::atomic<bool> go{false};
    static inline std::atomic<int> ended{0};
    Work work() override {
        return [] {
            StopToken token = currentStopToken();
            entered++;
            while (!go.load()) sleepMs(1);
            while (!token.stopRequested()) sleepMs(1);
            ended++;
            return 0;
        };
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

// Carries the 32-bit millisecond count across its wrap while its owner's wait is under way, and
// keeps running until that wait has compared a reading from after the wrap with its limit. The
// owner's wait clears the progress pair once per round, which is how the run follows it.
struct WrapThread : QVThread {
    static constexpr uint32_t kAfterWrapMs = 100;

    int run() override {
        StopToken token = currentStopToken();
        auto nextRoundOfTheWait = [&] {
            setProgress(1, 1);
            while (getProgress() != std::pair<int, int>{0, 0} && !token.stopRequested()) sleepMs(1);
        };
        nextRoundOfTheWait();  // the wait has taken its first reading
        beforeWrap = getTimeMs();
        if (beforeWrap >= 0x80000000u) {
            platform::sys::advanceClockForTesting(uint64_t{0x100000000u} - beforeWrap + kAfterWrapMs);
        }
        nextRoundOfTheWait();  // this round reads the clock after the wrap...
        nextRoundOfTheWait();  // ...and has finished with that reading once the next one begins
        finished = true;
        return 0;
    }
    std::atomic<uint32_t> beforeWrap{0};
    std::atomic<bool> finished{false};
};

TEST(QVThread, WaitIsNotFooledByTheWrapOfTheMillisecondCount) {
    // 10 s before the wrap of the 32-bit count: the run moves the clock past it, a jump well
    // inside the wait's limit on a 64-bit clock and a jump past any limit on the 32-bit one.
    platform::sys::advanceClockForTesting(static_cast<uint32_t>(0u - 10000u - getTimeMs()));
    WrapThread thread;
    thread.start();
    EXPECT_TRUE(thread.wait(60000)) << "the wait took the wrap of the 32-bit count for its limit";
    awaitFlag(thread.finished);  // a wait that gave up left the run going
    EXPECT_GE(thread.beforeWrap.load(), 0x80000000u) << "the test was held up past the wrap";
    EXPECT_LT(getTimeMs(), 0x80000000u) << "the count has wrapped";
}

// What a run co-owns with its test; the object may be gone while the run still uses it.
struct RunRecord {
    std::atomic<int> entered{0};
    std::atomic<int> stopsSeen{0};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
};

// Its work captures the record, never the object, and polls its own run's stop token.
struct DetachableThread : QVThread {
    explicit DetachableThread(std::shared_ptr<RunRecord> r, bool holdAtEntry = false)
        : record(std::move(r)), hold(holdAtEntry) {}
    Work work() override {
        return [record = record, hold = hold] {
            StopToken token = currentStopToken();
            record->entered++;
            while (hold && !record->release.load()) sleepMs(1);
            while (!token.stopRequested()) sleepMs(1);
            record->stopsSeen++;
            record->finished = true;
            return 0;
        };
    }
    std::shared_ptr<RunRecord> record;
    bool hold;
};

// Waits until count reaches expected; false after two minutes, so that runs which never end fail
// the test instead of hanging it.
bool awaitCount(const std::atomic<int>& count, int expected) {
    for (int waited = 0; count.load() < expected; ++waited) {
        if (waited > 120000) return false;
        sleepMs(1);
    }
    return true;
}

TEST(QVThread, ObjectMayBeDestroyedRightAfterStart) {
    // A delete at once must leave the run nothing of the object to call: under the sanitizer
    // build, a worker that still called through it is caught in a few thousand rounds.
    auto record = std::make_shared<RunRecord>();
    constexpr int kRounds = 5000;
    for (int i = 0; i < kRounds; ++i) {
        auto* thread = new DetachableThread(record);
        thread->start();
        delete thread;  // requests the stop the run polls for
    }
    EXPECT_TRUE(awaitCount(record->stopsSeen, kRounds)) << "every orphaned run saw its stop";
    EXPECT_EQ(record->entered.load(), kRounds);
}

TEST(QVThread, RunInsideItsWorkOutlivesTheObjectAndOwnsWhatItCaptured) {
    auto record = std::make_shared<RunRecord>();
    std::weak_ptr<RunRecord> watched = record;
    auto* thread = new DetachableThread(record, true);
    thread->start();
    ASSERT_TRUE(awaitCount(record->entered, 1));
    delete thread;
    record.reset();  // the run is now the record's only owner
    ASSERT_FALSE(watched.expired());
    {
        std::shared_ptr<RunRecord> peek = watched.lock();
        peek->release = true;
        EXPECT_TRUE(awaitCount(peek->stopsSeen, 1)) << "the destroyed object's stop reached the run";
    }
    for (int waited = 0; !watched.expired() && waited < 120000; ++waited) sleepMs(1);
    EXPECT_TRUE(watched.expired()) << "the ended run let go of its work";

    // Waited for, the run has dropped what its work captured by the time wait() returns.
    auto waitedRecord = std::make_shared<RunRecord>();
    DetachableThread waitedFor(waitedRecord);
    waitedFor.start();
    waitedFor.record.reset();
    waitedFor.requestStop();
    ASSERT_TRUE(waitedFor.wait(-1));
    EXPECT_TRUE(waitedRecord->finished);
    EXPECT_EQ(waitedRecord.use_count(), 1);
}

TEST(QVThread, StartWithoutWorkIsRefusedWithALogLine) {
    struct NoWork : QVThread {
        Work work() override { return {}; }
    } thread;
    platform::sys::ScopedLogCapture log;
    thread.start();
    EXPECT_EQ(log.text(), "QVThread: start ignored, there is no work to run\n");
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.wait(-1));
    EXPECT_EQ(thread.getStartTime(), -1);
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
