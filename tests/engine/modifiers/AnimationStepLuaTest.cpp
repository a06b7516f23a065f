// The animation calls of the Lua class "GameNode": steps added in sequence and in simultaneous
// blocks, the node a step animates, bad arguments, "cancelAnimations" and "beginAnimation", a
// sprite destroyed while it is animated, the step tables behind the modifiers' mended faults, and
// the sprite's "frameTime" animation that the modifiers provide.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "AnimationStepFixture.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/render/Image.h"

namespace {

using QV::GameNode;
using QV::ModifierPtr;
using QV::SmartPtr;
using QV::Sprite;
using steps::kindOf;
using steps::kindsOf;

// Read by the scene-root accessor that one test installs; TearDown removes the accessor first and
// then drops the root.
QV::ModifierPtr sceneRoot;
QV::ModifierPtr currentSceneRoot() { return sceneRoot; }

class AnimationStepLuaTest : public steps::StepFixture {
protected:
    void SetUp() override {
        StepFixture::SetUp();
        node = new GameNode("node");
        other = new GameNode("other");
        sprite = new Sprite(0.0f, 0.0f, 10.0f, 10.0f);
        expose("node", node->getLuaTable());
        expose("other", other->getLuaTable());
        expose("sprite", sprite->getLuaTable());
        // This wraps the address of an int, not a node, so it stands for a Lua value that is not a
        // node.
        expose("foreign", QV::LuaVar::fromPointer(&state, &foreignObject));
        // A global GameNode lets the tests call the methods with nil or foreign as self.
        exec("GameNode = getClass('GameNode')");
    }
    void TearDown() override {
        QV::setSceneAnimationRootAccessor(nullptr);
        sceneRoot.reset();
        StepFixture::TearDown();
    }

    SmartPtr<GameNode> node;
    SmartPtr<GameNode> other;
    SmartPtr<Sprite> sprite;
    int foreignObject = 0;
};

// The sprite's fade is made after the node's delay, so the next step waits for the fade.
TEST_F(AnimationStepLuaTest, TheNextStepWaitsForTheLastModifierMade) {
    // The node's delay is made before the sprite's fade, so made() lists "delay alpha" and step 2
    // waits for the 500 ms fade. At 300 ms the 200 ms delay has ended but the fade has not; at 550
    // ms the fade is done and the move has begun.
    exec("sprite:addSequentialAnimation(1, {alpha = 0, delay = 200, duration = 500})\n"
         "sprite:addSequentialAnimation(2, {x = 100, duration = 100})");
    EXPECT_EQ(made(), "delay alpha");
    EXPECT_EQ(kindOf(tree->getCurrent().get()), "line");
    frames(6, 50);
    EXPECT_FLOAT_EQ(sprite->getX(), 0.0f) << "the delay ended at 200 ms, the fade has not";
    frames(5, 50);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
    EXPECT_GT(sprite->getX(), 0.0f);
}

TEST_F(AnimationStepLuaTest, ABlockRunsItsStepsTogetherAndTheNextStepWaitsForTheLongest) {
    // When the block closes, a delay on the node is added after the two moves, and the visible
    // step waits for it. At 100 ms x is at 100 and y at 1/3 of the way; the node is still visible
    // at 250 ms and hidden once the 300 ms move ends.
    exec("node:beginSimultaneousAnimation()\n"
         "node:addSequentialAnimation(1, {x = 100, duration = 100})\n"
         "node:addSequentialAnimation(2, {y = 100, duration = 300})\n"
         "node:endSimultaneousAnimation()\n"
         "node:addSequentialAnimation(3, {visible = false})");
    EXPECT_EQ(made(), "line line delay");
    EXPECT_EQ(tree->getCurrent()->getClient(), node) << "the closing step is the node's";
    frames(2, 50);
    EXPECT_FLOAT_EQ(node->getX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getY(), 100.0f / 3.0f);
    frames(3, 50);
    EXPECT_TRUE(node->isVisible());
    frames(1, 50);
    EXPECT_FLOAT_EQ(node->getY(), 100.0f);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(AnimationStepLuaTest, TheTablesClientIsAnimatedInsteadOfSelf) {
    struct Case {
        const char* call;
        GameNode* moved;
    };
    // A node in client or sprite replaces self, even when self is nil; a value that is not a node
    // counts as absent, and the next key or self is used instead.
    const Case cases[] = {
        {"node:addSequentialAnimation(1, {client = other, x = 5})", other.get()},
        {"node:addSequentialAnimation(1, {sprite = other, x = 5})", other.get()},
        {"GameNode.addSequentialAnimation(nil, 1, {sprite = other, x = 5})", other.get()},
        {"node:addSequentialAnimation(1, {client = foreign, x = 5})", node.get()},
        {"node:addSequentialAnimation(1, {client = 5, sprite = other, x = 5})", other.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        beginAnimation();
        node->setX(0.0f);
        other->setX(0.0f);
        exec(c.call);
        frames(1, 16);
        EXPECT_FLOAT_EQ(c.moved->getX(), 5.0f);
        EXPECT_FLOAT_EQ((c.moved == node.get() ? other : node)->getX(), 0.0f);
    }
}

// Steps that are not tables, calls without a node and steps that make nothing add nothing and
// leave the builder where it was.
TEST_F(AnimationStepLuaTest, BadStepsAddNothing) {
    const char* calls[] = {
        "node:addSequentialAnimation(1, 'x = 5')",
        "node:addSequentialAnimation(1)",
        "node:addSequentialAnimation({x = 5})",
        "node:addSequentialAnimation(1, foreign)",
        "GameNode.addSequentialAnimation(foreign, 1, {x = 5})",
        "GameNode.addSequentialAnimation(nil, 1, {x = 5})",
        "GameNode.addSequentialAnimation(other_missing, 1, {sprite = foreign, x = 5})",
        "node:addSequentialAnimation(1, {})",
        "node:addSequentialAnimation(1, {alpha = 0, frame = 2})",
        "node:addSequentialAnimation(1, {path = {}})",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        beginAnimation();
        // check returning "ok" shows that no call raised a Lua error; the current step staying at
        // the group shows the builder did not move.
        const std::string result = check(std::string(call));
        EXPECT_EQ(result, "ok");
        EXPECT_EQ(made(), "");
        EXPECT_EQ(tree->getCurrent(), group);
    }

    // Without an application tree the calls do nothing at all.
    QV::AnimTreeAccessor saved = QV::setApplicationAnimTreeAccessor(nullptr);
    EXPECT_EQ(check("node:beginSimultaneousAnimation()\n"
                    "node:addSequentialAnimation(1, {x = 5})\n"
                    "node:endSimultaneousAnimation()\n"
                    "node:cancelAnimations()\n"
                    "expect(node:beginAnimation() == nil, 'no animation')"),
              "ok");
    QV::setApplicationAnimTreeAccessor(saved);
    EXPECT_FALSE(tree->isInSimultaneous());
    EXPECT_EQ(made(), "");
}

TEST_F(AnimationStepLuaTest, CancelAnimationsStopsEveryAnimationOfTheNodeForTheKnownKeywords) {
    struct Case {
        const char* call;
        bool stopped;
    };
    // No argument, 'all', 'tree', 'node' and a number all stop the node's steps. Unknown or
    // differently cased words stop nothing, and so does a call without a node.
    const Case cases[] = {
        {"node:cancelAnimations()", true},           {"node:cancelAnimations('all')", true},
        {"node:cancelAnimations('tree')", true},     {"node:cancelAnimations('node')", true},
        {"node:cancelAnimations(5)", true},          {"node:cancelAnimations('sideways')", false},
        {"node:cancelAnimations('Tree')", false},    {"GameNode.cancelAnimations(foreign)", false},
        {"GameNode.cancelAnimations(nil, 'all')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        beginAnimation();
        node->setX(0.0f);
        exec("node:addSequentialAnimation(1, {x = 100, duration = 1000})\n"
             "other:addSequentialAnimation(2, {y = 100, duration = 1000})\n"
             "node:addSequentialAnimation(3, {x = 100, duration = 1000})");
        // Step 2 belongs to other and hangs under step 1, so it must survive a cancel aimed at
        // node.
        ModifierPtr first = group->getContents()[0];
        ModifierPtr otherStep = first->getChildren()[0];
        ModifierPtr last = tree->getCurrent();
        // After 100 ms of a 1000 ms move to 100, x is at 10. A stopped move keeps 10; a running
        // one reaches 20 after the next frame.
        frames(1, 100);
        exec(c.call);
        EXPECT_EQ(first->isRemoved(), c.stopped);
        EXPECT_EQ(last->isRemoved(), c.stopped) << "a later step of the node is reached too";
        EXPECT_FALSE(otherStep->isRemoved());
        frames(1, 100);
        EXPECT_FLOAT_EQ(node->getX(), c.stopped ? 10.0f : 20.0f);
        // Clearing both nodes keeps one case's modifiers from running into the next.
        node->removeAllModifiers();
        other->removeAllModifiers();
    }
}

TEST_F(AnimationStepLuaTest, BeginAnimationOpensAGroupInTheCurrentScenesRoot) {
    // With no scene-root accessor there is nowhere to open the group, so nil is returned and the
    // builder stays at the fixture's group.
    EXPECT_EQ(check("expect(node:beginAnimation() == nil, 'no scene, no animation')"), "ok");
    EXPECT_EQ(tree->getCurrent(), group);

    sceneRoot = boost::make_shared<QV::ModifierRoot>("Scene two");
    tree->atEnd(sceneRoot);
    QV::setSceneAnimationRootAccessor(&currentSceneRoot);
    // The returned group becomes current, so the following step goes into it as its first content.
    QV::LuaVar opened = run("local a = node:beginAnimation(1, 2)\n"
                            "node:addSequentialAnimation(1, {x = 5})\n"
                            "return a");
    QV::Modifier* object = nullptr;
    ASSERT_TRUE(opened.toObject(object));
    ASSERT_TRUE(object);
    ASSERT_EQ(sceneRoot->getChildren().size(), 1);
    QV::ModifierPtr openedGroup = sceneRoot->getChildren()[0];
    EXPECT_EQ(object, openedGroup.get());
    EXPECT_EQ(kindOf(openedGroup.get()), "group");
    EXPECT_EQ(kindsOf(boost::static_pointer_cast<QV::ModifierGroup>(openedGroup)->getContents()), "line");
}

// The frame animation of "frameTime" and the steps' tweens lose their client with the sprite;
// the tree goes on and drops them.
TEST_F(AnimationStepLuaTest, ASpriteDestroyedWhileItIsAnimatedLeavesNothingRunning) {
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(4);
    sprite->setImage(image);
    sprite->setup(eval("{frameTime = 50}"));
    ModifierPtr frameAnimation = sprite->getFrameAnimation();
    ASSERT_TRUE(frameAnimation);
    // The blink is the last modifier step 1 makes, so step 2 follows the short blink rather than
    // the 1000 ms tweens.
    exec("sprite:addSequentialAnimation(1, {alpha = 0, rotation = 90, blink = {fadeIn = 50, loops = 1},"
         " duration = 1000})\n"
         "sprite:addSequentialAnimation(2, {x = 100, duration = 1000})\n"
         "node:addSequentialAnimation(3, {x = 40, duration = 0})");
    frames(3, 50);
    EXPECT_NE(sprite->getFrame(), 0);
    EXPECT_GT(sprite->getX(), 0.0f) << "the second step runs";
    // Both the C++ and the Lua references are dropped and the garbage is collected, so the sprite
    // is destroyed with its modifiers still in the tree.
    sprite = nullptr;
    exec("sprite = nil collectgarbage()");
    frames(3, 50);
    EXPECT_TRUE(frameAnimation->isRemoved());
    EXPECT_EQ(frameAnimation->getClient(), nullptr);
    // Step 3 has duration 0, so it sets x to 40 as soon as the sequence reaches it.
    EXPECT_FLOAT_EQ(node->getX(), 40.0f) << "the sequence goes on after the sprite's steps";
    // 25 more frames add 1250 ms, past every 1000 ms tween, so the finished group has been purged.
    frames(25, 50);
    EXPECT_TRUE(scene->getChildren().empty()) << "the animation is gone";
    EXPECT_EQ(tree->getChildren().size(), 1) << "only the scene root is left";
}

// Step tables behind the modifiers' mended faults build and run in bounded time; the ones that
// end hand on to the next step.
TEST_F(AnimationStepLuaTest, StepsBehindMendedFaultsFinishWithoutHanging) {
    struct Case {
        const char* step;
        bool nextRuns;  // within the frames run
    };
    // Each step is followed by {visible = false}, so a hidden sprite after 20 frames of 50 ms
    // shows that the step ended within 1000 ms.
    const Case cases[] = {
        {"{blinkColor = {}}", true},                     // no phase time: ends at once
        {"{blink = {}}", false},                          // endless, holding its alpha
        {"{rotation = 'clockwise'}", false},              // no period: holds its angle
        {"{frameTime = -5}", true},                       // no frame time: ends at once
        {"{startFrame = 0, frameTime = -5, loops = 3}", true},
        {"{path = {}}", true},                            // makes nothing: the next step goes first
        {"{path = {{1, 1}}, pathLoops = 2}", true},      // one vertex: nothing to walk
    };
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(3);
    sprite->setImage(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        sprite->setVisible(true);
        // A non-zero starting angle and alpha give the NaN checks below something to corrupt.
        sprite->setRotation(0.25f);
        exec(std::string("sprite:addSequentialAnimation(1, ") + c.step + ")\n" +
             "sprite:addSequentialAnimation(2, {visible = false})");
        frames(20, 50);
        EXPECT_EQ(!sprite->isVisible(), c.nextRuns);
        EXPECT_FALSE(std::isnan(sprite->rotation));
        EXPECT_FALSE(std::isnan(sprite->color.a));
        sprite->removeAllModifiers();
    }
}

TEST_F(AnimationStepLuaTest, FrameTimeAnimationsReplaceEachOtherInTheApplicationsTree) {
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(4);
    sprite->setImage(image);
    // The animation hangs under the application's tree with the sprite as its client; the last
    // argument becomes its direction, and the loop count is -1 with the loop type.
    auto first = QV::runSpriteFrameAnimation(sprite.get(), nullptr, 100, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getParent(), tree);
    EXPECT_EQ(first->getClient(), sprite);
    EXPECT_EQ(first->getFrameTime(), 100);
    EXPECT_EQ(first->getLoops(), -1);
    EXPECT_EQ(first->getDirection(), 1);
    EXPECT_EQ(first->getType(), QV::ModifierFrame::kLoop);

    // Passing the running animation replaces it: the old one is removed before the new one is
    // returned.
    auto second = QV::runSpriteFrameAnimation(sprite.get(), first, 40, 0);
    EXPECT_TRUE(first->isRemoved());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getDirection(), 0);

    // A zero frame time still removes the one passed in but returns nothing; a negative time or a
    // null sprite also returns nothing.
    EXPECT_FALSE(QV::runSpriteFrameAnimation(sprite.get(), second, 0, 0));
    EXPECT_TRUE(second->isRemoved());
    EXPECT_FALSE(QV::runSpriteFrameAnimation(sprite.get(), nullptr, -40, 0));
    EXPECT_FALSE(QV::runSpriteFrameAnimation(nullptr, nullptr, 40, 0));

    // The sprite's description reaches it through the seam the tree's accessor installed.
    sprite->setup(eval("{frameTime = 30, frameDirection = 'backward'}"));
    ASSERT_TRUE(sprite->getFrameAnimation());
    EXPECT_EQ(sprite->getFrameAnimation()->getFrameTime(), 30);
    EXPECT_EQ(sprite->getFrameAnimation()->getDirection(), 1);
}

}  // namespace
