#pragma once

namespace QV {
class utf8string;

// A recursive lock guarding data shared between threads: the holder may lock it again and must
// unlock it as many times. Made by createMutex; owned by whoever made it. Any thread.
class Mutex {
public:
    virtual ~Mutex() = default;
    // False when the calling thread does not hold the mutex; nothing changes then.
    virtual bool unlock() = 0;
    // Blocks until held; false only when the system refuses, and the mutex is then not held.
    virtual bool lock() = 0;

protected:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
};

// A new unlocked mutex carrying a name for diagnosis; null when it cannot be allocated.
// The caller owns it.
Mutex* createMutex(const utf8string& name);

}  // namespace QV
