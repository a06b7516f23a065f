#include "platform/system/Thread.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace platform::sys {
namespace {
std::atomic<ThreadId> nextThreadId{1};
thread_local ThreadId ownThreadId = 0;

ThreadId takeThreadId() {
    ThreadId id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = nextThreadId.fetch_add(1, std::memory_order_relaxed);  // 0 means "none"
    return id;
}
}  // namespace

ThreadId currentThreadId() {
    if (ownThreadId == 0) ownThreadId = takeThreadId();
    return ownThreadId;
}

Thread::~Thread() { detach(); }

bool Thread::start(std::function<void()> body) {
    if (thread.joinable() || !body) return false;
    auto endedFlag = std::make_shared<std::atomic<bool>>(false);
    // The id is chosen and stored before the thread exists, so the starter knows it before the
    // new thread runs a single line and the thread never sees a stale one.
    ThreadId id = takeThreadId();
    ThreadId oldId = std::exchange(threadId, id);
    auto oldEnded = std::exchange(ended, endedFlag);
    try {
        thread = std::thread([endedFlag, id, body = std::move(body)]() {
            ownThreadId = id;
            body();
            endedFlag->store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        threadId = oldId;
        ended = std::move(oldEnded);
        return false;
    }
    return true;
}

bool Thread::hasEnded() const { return ended && ended->load(std::memory_order_acquire); }

bool Thread::join() {
    if (!thread.joinable() || currentThreadId() == threadId) return false;
    thread.join();
    return true;
}

void Thread::detach() {
    if (thread.joinable()) thread.detach();
}

}  // namespace platform::sys
