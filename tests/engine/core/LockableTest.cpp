// The counted lock with a mode: nesting, the write-after-read refusal, and the device calls
// happening only at the outermost lock and unlock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Lockable.h"

namespace {

using QV::Lockable;

// Records the device calls and can be told to fail them.
class ProbeLockable : public Lockable {
public:
    // Each device call appends to log, so a case can compare the exact sequence of doLock and
    // doUnlock calls and their modes.
    std::string log;
    // Set these before a call to make the next doLock or doUnlock report failure.
    bool failLock = false;
    bool failUnlock = false;

protected:
    bool doLock(int32_t mode) override {
        log += "lock(" + std::to_string(mode) + ") ";
        return !failLock;
    }
    bool doUnlock() override {
        log += "unlock ";
        return !failUnlock;
    }
};

// One lock or unlock call, with the result it must return and the lock count it must leave behind.
struct LockStep {
    char op;        // 'L' lock with mode, 'U' unlock
    int32_t mode;
    bool result;
    int32_t countAfter;
};

struct LockCase {
    const char* name;
    std::vector<LockStep> steps;
    // The full log expected after all steps, showing which calls reached the device.
    const char* deviceLog;
};

// Modes combine as bit flags; the logs show kRead as 1, kWrite as 2 and kWrite | kDiscard as 6. A
// nested lock that asks to write inside a read-only lock is refused, while a read inside a write
// lock nests.
const LockCase kCases[] = {
    {"read then read-write is refused",
     {{'L', Lockable::kRead, true, 1}, {'L', Lockable::kRead | Lockable::kWrite, false, 1}, {'U', 0, true, 0}},
     "lock(1) unlock "},
    {"write then read nests; two unlocks reach the device once",
     {{'L', Lockable::kWrite, true, 1},
      {'L', Lockable::kRead, true, 2},
      {'U', 0, true, 1},
      {'U', 0, true, 0}},
     "lock(2) unlock "},
    {"mode 0 is refused without touching the device", {{'L', 0, false, 0}}, ""},
    {"unlocking an unlocked object succeeds and does nothing", {{'U', 0, true, 0}, {'U', 0, true, 0}}, ""},
    {"write and discard then write nests",
     {{'L', Lockable::kWrite | Lockable::kDiscard, true, 1}, {'L', Lockable::kWrite, true, 2}},
     "lock(6) "},
};

TEST(Lockable, NestsUnderTheFirstLocksMode) {
    for (const LockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProbeLockable lockable;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const LockStep& s = c.steps[i];
            // unlock takes no mode, so 'U' steps ignore theirs.
            bool result = s.op == 'L' ? lockable.lock(s.mode) : lockable.unlock();
            EXPECT_EQ(result, s.result);
            // A refused lock leaves the count as it was, which is why the first case stays at 1.
            EXPECT_EQ(lockable.getLockCount(), s.countAfter);
        }
        EXPECT_EQ(lockable.log, c.deviceLog);
    }
}

TEST(Lockable, TheFirstModeStaysInForceUntilTheLastUnlock) {
    ProbeLockable lockable;
    ASSERT_TRUE(lockable.lock(Lockable::kRead | Lockable::kWrite));
    ASSERT_TRUE(lockable.lock(Lockable::kRead));
    // The nested read-only lock does not narrow the mode: the outer read-write mode is still
    // reported.
    EXPECT_EQ(lockable.getLockMode(), Lockable::kRead | Lockable::kWrite);
    lockable.unlock();
    lockable.unlock();
    EXPECT_FALSE(lockable.isLocked());
    // A new lock after the last unlock starts over with its own mode.
    ASSERT_TRUE(lockable.lock(Lockable::kRead));
    // Writing is refused because the fresh outer lock was read-only.
    EXPECT_FALSE(lockable.lock(Lockable::kWrite));
}

TEST(Lockable, DeviceFailuresAreReportedAndLeaveItUnlocked) {
    ProbeLockable lockable;
    lockable.failLock = true;
    EXPECT_FALSE(lockable.lock(Lockable::kRead));
    // A failed device lock leaves the count at 0, so the object is not locked.
    EXPECT_EQ(lockable.getLockCount(), 0);

    lockable.failLock = false;
    lockable.failUnlock = true;
    ASSERT_TRUE(lockable.lock(Lockable::kRead));
    ASSERT_TRUE(lockable.lock(Lockable::kRead));
    EXPECT_TRUE(lockable.unlock());   // inner: the device is not asked
    EXPECT_FALSE(lockable.unlock());  // outer: the device's answer
    EXPECT_EQ(lockable.getLockCount(), 0);
    // The first lock(1) is the failed attempt; the nested lock and the inner unlock never reach
    // the device.
    EXPECT_EQ(lockable.log, "lock(1) lock(1) unlock ");
}

TEST(Lockable, ThePlainBaseIsACounter) {
    // With the base class's own device calls, lock and unlock succeed, so only the nesting count
    // can be observed.
    Lockable lock;
    EXPECT_TRUE(lock.lock(Lockable::kRead));
    EXPECT_TRUE(lock.lock(Lockable::kRead));
    EXPECT_EQ(lock.getLockCount(), 2);
    EXPECT_TRUE(lock.unlock());
    EXPECT_TRUE(lock.unlock());
    EXPECT_FALSE(lock.isLocked());
}

}  // namespace
