#pragma once
// What the motion and media modifier tests share: an animation tree that is the application's
// for a scope (so destroyed nodes stop their modifiers as in the game), and a continuation that
// records the frames it runs in and the time it was handed.
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"

namespace steptest {

inline QV::AnimTree*& treeSlot() {
    static QV::AnimTree* slot = nullptr;
    return slot;
}
inline QV::AnimTree* currentTree() { return treeSlot(); }

// The application's tree while it lives, driven with fixed frame times; restores what was there.
class ScopedTree {
public:
    ScopedTree() : tree(boost::make_shared<QV::AnimTree>()) {
        tree->setTree(tree);
        saved = treeSlot();
        treeSlot() = tree.get();
        previous = QV::setApplicationAnimTreeAccessor(&currentTree);
    }
    ~ScopedTree() {
        QV::setApplicationAnimTreeAccessor(previous);
        treeSlot() = saved;
    }
    ScopedTree(const ScopedTree&) = delete;
    ScopedTree& operator=(const ScopedTree&) = delete;

    // Attaches m to run from the next frame on.
    template <typename M>
    boost::shared_ptr<M> run(const boost::shared_ptr<M>& m) {
        tree->atEnd(m);
        return m;
    }
    // One frame of dt ms, then the purge, as the application's tasks do.
    void frame(int32_t dt) {
        tree->update(dt);
        QV::purgeModifierChildren(tree);
        ++count;
    }
    void frames(int n, int32_t dt) {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    boost::shared_ptr<QV::AnimTree> tree;
    int count = 0;  // frames run so far

private:
    QV::AnimTree* saved = nullptr;
    QV::AnimTreeAccessor previous = nullptr;
};

// A continuation that never finishes and records, per update, the frame number and the time.
class StepProbe : public QV::Modifier {
public:
    explicit StepProbe(const ScopedTree& clock) : clock(clock) {}
    int32_t update(int32_t dt) override {
        if (firstFrame < 0) {
            firstFrame = clock.count + 1;  // the frame being run
            firstDt = dt;
        }
        ++updates;
        return -1;
    }
    bool started() const { return firstFrame >= 0; }

    const ScopedTree& clock;
    int firstFrame = -1;
    int32_t firstDt = -1;
    int updates = 0;
};

// m in the tree with a probe after it; returns the probe.
template <typename M>
boost::shared_ptr<StepProbe> runThenProbe(ScopedTree& clock, const boost::shared_ptr<M>& m) {
    auto probe = boost::make_shared<StepProbe>(clock);
    clock.run(m)->atEnd(probe);
    return probe;
}

}  // namespace steptest
