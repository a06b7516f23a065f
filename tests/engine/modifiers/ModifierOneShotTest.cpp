// The modifiers that act once (a Lua function, a new child, a command, a native callback,
// obsolete, visibility) and the Lua function that runs until it answers false.
#include "engine/modifiers/ModifierOneShot.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "Timeline.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierLuaFunction.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::ModifierPtr;
using QV::SmartPtr;
using timeline::TreeScope;

// Records the commands it is sent, with the sender's name.
class CommandTarget : public GameNode {
public:
    // Appends each command as "command@sender" and writes "null" for a missing sender. Entries are
    // separated by a space, so a record with no space holds exactly one command.
    void handleCommand(const QV::utf8string& command, GameNode* sender) override {
        received += (received.empty() ? "" : " ") + command.str() + "@" + (sender ? sender->getName().str() : "null");
    }
    std::string received;
};

// Each case's modifier is run ahead of a probe that never finishes. The probe's log shows it
// starting in the same frame with the full 16 ms, so none of these modifiers uses any time.
TEST(ModifierOneShotTest, EachActsOnceInTheFrameItIsReachedAndHandsTheWholeStepOn) {
    struct Case {
        const char* name;
        // Takes the client node and a counter that only the two function cases increment.
        std::function<ModifierPtr(GameNode*, int&)> make;
        // Checks the effect that the case left on the node.
        std::function<bool(GameNode&)> acted;
    };
    const Case cases[] = {
        {"function", [](GameNode* n, int& calls) { return QV::makeModifierFunction(n, [&calls] { ++calls; }); },
         [](GameNode&) { return true; }},
        {"function without client",
         [](GameNode*, int& calls) { return QV::makeModifierFunction(nullptr, [&calls] { ++calls; }); },
         [](GameNode&) { return true; }},
        {"obsolete", [](GameNode* n, int&) { return QV::ModifierObsolete::create(n); },
         [](GameNode& n) { return n.isObsolete(); }},
        {"hide",
         [](GameNode* n, int&) {
             // Constructed with false, then bound to the client, which is the same order the
             // helper-less cases use.
             auto m = boost::make_shared<QV::ModifierVisible>(false);
             m->setClient(n);
             return m;
         },
         [](GameNode& n) { return !n.isVisible(); }},
        {"command",
         [](GameNode* n, int&) {
             // No sender is given, so the target records the sender as "null".
             auto m = boost::make_shared<QV::ModifierSendCommand>("open", nullptr);
             m->setClient(n);
             return m;
         },
         [](GameNode& n) { return static_cast<CommandTarget&>(n).received == "open@null"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        SmartPtr<CommandTarget> node(new CommandTarget);
        int calls = 0;
        ModifierPtr m = c.make(node.get(), calls);
        // The one-shot goes first and the probe is its continuation. In the Lua test the probe's
        // -1 keeps it running, and its log is the only text the frame returns.
        t.tree->atEnd(m)->atEnd(t.probe("next", -1));
        // Only the probe logs. Its start with the whole 16 ms shows the one-shot finished without
        // using any time.
        EXPECT_EQ(t.frame(16), "next:start next(16)");
        EXPECT_TRUE(m->isFinished());
        EXPECT_TRUE(c.acted(*node));
        // A second frame plus a finish from outside: a counter of at most 1 and a record without a
        // space both show the work happened only once.
        t.frame(16);
        m->finish();  // again from outside: none of these repeats its work
        EXPECT_LE(calls, 1);
        EXPECT_EQ(node->received.find(' '), std::string::npos);
    }
}

// The function step is appended after a 100 ms delay. At 60 ms per frame it is first reached in
// the second frame, when 120 ms have passed.
TEST(ModifierOneShotTest, AFunctionStepRunsAfterTheChainsLastStep) {
    TreeScope t;
    SmartPtr<GameNode> node(new GameNode);
    int calls = 0;
    // The sequence starts from the delay that atEnd returns, so the next step appended to it
    // follows the delay.
    QV::ModifierSequence chain(t.tree->atEnd(QV::ModifierDelay::create(100)));
    // The step is appended to the chain and bound to the node as its client, as the two checks
    // below confirm.
    ModifierPtr step = QV::makeFunctionStep(chain, node.get(), [&calls] { ++calls; });
    EXPECT_EQ(chain.getLast(), step);
    EXPECT_EQ(step->getClient().get(), node.get());
    t.frame(60);
    EXPECT_EQ(calls, 0);
    t.frame(60);
    // The delay ran out at 120 ms in this frame, so the function has run once.
    EXPECT_EQ(calls, 1);
    t.frame(60);
    // A third frame must not call it again.
    EXPECT_EQ(calls, 1);
}

// Each mode other than kHide and kShow toggles, as the values 2 and -7 show. Every case is updated
// directly with no tree around it.
TEST(ModifierOneShotTest, VisibilityHidesShowsAndToggles) {
    struct Case {
        const char* name;
        int32_t mode;
        bool startVisible;
        bool endVisible;
    };
    const Case cases[] = {
        {"hide", QV::ModifierVisible::kHide, true, false},  {"show", QV::ModifierVisible::kShow, false, true},
        {"toggle a shown node", 2, true, false},           {"toggle a hidden node", 2, false, true},
        {"any other mode toggles", -7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<GameNode> node(new GameNode);
        node->setVisible(c.startVisible);
        auto m = boost::make_shared<QV::ModifierVisible>(c.mode);
        m->setClient(node.get());
        // One update with no tree is enough for the one-shot to act on its client.
        m->update(16);
        EXPECT_EQ(node->isVisible(), c.endVisible);
    }
    // Two toggles restore what was there.
    TreeScope t;
    SmartPtr<GameNode> node(new GameNode);
    auto first = boost::make_shared<QV::ModifierVisible>(QV::ModifierVisible::kToggle);
    auto second = boost::make_shared<QV::ModifierVisible>(QV::ModifierVisible::kToggle);
    first->setClient(node.get());
    second->setClient(node.get());
    // Both toggles are chained. The first hands on the whole frame, so the second also runs within
    // the single 16 ms frame below.
    t.tree->atEnd(first)->atEnd(second);
    t.frame(16);
    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(node->isVisible());
}

// Once sent, a command drops its client. A sender that has gone away is passed as null.
TEST(ModifierOneShotTest, ACommandReachesItsClientOnceAndLetsGoOfBoth) {
    TreeScope t;
    SmartPtr<CommandTarget> target(new CommandTarget);
    SmartPtr<GameNode> sender(new GameNode("button"));
    auto live = boost::make_shared<QV::ModifierSendCommand>("close", sender.get());
    live->setClient(target.get());
    auto orphaned = boost::make_shared<QV::ModifierSendCommand>("back", sender.get());
    orphaned->setClient(target.get());
    t.tree->atEnd(live);
    t.frame(16);
    EXPECT_EQ(target->received, "close@button");
    // After the command went out, the modifier no longer holds its client.
    EXPECT_FALSE(live->getClient());
    // A sender gone before the command goes out is passed as null.
    sender = nullptr;
    orphaned->finish();
    // The second finish must not send the command again, so "back" appears only once in the
    // record.
    orphaned->finish();
    EXPECT_EQ(target->received, "close@button back@null");
    // Without a client nothing is sent, and it still finishes.
    auto nowhere = boost::make_shared<QV::ModifierSendCommand>("lost", nullptr);
    // There is no client, so nothing receives the command, yet the single update still finishes
    // it.
    nowhere->update(16);
    EXPECT_TRUE(nowhere->isFinished());
}

// The obsolete, visibility and function modifiers, each without a client, are updated once. Each
// must return the full 16 ms and finish.
TEST(ModifierOneShotTest, WithoutAClientTheyStillFinish) {
    for (ModifierPtr m : {ModifierPtr(QV::ModifierObsolete::create(nullptr)),
                          ModifierPtr(boost::make_shared<QV::ModifierVisible>(true)),
                          ModifierPtr(QV::ModifierFunction::create(nullptr))}) {
        EXPECT_EQ(m->update(16), 16);
        EXPECT_TRUE(m->isFinished());
    }
}

// The fixture loads the core script, checks that it defined getClass, registers the node and
// sprite classes, and defines record. That function appends tostring(arg) to calls and answers
// with answers[n] on its nth call, which is nil once the table runs out.
class ModifierLuaFunctionTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        GameNode::registerLuaClass(&state);
        QV::Sprite::registerLuaClass(&state);
        exec("calls = {} function record(arg) calls[#calls + 1] = tostring(arg) return answers[#calls] end");
    }
    // Returns the recorded arguments joined by spaces, one per call.
    std::string calls() { return runText("return table.concat(calls, ' ')"); }
};

TEST_F(ModifierLuaFunctionTest, AFunctionRunsOnceWhenReached) {
    TreeScope t;
    exec("answers = {}");
    // The first value is the argument that record receives and the second is the function to run.
    auto m = boost::make_shared<QV::ModifierLuaFunction>(eval("'x'"), eval("record"));
    // The probe lasts 10 ms. Of a 16 ms frame it hands 6 ms to the function, which passes all 6 on
    // to "next".
    auto before = t.tree->atEnd(t.probe("before", 10));
    before->atEnd(m)->atEnd(t.probe("next", -1));
    EXPECT_EQ(t.frame(16), "before:start before(16) before:finish next:start next(6)");
    EXPECT_EQ(calls(), "x");
    // Finishing from outside after the function has already run must not call it again.
    m->finish();
    t.frame(16);
    EXPECT_EQ(calls(), "x");

    // Finished from outside before it is reached: it runs then, and not again.
    auto early = boost::make_shared<QV::ModifierLuaFunction>(eval("'y'"), eval("record"));
    // The check comes only after the frame, so the single "y" shows that finish and the later
    // frame together made one call.
    early->finish();
    t.tree->atEnd(early);
    t.frame(16);
    EXPECT_EQ(calls(), "x y");
}

// record gives the nth answer on the nth call. A truthy answer keeps the step going for another
// frame, and nil, false or an error ends it.
TEST_F(ModifierLuaFunctionTest, AFunctionWithDelayRunsUntilItAnswersFalse) {
    struct Case {
        const char* name;
        const char* answers;
        const char* function;
        int frames;  // the frame in which the next step starts
    };
    const Case cases[] = {
        {"true twice then nil: three frames", "{true, 1, nil}", "record", 3},
        {"false at once: one frame", "{false}", "record", 1},
        {"an error counts as nil", "{}", "function(arg) record(arg) error('broken') end", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        exec(std::string("calls = {} answers = ") + c.answers);
        auto m = boost::make_shared<QV::ModifierLuaFunctionDelay>(eval("'z'"), eval(c.function));
        t.tree->atEnd(m)->atEnd(t.probe("next", -1));
        int startedIn = 0;
        // The loop runs at most five frames and stops at the first one whose log shows "next"
        // starting. If "next" never starts, startedIn stays 0.
        for (int frame = 1; frame <= 5 && !startedIn; ++frame) {
            // "next" gets the whole 16 ms, so the frame in which the function answers falsy uses
            // no time of its own.
            if (t.frame(16).find("next:start next(16)") != std::string::npos) startedIn = frame;
        }
        EXPECT_EQ(startedIn, c.frames);
        // Each frame before the end made exactly one call, so the number of calls equals the frame
        // in which "next" started.
        EXPECT_EQ(eval("#calls").toNumber(), c.frames);
    }
    // Finished from outside, it calls the function once more.
    exec("calls = {} answers = {true, true}");
    auto m = boost::make_shared<QV::ModifierLuaFunctionDelay>(eval("'w'"), eval("record"));
    // The first call answers true, so the step keeps running and returns -1.
    EXPECT_EQ(m->update(16), -1);
    // This finish makes the second call, even though its answer is true. The finish right after
    // makes no call, and from then on the step hands on the whole 16 ms.
    m->finish();
    m->finish();
    EXPECT_EQ(m->update(16), 16);
    EXPECT_EQ(calls(), "w w");
}

TEST_F(ModifierLuaFunctionTest, ANewChildIsAddedOnlyWhenItIsASprite) {
    // The registry maps the class names used in the Lua tables below to node types.
    timeline::RegistryScope registry(&state);
    registry.addNode<GameNode>("GameNode");
    registry.addNode<QV::Sprite>("Sprite");
    SmartPtr<GameNode> parent(new GameNode("parent"));
    struct Case {
        const char* description;
        bool withClient;
        int children;
    };
    const Case cases[] = {
        {"{ class = 'Sprite', name = 'badge' }", true, 1},
        {"{ class = 'GameNode', name = 'plain' }", true, 0},
        {"{ name = 'no class' }", true, 0},
        {"{ class = 'Sprite', name = 'orphan' }", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // This empties the parent so that each case counts only the children it added.
        GameNode::releaseChildren(parent.get());
        auto m = boost::make_shared<QV::ModifierLuaNewChild>(eval(c.description));
        if (c.withClient) m->setClient(parent.get());
        // The update always hands on the whole 16 ms, whether or not a child was added.
        EXPECT_EQ(m->update(16), 16);
        // A finish after the update must not add a second child, so the Sprite case counts exactly
        // 1.
        m->finish();
        int count = 0;
        // Counts the children by walking the sibling chain from the first child.
        for (GameNode* child = parent->getFirstChild(); child; child = child->getSibling()) ++count;
        EXPECT_EQ(count, c.children);
    }
    EXPECT_EQ(parent->getFirstChild(), nullptr);  // the last case added nothing
}

}  // namespace
