// The purge task walks the tree only when a node may have been marked obsolete since its last
// purge. Whichever way a node is marked (from C++, through each of the script calls, by a
// destructor during the purge itself, or while it hangs in a subtree outside the tree), it must
// be gone after the next frame's purge, as it was when every frame purged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/TaskPurge.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::SmartPtr;

// Runs its hook when destroyed.
class HookNode : public GameNode {
public:
    explicit HookNode(const char* name) : GameNode(name) {}
    ~HookNode() override {
        if (onDestroyed) onDestroyed();
    }
    std::function<void()> onDestroyed;
};

// The subtree below node as "P(A B) Q", obsolete nodes starred.
std::string shape(const GameNode* node) {
    std::string text;
    for (GameNode::SiblingIterator it(node); *it; it.next()) {
        if (!text.empty()) text += " ";
        text += it->getName().str() + (it->isObsolete() ? "*" : "");
        if (it->getFirstChild()) text += "(" + shape(*it) + ")";
    }
    return text;
}

// root -> P (A, B, C), Q (X); scripts see each node under its name.
class PurgeTaskMarks : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        GameNode::registerLuaClass(&state);
    }
    void build() {
        root = SmartPtr<QV::GameTree>(new QV::GameTree(nullptr));
        P = add(root.get(), "P");
        Q = add(root.get(), "Q");
        A = add(P, "A");
        B = add(P, "B");
        C = add(P, "C");
        X = add(Q, "X");
    }
    HookNode* add(GameNode* parent, const char* name) {
        auto* node = new HookNode(name);
        parent->addChild(node);
        expose(name, node->getLuaTable());
        return node;
    }

    SmartPtr<QV::GameTree> root;
    HookNode *P = nullptr, *Q = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *X = nullptr;
};

TEST_F(PurgeTaskMarks, TheNextFramesPurgeRemovesANodeHoweverItWasMarked) {
    struct Case {
        const char* name;
        // Runs after a first purge; may run frames (purges) of its own through `frame`.
        std::function<void(const std::function<void()>& frame)> mark;
        const char* shapeAfter;  // after one more frame
    };
    const Case cases[] = {
        {"from C++, a leaf", [this](auto&) { B->setObsolete(true); }, "P(A C) Q(X)"},
        {"from C++, a subtree", [this](auto&) { P->setObsolete(true); }, "Q(X)"},
        {"the script property", [this](auto&) { exec("B.obsolete = true"); }, "P(A C) Q(X)"},
        {"the script setter", [this](auto&) { exec("X:setObsolete(true)"); }, "P(A B C) Q"},
        {"the script's remove", [this](auto&) { exec("A:remove()"); }, "P(B C) Q(X)"},
        {"the script's removeFromParent", [this](auto&) { exec("C:removeFromParent()"); },
         "P(A B) Q(X)"},
        {"one after the other, a frame apart",
         [this](auto& frame) {
             A->setObsolete(true);
             frame();
             exec("B:remove()");
         },
         "P(C) Q(X)"},
        {"by a destructor during the purge, behind the purge's place",
         [this](auto& frame) {
             C->onDestroyed = [this] { A->setObsolete(true); };
             C->setObsolete(true);
             frame();
         },
         "P(B) Q(X)"},
        {"inside a subtree that was out of the tree at the last purge",
         [this](auto& frame) {
             SmartPtr<GameNode> held(Q);    // out of the tree, Q lives on here alone
             GameNode::detachForRelink(Q);  // the link's reference is ours now
             Q->release();
             X->setObsolete(true);
             frame();  // purges, but cannot reach X
             GameNode::appendChild(root.get(), Q);
         },
         "P(A B C) Q"},
        {"marked, then linked elsewhere before the purge: kept", [this](auto&) {
             A->setObsolete(true);
             GameNode::appendChild(Q, A);
         },
         "P(B C) Q(X A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        QV::TaskPurge task(root, nullptr);
        const std::function<void()> frame = [&task] { task.update(16); };
        frame();
        c.mark(frame);
        frame();
        EXPECT_EQ(shape(root.get()), c.shapeAfter);
        root = nullptr;
    }
}

}  // namespace
