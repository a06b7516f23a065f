#include "engine/core/QVThread.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/core/Mutex.h"
#include "engine/core/Platform.h"
#include "engine/core/utf8string.h"
#include "platform/system/Clock.h"
#include "platform/system/Thread.h"

namespace QV {

// Shared by the object and every thread it started. Transitions between running and idle
// happen under control, an internal lock that run() never holds, so stopping never waits for a
// worker that sits on its own mutex.
struct QVThread::State {
    std::unique_ptr<Mutex> mutex{createMutex("ThreadMutex")};
    std::mutex control;
    platform::sys::Thread handle;                  // under control
    int32_t priorityState = -1;                    // under control
    // Each start is a new run with the next number (written under control). A stop request
    // covers every run up to stoppedUpTo, so starting again never un-stops an abandoned run.
    std::atomic<uint64_t> generation{0};
    std::atomic<uint64_t> stoppedUpTo{0};
    std::atomic<uint64_t> enteredGeneration{0};    // the last run about to begin
    std::atomic<bool> running{false};
    std::atomic<platform::sys::ThreadId> threadId{0};
    std::atomic<uint64_t> progress{0};             // both halves in one word, never torn
    std::atomic<int64_t> startTime{-1};
    std::atomic<int64_t> endTime{-1};
    std::atomic<bool> logTimeout{false};
};

namespace {
// The run the calling thread works for, so that a worker's questions are about its own run
// even when it has been abandoned and the object started another.
thread_local std::shared_ptr<const QVThread::State> workerState;
thread_local uint64_t workerGeneration = 0;

int64_t nowMs() { return static_cast<int64_t>(platform::sys::monotonicMs()); }

void requestStopUpTo(QVThread::State& s, uint64_t generation) {
    uint64_t seen = s.stoppedUpTo.load();
    while (seen < generation && !s.stoppedUpTo.compare_exchange_weak(seen, generation)) {
    }
}

uint64_t callersGeneration(const QVThread::State& s) {
    return workerState.get() == &s ? workerGeneration : s.generation.load();
}

bool stopRequestedFor(const QVThread::State& s, uint64_t generation) {
    return generation != 0 && s.stoppedUpTo.load() >= generation;
}

// Runs on the worker. Holds the state and its own work, never the object: the owner may destroy
// the object at any moment after start().
void threadProcedure(const std::shared_ptr<QVThread::State>& s, uint64_t generation, QVThread::Work& work) {
    {
        // start() holds control until its bookkeeping is done: the work must find itself running.
        std::lock_guard<std::mutex> hold(s->control);
    }
    workerState = s;
    workerGeneration = generation;
    s->startTime.store(nowMs());
    s->endTime.store(-1);
    s->enteredGeneration.store(generation, std::memory_order_release);
    work();
    // Whatever the work captured goes before the owner can learn that the run has ended.
    work = nullptr;
    workerState.reset();
    std::lock_guard<std::mutex> hold(s->control);
    // A stop, or a stop and a new start, may have come first: that run is no longer ours to end.
    if (s->generation.load() != generation || !s->running.load()) return;
    s->handle.detach();
    s->threadId.store(0);
    s->endTime.store(nowMs());
    s->running.store(false);
}
}  // namespace

bool QVThread::StopToken::stopRequested() const { return state && stopRequestedFor(*state, generation); }

QVThread::QVThread() : state(std::make_shared<State>()) {}

QVThread::~QVThread() { abandon(); }

void QVThread::start() {
    std::shared_ptr<State> s = state;
    // Only start() makes a run begin, so an idle thread stays idle while work() is asked (outside
    // the lock: an override may well ask this object questions).
    if (s->running.load()) {
        log("QVThread: start ignored, the thread is still running\n");
        return;
    }
    Work body = work();
    if (!body) {
        log("QVThread: start ignored, there is no work to run\n");
        return;
    }
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(s->control);
        if (s->running.load()) {
            log("QVThread: start ignored, the thread is still running\n");
            return;
        }
        s->startTime.store(-1);
        s->endTime.store(-1);
        generation = s->generation.load() + 1;
        s->generation.store(generation);
        s->handle.detach();
        // The run owns its work, next to the state it co-owns; nothing in it points at this object
        // unless the work itself does.
        auto procedure = [s, generation, body = std::move(body)]() mutable { threadProcedure(s, generation, body); };
        if (!s->handle.start(std::move(procedure))) {
            log("QVThread: the system refused a new thread\n");
            return;
        }
        s->threadId.store(s->handle.id());
        s->running.store(true);
        // No priority to set on this platform; the state still records that the first start
        // has happened.
        s->priorityState = 1;
    }
    // The owner finds the run begun (its start time set, its questions about itself answered)
    // once start() returns.
    while (s->enteredGeneration.load(std::memory_order_acquire) < generation) platform::sys::yieldThread();
}

QVThread::Work QVThread::work() {
    return [this] { return run(); };
}

int QVThread::run() { return 0; }

bool QVThread::wait(int64_t timeoutMs) {
    const uint64_t began = platform::sys::monotonicMs();
    if (!isRunning()) return true;
    if (isCurrentThread()) {
        log("QVThread: a thread cannot wait for itself\n");
        return false;
    }
    for (;;) {
        yield();
        if (timeoutMs >= 0 && platform::sys::monotonicMs() - began >= static_cast<uint64_t>(timeoutMs)) {
            if (!isRunning()) return true;  // ended in the last moment
            stop();
            if (getLogTimeout()) log("Thread has timed out!");
            return false;
        }
        platform::sys::sleepMs(1);
        if (!isRunning()) return true;
    }
}

void QVThread::setProgress(int a, int b) {
    uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    state->progress.store(packed);
}

std::pair<int, int> QVThread::getProgress() const {
    uint64_t packed = state->progress.load();
    return {static_cast<int>(static_cast<uint32_t>(packed >> 32)), static_cast<int>(static_cast<uint32_t>(packed))};
}

void QVThread::yield() {
    state->progress.store(0);
    if (!isCurrentThread()) platform::sys::sleepMs(0);
}

void QVThread::stop() { abandon(); }

void QVThread::abandon() {
    std::lock_guard<std::mutex> hold(state->control);
    requestStopUpTo(*state, state->generation.load());
    if (!state->running.load()) return;
    state->handle.detach();
    state->threadId.store(0);
    state->endTime.store(nowMs());
    state->running.store(false);
}

void QVThread::requestStop() { requestStopUpTo(*state, state->generation.load()); }

bool QVThread::isRunning() const { return state->running.load(); }

bool QVThread::isCurrentThread() const {
    platform::sys::ThreadId id = state->threadId.load();
    return id != 0 && id == platform::sys::currentThreadId();
}

bool QVThread::stopRequested() const { return stopRequestedFor(*state, callersGeneration(*state)); }

QVThread::StopToken QVThread::stopToken() const { return StopToken(state, callersGeneration(*state)); }

QVThread::StopToken QVThread::currentStopToken() {
    if (!workerState) return StopToken();
    return StopToken(workerState, workerGeneration);
}

Mutex* QVThread::getMutex() const { return state->mutex.get(); }

int64_t QVThread::getStartTime() const { return state->startTime.load(); }

int64_t QVThread::getEndTime() const { return state->endTime.load(); }

uint32_t QVThread::getThreadId() const { return state->threadId.load(); }

void QVThread::setLogTimeout(bool enabled) { state->logTimeout.store(enabled); }

bool QVThread::getLogTimeout() const { return state->logTimeout.load(); }

int32_t QVThread::getPriorityState() const {
    std::lock_guard<std::mutex> hold(state->control);
    return state->priorityState;
}

}  // namespace QV
