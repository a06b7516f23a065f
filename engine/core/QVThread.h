#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace QV {
class Mutex;

// A worker thread: the owner starts it and waits for it; the worker does the work.
// Owned by its creator; start/wait/stop/destruction belong to the owning thread, the work runs on
// the worker, and the progress pair and the stop request cross between the two.
//
// Nothing here kills a thread: stop(), a wait() that times out and the destructor request a stop
// and let the worker run on unowned (the object reports it as not running from then on). The
// worker never calls through the object: start() asks work(), on the owner's thread, for the
// callable the run will execute, and the run owns that callable together with the block it shares
// with the object. So the object may be destroyed at any time, even right after start(), as long
// as the work itself does not reach the object:
// - work whose run may be abandoned, or whose object may go first, comes from an override of
//   work() that captures only what it co-owns (shared pointers, values), and takes its stop
//   request from currentStopToken();
// - the default work() calls run() on the object, so run() is for runs whose owner always waits
//   for their end (wait(-1)) and keeps the object until then; such a run may use its members
//   freely.
class QVThread {
public:
    struct State;  // shared by the object and its runs; defined with the implementation
    // What a run executes on the worker; the result is the thread's exit code.
    using Work = std::function<int()>;

    // A view of the stop request that stays valid after the QVThread object is gone.
    class StopToken {
    public:
        StopToken() = default;
        // True once a stop has been requested for the run the token belongs to; false for an
        // empty token.
        bool stopRequested() const;

    private:
        friend class QVThread;
        StopToken(std::shared_ptr<const State> s, uint64_t run) : state(std::move(s)), generation(run) {}
        std::shared_ptr<const State> state;
        uint64_t generation = 0;
    };

    QVThread();
    // Requests a stop and abandons a thread still running; never blocks.
    virtual ~QVThread();
    QVThread(const QVThread&) = delete;
    QVThread& operator=(const QVThread&) = delete;

    // Starts the callable of work() on a new thread; returns once the run has begun. Ignored (with
    // a log line) while a thread is running, when work() gives an empty callable or when the
    // system refuses a thread; isRunning() tells which. Clears the stop request.
    virtual void start();
    // Waits until the run's work has returned: true at once when no thread is running. With a
    // timeout in ms (negative: none) a thread still running after it is stopped as stop() does
    // and the result is false; the log line "Thread has timed out!" follows when logTimeout is set.
    // False at once when called from the worker itself, which could never see itself end.
    virtual bool wait(int64_t timeoutMs);
    virtual void setProgress(int a, int b);
    // Clears the progress pair; called from another thread than the worker, also gives up the
    // rest of the caller's time slice.
    virtual void yield();
    // Requests a stop and abandons the running thread: not running from now on, endTime set.
    virtual void stop();
    // Asks the current run to stop (what its work polls); the thread is not otherwise affected.
    // A later start() begins a run without the request.
    virtual void requestStop();
    virtual bool isRunning() const;
    // Whether the caller is the worker thread of the current run.
    virtual bool isCurrentThread() const;
    // Called by start() on the owner's thread: the work of the new run, which the run owns from
    // then on. The default calls run() on this object (see the class comment).
    virtual Work work();
    // The work of the default work(), on the worker thread; the result is the thread's exit code.
    // Does nothing by default, for subclasses that override work() instead.
    virtual int run();

    // Polled by run(); the object must be alive (see the class comment). Asked on a
    // worker, they concern that worker's own run; elsewhere, the latest run.
    bool stopRequested() const;
    StopToken stopToken() const;
    // The token of the run executing on the calling thread, reached without the object; empty on
    // a thread that is not a worker.
    static StopToken currentStopToken();
    // Named "ThreadMutex"; lent to subclasses for their own shared data. Lives as long as the
    // object or, when longer, the run.
    Mutex* getMutex() const;
    std::pair<int, int> getProgress() const;
    // Monotonic ms at which the last run began, and at which it ended or was stopped; -1 when
    // unknown (never started, or still running for the end).
    int64_t getStartTime() const;
    int64_t getEndTime() const;
    uint32_t getThreadId() const;  // 0 when not running
    void setLogTimeout(bool enabled);
    bool getLogTimeout() const;
    // -1 before the first start, then 1.
    int32_t getPriorityState() const;

private:
    void abandon();

    std::shared_ptr<State> state;
};

}  // namespace QV
