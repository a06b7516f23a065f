/*
 * Exercises the engine's object-lifetime roots: intrusive reference counting through SmartPtr,
 * weak references through WeakPtr and their shared WeakBlock, boost-based self-references in
 * BaseObject, and the default text ToStringable gives an object. Probe is the counted node under
 * test. It records its death through a counter, and while being destroyed it can lock a watching
 * WeakPtr or wrap itself in a SmartPtr. The tests check reference and death counts after each
 * copy, move, reset and reassignment, including cases where an object's last owner is another
 * object or the object itself.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/BaseObject.h"
#include "engine/core/Interface.h"
#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/ToStringable.h"
#include "engine/core/WeakPtr.h"

namespace QV {
// Stands for a plain engine class that keeps the default text.
class TestModifier : public BaseObject, public ToStringable {};
}  // namespace QV

class GlobalThing : public QV::ToStringable {};

namespace {

using QV::SmartPtr;
using QV::WeakPtr;

// A counted node that reports its death and can look at weak references while dying.
struct Probe : QV::iRefCountImpl, QV::Interface {
    // deaths may be null, in which case the destructor counts nothing.
    explicit Probe(int* deaths = nullptr) : deaths(deaths) {}
    ~Probe() override {
        // Locking here shows what a weak reference yields once the last owner has let go; the
        // tests expect null.
        if (watcher) lockedInDestructor = watcher->lock().get();
        if (seenInDestructor) *seenInDestructor = lockedInDestructor;
        if (selfWrap) {
            // Code in a destructor wrapping its own node must not delete it a second time.
            SmartPtr<Probe> again(this);
        }
        if (deaths) ++*deaths;
    }
    int* deaths;
    SmartPtr<Probe> child;
    // Points at a WeakPtr outside the node, which must still be alive when the node is destroyed.
    WeakPtr<Probe>* watcher = nullptr;
    Probe* lockedInDestructor = nullptr;
    // Where the destructor writes its lock result; nothing is written unless this is set.
    Probe** seenInDestructor = nullptr;
    bool selfWrap = false;
};

struct DerivedProbe : Probe {
    using Probe::Probe;
};

TEST(SmartPtr, OwnershipCounts) {
    int deaths = 0;
    Probe* raw = new Probe(&deaths);
    // A fresh node has no owner; the first SmartPtr takes its count to 1.
    EXPECT_TRUE(raw->isUnreferenced());
    {
        SmartPtr<Probe> a(raw);
        EXPECT_EQ(raw->getRefCount(), 1);
        SmartPtr<Probe> b = a;
        EXPECT_EQ(raw->getRefCount(), 2);
        // A move hands over the reference: b becomes empty and the count stays at 2.
        SmartPtr<Probe> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(raw->getRefCount(), 2);
        c.reset();
        EXPECT_FALSE(c);
        EXPECT_EQ(raw->getRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    // Leaving the scope drops the last reference from 1 to 0, which deletes the node once.
    EXPECT_EQ(deaths, 1);
}

TEST(SmartPtr, SelfAndSameObjectAssignmentKeepTheObject) {
    int deaths = 0;
    SmartPtr<Probe> a(new Probe(&deaths));
    SmartPtr<Probe>& alias = a;
    // Self-assignment through a reference, assignment from the same raw pointer and self-move each
    // leave the single reference as it was, with the node still alive.
    a = alias;
    EXPECT_EQ(a->getRefCount(), 1);
    a = a.get();
    EXPECT_EQ(a->getRefCount(), 1);
    a = std::move(alias);
    EXPECT_EQ(a->getRefCount(), 1);
    SmartPtr<Probe> b = a;
    a = b;
    EXPECT_EQ(a->getRefCount(), 2);
    b = std::move(a);  // both held it: one reference goes
    EXPECT_FALSE(a);
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(deaths, 0);
}

// The old object is released only after the new one is held, so assigning a child of the
// held node (whose last owner is that node) keeps the child alive.
TEST(SmartPtr, ReassigningToAnObjectOwnedByTheOldOne) {
    int deaths = 0;
    SmartPtr<Probe> p(new Probe(&deaths));
    p->child = new Probe(&deaths);
    Probe* child = p->child.get();
    // Trace: the child's count goes from 1 to 2 when p takes it, then the parent is released and
    // dies, dropping its child member, so the child ends back at 1 and deaths is 1.
    p = child;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(p.get(), child);
    EXPECT_EQ(child->getRefCount(), 1);
    p = nullptr;
    EXPECT_EQ(deaths, 2);
}

TEST(SmartPtr, WrappingANodeInItsOwnDestructorDoesNotDeleteItTwice) {
    int deaths = 0;
    SmartPtr<Probe> p(new Probe(&deaths));
    p->selfWrap = true;
    // The destructor's temporary SmartPtr takes the count from 0 to 1 and back again; the node
    // must still be deleted only by this reset.
    p.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(SmartPtr, CastsAndComparisons) {
    SmartPtr<DerivedProbe> d(new DerivedProbe);
    // Converting to the base pointer shares the one count, hence 2.
    SmartPtr<Probe> base = d;
    EXPECT_EQ(base, d);
    EXPECT_EQ(base->getRefCount(), 2);
    EXPECT_EQ(QV::dynamicPointerCast<DerivedProbe>(base), d);
    SmartPtr<Probe> plain(new Probe);
    // A node that is not a DerivedProbe casts to an empty pointer.
    EXPECT_FALSE(QV::dynamicPointerCast<DerivedProbe>(plain));
    EXPECT_TRUE(plain != base);
    EXPECT_TRUE(SmartPtr<Probe>() == nullptr);
}

TEST(WeakPtr, LocksWhileAliveAndNullAfterwards) {
    int deaths = 0;
    SmartPtr<Probe> owner(new Probe(&deaths));
    WeakPtr<Probe> weak(owner);
    WeakPtr<Probe> second = weak;
    QV::WeakBlock* block = owner->getWeakBlock();
    EXPECT_EQ(block->count, 3);  // the node and two weak references
    EXPECT_EQ(weak.lock(), owner);
    EXPECT_FALSE(weak.expired());

    weak = owner.get();  // same object: nothing changes
    EXPECT_EQ(block->count, 3);

    owner.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(weak.lock());
    EXPECT_TRUE(weak.expired());
    // The node marks its block expired when it dies, but the block stays while weak references
    // point at it.
    EXPECT_EQ(block->expired, 1);
    EXPECT_EQ(block->count, 2);  // kept by the weak references; freed by the last reset
    weak.reset();
    EXPECT_EQ(block->count, 1);
    EXPECT_FALSE(second.lock());

    WeakPtr<Probe> copyOfDead = second;  // copies only what the source can still lock
    EXPECT_TRUE(copyOfDead.expired());
    // The count stays at 1 because the empty copy took no reference to the block.
    EXPECT_EQ(block->count, 1);
    EXPECT_TRUE(copyOfDead == WeakPtr<Probe>());
}

TEST(WeakPtr, LocksToNullInsideTheDestructor) {
    // A non-null marker, so the check below proves the destructor wrote null rather than nothing.
    Probe* seen = reinterpret_cast<Probe*>(uintptr_t{1});
    WeakPtr<Probe> weak;
    {
        SmartPtr<Probe> owner(new Probe);
        weak = owner;
        // weak is declared outside the scope, so it is still alive when the node's destructor
        // reads it.
        owner->watcher = &weak;
        owner->seenInDestructor = &seen;
    }
    EXPECT_EQ(seen, nullptr);
    EXPECT_FALSE(weak.lock());
}

TEST(WeakPtr, UnownedNodeLocksToNull) {
    Probe onStack;
    // A node on the stack has reference count 0.
    WeakPtr<Probe> weak(&onStack);
    EXPECT_FALSE(weak.lock());  // no owner yet: locking must not create one that deletes it
}

TEST(WeakPtr, RetargetingDropsTheOldBlock) {
    SmartPtr<Probe> a(new Probe);
    SmartPtr<Probe> b(new Probe);
    WeakPtr<Probe> weak(a);
    QV::WeakBlock* blockA = a->getWeakBlock();
    EXPECT_EQ(blockA->count, 2);
    weak = b;
    // Retargeting drops a's block from 2 to 1 and takes b's block from 1 to 2.
    EXPECT_EQ(blockA->count, 1);
    EXPECT_EQ(b->getWeakBlock()->count, 2);
    EXPECT_EQ(weak.lock(), b);

    // A move carries the block reference over without touching the count and leaves the source
    // empty.
    WeakPtr<Probe> moved = std::move(weak);
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(moved.lock(), b);
    EXPECT_EQ(b->getWeakBlock()->count, 2);
    moved = nullptr;
    EXPECT_EQ(b->getWeakBlock()->count, 1);
    // Weak references never add to the strong counts.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST(BaseObject, SharedFromThisFollowsTheFirstOwner) {
    auto owner = boost::make_shared<QV::TestModifier>();
    // The self-reference points at the first owner's control block, so the returned pointer shares
    // it and use_count goes to 2.
    boost::shared_ptr<QV::BaseObject> self = owner->sharedFromThis();
    EXPECT_EQ(self.get(), owner.get());
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_EQ(owner->weakFromThis().lock(), self);
    EXPECT_EQ(owner->sharedFromThisAs<QV::TestModifier>(), owner);
    // TestModifier is not a GlobalThing, so the checked cast gives an empty pointer.
    EXPECT_FALSE(owner->sharedFromThisAs<GlobalThing>());
}

TEST(BaseObject, UnownedOrExpiredOwnerGivesNothingAndIsReplaced) {
    QV::TestModifier onStack;
    EXPECT_FALSE(onStack.sharedFromThis());
    EXPECT_TRUE(onStack.weakFromThis().expired());

    auto* raw = new QV::TestModifier;
    {
        // A no-op deleter lets the object outlive this owner, so it can be owned again below.
        boost::shared_ptr<QV::TestModifier> first(raw, [](QV::TestModifier*) {});
        EXPECT_EQ(raw->sharedFromThis().get(), raw);
    }
    // Once the first owner is gone, the self-reference is expired and yields nothing.
    EXPECT_FALSE(raw->sharedFromThis());
    boost::shared_ptr<QV::TestModifier> second(raw);  // the expired self-reference is replaced
    EXPECT_EQ(raw->sharedFromThis(), second);

    // A live self-reference stays with its owner.
    boost::shared_ptr<QV::TestModifier> stranger(raw, [](QV::TestModifier*) {});
    EXPECT_EQ(raw->sharedFromThis(), second);
    // stranger has its own control block, so it did not join second's count.
    EXPECT_EQ(second.use_count(), 1);
}

TEST(ToStringable, DefaultTextIsClassNameAndAddressNumber) {
    auto check = [](const QV::ToStringable& object, const void* mostDerived, const std::string& name) {
        SCOPED_TRACE(name);
        const std::string text = object.toString().str();
        // The text is the name, a space, 0x and eight hex digits, which is name.size() + 11 bytes.
        ASSERT_EQ(text.size(), name.size() + 11) << text;
        EXPECT_EQ(text.substr(0, name.size() + 3), name + " 0x");
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", name.size() + 3), std::string::npos) << text;
        char number[16];
        // The number is the full object's address shifted right by 2 and cut to 32 bits; for
        // example, address 0x1000 gives 0x400, printed as 0x00000400. For TestModifier that
        // address need not equal the address of its ToStringable base.
        const auto id = static_cast<uint32_t>(reinterpret_cast<intptr_t>(mostDerived) >> 2);
        std::snprintf(number, sizeof number, "0x%08X", id);
        EXPECT_EQ(text, name + " " + number);
    };
    QV::TestModifier modifier;
    GlobalThing global;
    check(modifier, &modifier, "TestModifier");
    check(global, &global, "GlobalThing");
}

TEST(ToStringable, PlainClassNames) {
    struct Case {
        const char* typeName;
        const char* plain;
    };
    // Both this compiler's typeid names and names with a leading class keyword are accepted; a
    // single leading QV:: is dropped, so a doubled prefix keeps one.
    const Case cases[] = {
        {typeid(QV::TestModifier).name(), "TestModifier"},
        {typeid(GlobalThing).name(), "GlobalThing"},
        {"class QV::Sprite", "Sprite"},
        {"class KavShop", "KavShop"},
        {"QV::QV::Nested", "QV::Nested"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(QV::plainClassName(c.typeName).str(), c.plain);
    }
    // A null name gives an empty string, like an empty name does.
    EXPECT_EQ(QV::plainClassName(nullptr).str(), "");
}

}  // namespace
