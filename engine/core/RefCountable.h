#pragma once
#include <cstdint>

namespace QV {

// Shared by an intrusively counted object and the weak pointers to it: lets a weak pointer see
// that the object is gone. Heap-allocated on the first weak reference; freed by whichever of
// the object and its weak pointers lets go last.
struct WeakBlock {
    int32_t count = 1;     // holders of the block; the live object counts as one
    uint8_t expired = 0;   // 1 once the object is destroyed

    // Lets go of one hold; frees the block with the last one.
    static void drop(WeakBlock* block) {
        if (block && --block->count <= 0) delete block;
    }
};

// Interface of intrusively counted objects (scene nodes). Owners are SmartPtr, observers
// WeakPtr; both call these operations, nothing else should. Main thread only: not atomic.
class RefCountable {
public:
    virtual ~RefCountable() = default;
    virtual bool isUnreferenced() const = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual WeakBlock* getWeakBlock() = 0;
};

// The reference count that nodes carry. A node starts unowned (count 0), is deleted by the
// release that brings the count back to 0, and never otherwise. Main thread only.
class iRefCountImpl : public RefCountable {
public:
    iRefCountImpl() = default;
    // A copied node is a new object: no owners and no observers of its own yet.
    iRefCountImpl(const iRefCountImpl&) : RefCountable() {}
    iRefCountImpl& operator=(const iRefCountImpl&) { return *this; }

    ~iRefCountImpl() override {
        if (weakBlock) {
            weakBlock->expired = 1;
            WeakBlock::drop(weakBlock);
            weakBlock = nullptr;
        }
    }

    // True before the first owner and while the object is being destroyed.
    bool isUnreferenced() const override { return refCount == 0; }

    void addRef() override {
        // Code running in the destructor may still wrap the node in a SmartPtr; counting that
        // would bring the count back to 0 and delete the node a second time.
        if (!dying) ++refCount;
    }

    void release() override {
        if (dying || refCount <= 0) return;
        if (--refCount == 0) {
            dying = true;
            delete this;
        }
    }

    WeakBlock* getWeakBlock() override {
        if (!weakBlock) weakBlock = new WeakBlock;
        return weakBlock;
    }

    int32_t getRefCount() const { return refCount; }

private:
    int32_t refCount = 0;
    WeakBlock* weakBlock = nullptr;
    bool dying = false;
};

}  // namespace QV
