#pragma once
// A headless animation tree that is the application's for the test's life, so that destroyed
// nodes stop their tweens as they do in the game, and a fixed frame clock to drive it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"

namespace tweentest {

// A continuation that logs the frame times it is given; never finishes.
class Next : public QV::Modifier {
public:
    int32_t update(int32_t dt) override {
        seen += (seen.empty() ? "" : " ") + std::to_string(dt);
        return -1;
    }
    std::string seen;
};

inline QV::AnimTree*& treeSlot() {
    static QV::AnimTree* slot = nullptr;
    return slot;
}
inline QV::AnimTree* currentTree() { return treeSlot(); }

class TweenTreeFixture : public testing::Test {
protected:
    TweenTreeFixture() : tree(boost::make_shared<QV::AnimTree>()) {
        tree->setTree(tree);
        treeSlot() = tree.get();
        previous = QV::setApplicationAnimTreeAccessor(&currentTree);
    }
    ~TweenTreeFixture() override {
        QV::setApplicationAnimTreeAccessor(previous);
        treeSlot() = nullptr;
    }

    // Runs m in the tree from the next frame on.
    template <typename M>
    boost::shared_ptr<M> run(const boost::shared_ptr<M>& m) {
        tree->atEnd(m);
        return m;
    }
    // count frames of dt milliseconds.
    void frames(int count, int32_t dt) {
        for (int i = 0; i < count; ++i) tree->update(dt);
    }

    boost::shared_ptr<QV::AnimTree> tree;
    QV::AnimTreeAccessor previous = nullptr;
};

}  // namespace tweentest
