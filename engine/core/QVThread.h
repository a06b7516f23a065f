#pragma once
#include <cstdint>
#include <memory>
#include <utility>

namespace QV {
class Mutex;

// A worker thread: subclasses put the work in run(), the owner starts it and waits for it.
// Owned by its creator; start/wait/stop/destruction belong to the owning thread, run() runs on
// the worker, and the progress pair and the stop request cross between the two.
//
// Nothing here kills a thread: stop(), a wait() that times out and the destructor request a stop
// and let the worker run on unowned (the object reports it as not running from then on). What
// the worker itself touches lives in a block it shares, so the object may be destroyed while an
// abandoned run goes on, under two rules, because run() is a member of the object:
// - a run that may be abandoned touches no member of the object; it takes its stop request from
//   currentStopToken() and its data from what it co-owns (shared pointers);
// - the object is destroyed only once its run has begun (the run showed it, or a wait() timed
//   out); start() returns when the worker is about to call run(), not after.
// A run whose owner always waits for its end (wait(-1)) may use its members freely.
class QVThread {
public:
    struct State;  // shared by the object and its runs; defined with the implementation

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

    // Starts run() on a new thread. Ignored (with a log line) while a thread is running or when
    // the system refuses a thread; isRunning() tells which. Clears the stop request.
    virtual void start();
    // Waits until run() has returned: true at once when no thread is running. With a timeout in
    // ms (negative: none) a thread still running after it is stopped as stop() does and the
    // result is false; the log line "Thread has timed out!" follows when logTimeout is set.
    // False at once when called from the worker itself, which could never see itself end.
    virtual bool wait(int64_t timeoutMs);
    virtual void setProgress(int a, int b);
    // Clears the progress pair; called from another thread than the worker, also gives up the
    // rest of the caller's time slice.
    virtual void yield();
    // Requests a stop and abandons the running thread: not running from now on, endTime set.
    virtual void stop();
    // Asks the current run to stop (what run() polls); the thread is not otherwise affected.
    // A later start() begins a run without the request.
    virtual void requestStop();
    virtual bool isRunning() const;
    // Whether the caller is the worker thread of the current run.
    virtual bool isCurrentThread() const;
    // The work, on the worker thread; the result is the thread's exit code.
    virtual int run() = 0;

    // Polled by run(); valid only while the object is alive (see the class comment). Asked on a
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
