#include "platform/system/RecursiveLock.h"

#include <pthread.h>

#include <new>

namespace platform::sys {

struct RecursiveLock::Impl {
    pthread_mutex_t handle;
    bool valid = false;
};

RecursiveLock::RecursiveLock() : impl(new (std::nothrow) Impl) {
    if (!impl) return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive pthread mutexes also report an unlock by a non-owner as EPERM, which is what
    // lets unlock() refuse it.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    impl->valid = pthread_mutex_init(&impl->handle, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
}

RecursiveLock::~RecursiveLock() {
    if (impl && impl->valid) pthread_mutex_destroy(&impl->handle);
}

bool RecursiveLock::lock() { return impl && impl->valid && pthread_mutex_lock(&impl->handle) == 0; }

bool RecursiveLock::tryLock() { return impl && impl->valid && pthread_mutex_trylock(&impl->handle) == 0; }

bool RecursiveLock::unlock() { return impl && impl->valid && pthread_mutex_unlock(&impl->handle) == 0; }

}  // namespace platform::sys
