#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform::sys {

// Process-wide number of a thread: 1 and up, never 0, fixed for the thread's life.
using ThreadId = uint32_t;

// Id of the calling thread (threads not started here get theirs on first call).
ThreadId currentThreadId();

// One system thread running a callable. The owner starts, joins or detaches it; the object never
// terminates a thread. Destroying an object whose thread is still attached detaches it.
// The object itself is not thread-safe: one thread (or a lock) at a time uses it.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body on a new thread. False when a thread is still attached or the system refuses one.
    bool start(std::function<void()> body);

    // Started and neither joined nor detached yet.
    bool isAttached() const { return thread.joinable(); }
    // The body of the last start has returned (stays true after join or detach).
    bool hasEnded() const;
    // Id the last started thread runs under; 0 before the first start.
    ThreadId id() const { return threadId; }

    // Blocks until the thread ends. False, without blocking, when nothing is attached or when
    // called from the thread itself (it would wait for itself forever).
    bool join();
    // Lets the thread run on unowned; legal from the thread itself.
    void detach();

private:
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;  // shared with the running body
    ThreadId threadId = 0;
};

}  // namespace platform::sys
