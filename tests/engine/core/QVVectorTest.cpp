/*
 * Tests QVVector, the engine's growable array, for growth, insertion, erasure, copying and moving
 * with elements that own resources. SmartPtr<Node> elements make any lost or extra reference
 * visible through the nodes' counts. Long utf8string labels make a byte-wise move of a string fail
 * under a memory checker. NodePool builds 40 shared nodes in SetUp, make copies the first n into a
 * new vector, and expectCounts compares each node's count with the number of places holding it, so
 * each test ends by checking that no reference leaked or was dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/QVVector.h"
#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"

namespace {

using QV::QVVector;
using QV::SmartPtr;
using QV::utf8string;

struct Node : QV::iRefCountImpl {
    explicit Node(int id, int* deaths) : id(id), deaths(deaths) {}
    // deaths must be non-null; every test passes a counter.
    ~Node() override { ++*deaths; }
    int id;
    int* deaths;
};

// Long enough to live on the heap, so a byte-wise move of a string would show under ASan.
utf8string label(int i) { return utf8string("label number " + std::to_string(i) + " with some padding"); }

template <typename T, typename F>
std::vector<int> idsOf(const QVVector<T>& v, F id) {
    std::vector<int> out;
    for (const T& item : v) out.push_back(id(item));
    return out;
}

// A pool of nodes; each test checks that every node's count equals the number of places
// that hold it, so a lost or doubled reference shows up right away.
class NodePool : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 40; ++i) nodes.push_back(SmartPtr<Node>(new Node(i, &deaths)));
    }
    // Returns a copy, which adds a reference for as long as the caller holds it.
    SmartPtr<Node> node(int i) const { return nodes[i]; }
    QVVector<SmartPtr<Node>> make(int n) const {
        QVVector<SmartPtr<Node>> v;
        for (int i = 0; i < n; ++i) v.push_back(nodes[i]);
        return v;
    }
    // Each node is held once by the pool plus once per occurrence in the given vectors.
    void expectCounts(std::initializer_list<const QVVector<SmartPtr<Node>>*> holders) const {
        for (int i = 0; i < nodes.size(); ++i) {
            int expected = 1;
            for (const auto* h : holders) {
                // For example, node 3 held once in v and once in items gives an expected count of
                // 3.
                for (const SmartPtr<Node>& p : *h) expected += p.get() == nodes[i].get();
            }
            EXPECT_EQ(nodes[i]->getRefCount(), expected) << "node " << i;
        }
    }
    static int idOf(const SmartPtr<Node>& p) { return p->id; }

    int deaths = 0;
    QVVector<SmartPtr<Node>> nodes;
};

TEST(QVVector, CapacityStartsAt16AndDoubles) {
    QVVector<int> v;
    // An empty vector holds no buffer.
    EXPECT_EQ(v.capacity(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 17; ++i) {
        v.push_back(i);
        if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
    }
    // The first push allocates 16 places and the 17th doubles them to 32.
    EXPECT_EQ(seen, (std::vector<int>{16, 32}));

    struct Case {
        int start, reserve, capacity;
    };
    // reserve doubles from 16 until the request fits, so 100 goes 16, 32, 64, 128; it never
    // shrinks, and a request of -1 is ignored.
    const Case cases[] = {{16, 100, 128}, {16, 16, 16}, {16, 3, 16}, {0, 1, 16}, {0, 17, 32}, {32, 33, 64}, {16, -1, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " reserve " << c.reserve);
        QVVector<int> r;
        if (c.start) r.reserve(c.start);
        ASSERT_EQ(r.capacity(), c.start);
        r.reserve(c.reserve);
        EXPECT_EQ(r.capacity(), c.capacity);
    }
}

TEST_F(NodePool, InsertInTheMiddleWithAndWithoutGrowth) {
    struct Case {
        const char* name;
        int size, at, n;
    };
    const Case cases[] = {
        {"tail longer than the range, fits", 10, 2, 3},
        {"tail shorter than the range, fits", 10, 8, 5},
        {"at the front, fits", 5, 0, 2},
        {"at the end, fits", 5, 5, 3},
        {"middle, grows", 15, 7, 4},
        {"front, grows past two doublings", 10, 0, 30},
        {"empty range", 10, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVVector<SmartPtr<Node>> v = make(c.size);
        QVVector<SmartPtr<Node>> items;
        std::vector<int> expected;
        for (int i = 0; i < c.size; ++i) expected.push_back(i);
        // Items come from the top of the pool, ids 39, 38 and down, so they are easy to tell apart
        // from the vector's own ids 0 to size-1.
        for (int i = 0; i < c.n; ++i) items.push_back(node(39 - i));
        const std::vector<int> inserted = idsOf(items, idOf);
        expected.insert(expected.begin() + c.at, inserted.begin(), inserted.end());
        auto after = v.insert(v.begin() + c.at, items.begin(), items.end());
        // The returned iterator points just past the inserted range; for example, size 10, at 2
        // and n 3 give index 5.
        EXPECT_EQ(after - v.begin(), c.at + c.n);
        EXPECT_EQ(idsOf(v, idOf), expected);
        expectCounts({&v, &items});
    }
    // All case vectors are gone, so each node is back to the pool's single reference and none was
    // deleted.
    expectCounts({});
    EXPECT_EQ(deaths, 0);
}

TEST_F(NodePool, InsertFromItselfAndPushBackOfOwnElementAcrossGrowth) {
    QVVector<SmartPtr<Node>> v = make(16);
    ASSERT_EQ(v.capacity(), 16);
    v.push_back(v[3]);  // the source lives in the buffer that is about to move
    EXPECT_EQ(v.capacity(), 32);
    EXPECT_EQ(v.back()->id, 3);
    // The source range lies inside the vector itself, after the insertion point, so it must be
    // read before the tail shifts; indexes 1 to 3 get ids 10 to 12 and the size goes from 17 to
    // 20.
    v.insert(v.begin() + 1, v.begin() + 10, v.begin() + 13);
    EXPECT_EQ(idsOf(v, idOf)[1], 10);
    EXPECT_EQ(idsOf(v, idOf)[3], 12);
    EXPECT_EQ(v.size(), 20);
    // The element is passed by reference into the same vector it is inserted into.
    v.insert(v.begin() + 2, v[0]);
    EXPECT_EQ(v[2]->id, 0);
    expectCounts({&v});
}

TEST_F(NodePool, EraseRemoveAndClearReleaseReferences) {
    struct Case {
        const char* name;
        int size, from, to;
    };
    const Case cases[] = {
        {"front, tail longer", 10, 0, 2},
        {"middle", 10, 3, 6},
        {"back", 10, 7, 10},
        {"everything", 10, 0, 10},
        {"empty range", 10, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVVector<SmartPtr<Node>> v = make(c.size);
        std::vector<int> expected;
        for (int i = 0; i < c.size; ++i) {
            if (i < c.from || i >= c.to) expected.push_back(i);
        }
        auto next = v.erase(v.begin() + c.from, v.begin() + c.to);
        // erase returns an iterator at the first position it emptied, even when nothing was
        // erased.
        EXPECT_EQ(next - v.begin(), c.from);
        EXPECT_EQ(idsOf(v, idOf), expected);
        expectCounts({&v});
    }

    QVVector<SmartPtr<Node>> v = make(5);
    v.push_back(node(2));
    EXPECT_TRUE(v.remove(node(2)));  // the first occurrence only
    EXPECT_EQ(idsOf(v, idOf), (std::vector<int>{0, 1, 3, 4, 2}));
    // A value that is not present returns false and changes nothing.
    EXPECT_FALSE(v.remove(node(30)));
    expectCounts({&v});
    v.resize(2);
    expectCounts({&v});
    v.resize(4);
    // Growing with resize fills the new places with empty pointers.
    EXPECT_FALSE(v[3]);
    const int capacity = v.capacity();
    v.clear();
    // clear releases every element but keeps the buffer.
    EXPECT_EQ(v.capacity(), capacity);
    expectCounts({&v});
    EXPECT_EQ(deaths, 0);
}

TEST_F(NodePool, CopiesAndMovesHoldTheirOwnReferences) {
    QVVector<SmartPtr<Node>> v = make(20);
    {
        QVVector<SmartPtr<Node>> copy(v);
        QVVector<SmartPtr<Node>> assigned;
        assigned = v;
        expectCounts({&v, &copy, &assigned});
        QVVector<SmartPtr<Node>> moved(std::move(copy));
        // The moved-from vector is empty, and its references went to moved without changing any
        // count.
        EXPECT_TRUE(copy.empty());
        expectCounts({&v, &moved, &assigned});
        assigned = std::move(moved);
        expectCounts({&v, &assigned});
        QVVector<SmartPtr<Node>>& alias = v;
        // Self-assignment through an alias leaves the references as they were.
        v = alias;
        expectCounts({&v, &assigned});
    }
    expectCounts({&v});

    // The last reference lives in the vector: releasing the element deletes the node.
    QVVector<SmartPtr<Node>> sole;
    sole.push_back(SmartPtr<Node>(new Node(99, &deaths)));
    sole.erase(sole.begin());
    EXPECT_EQ(deaths, 1);
}

TEST(QVVector, StringsSurviveEveryMove) {
    QVVector<utf8string> v;
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        v.push_back(label(i));
        expected.push_back(label(i).str());
    }
    const utf8string extra[] = {label(100), utf8string("short"), label(101)};
    // The 20 labels fill 20 of 32 places, so three more fit without growth.
    v.insert(v.begin() + 5, extra, extra + 3);  // fits in place
    expected.insert(expected.begin() + 5, {label(100).str(), "short", label(101).str()});
    for (int i = 0; i < 15; ++i) {
        // Short strings live inside the object; these inserts also grow the buffer to 64.
        v.insert(v.begin() + 1, utf8string("s" + std::to_string(i)));
        expected.insert(expected.begin() + 1, "s" + std::to_string(i));
    }
    // Erasing positions 2 to 8 removes seven strings: 38 becomes 31, and removing short below
    // leaves 30.
    v.erase(v.begin() + 2, v.begin() + 9);
    expected.erase(expected.begin() + 2, expected.begin() + 9);
    EXPECT_TRUE(v.remove(utf8string("short")));
    expected.erase(std::find(expected.begin(), expected.end(), "short"));

    QVVector<utf8string> copy = v;
    ASSERT_EQ(copy.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < copy.size(); ++i) EXPECT_EQ(copy[i].str(), expected[i]) << i;
    EXPECT_EQ(copy, v);
    // The last pushed label stays at the end, since no insert or erase reached the end.
    EXPECT_EQ(copy.indexOf(label(19)), copy.size() - 1);
}

}  // namespace
