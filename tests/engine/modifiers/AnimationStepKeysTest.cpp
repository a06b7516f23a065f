// Step tables turned into modifiers: which key groups make which modifiers and in what order,
// with which parameters, and what the moves, paths, waves, blinks and one-shot steps then do to
// the node when the tree runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimationStepFixture.h"
#include "engine/core/SmartPtr.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/PolygonF.h"

namespace {

using QV::GameNode;
using QV::ModifierPtr;
using QV::SmartPtr;
using QV::Sprite;
using steps::kindOf;

// Start and end angles of a wave are given in degrees, so the expected positions below convert
// them with this factor; the wave's "angle" key is taken as radians and is not converted.
constexpr float kDeg = QV::GraphicsSettings::kDegreesToRadians;

// An empty pointer comes back when the modifier is missing or of another class, so one ASSERT_TRUE
// on the result checks both that a step was built and what it built.
template <typename M>
boost::shared_ptr<M> as(const ModifierPtr& m) {
    return boost::dynamic_pointer_cast<M>(m);
}

// Records the commands it receives and who sent them.
class Receiver : public GameNode {
public:
    // Each command is appended as "command@sender", with "null" for no sender and no separator
    // between commands, so the string shows every command received and its order.
    void handleCommand(const QV::utf8string& command, GameNode* sender) override {
        received += command.str() + "@" + (sender ? sender->getName().str() : "null");
    }
    std::string received;
};

class AnimationStepKeysTest : public steps::StepFixture {};

// Each case builds one step table into a fresh group and compares the space-separated class names
// of what was made; an empty expectation means the builder made nothing and returned an empty
// pointer.
TEST_F(AnimationStepKeysTest, EachKeyGroupMakesItsModifierAndKeysOfTheWrongKindMakeNothing) {
    struct Case {
        const char* step;
        bool sprite;
        const char* expected;
    };
    const Case cases[] = {
        {"{x = 1}", false, "line"},
        {"{dy = 1}", false, "line"},
        {"{path = {{0, 0}, {10, 0}}}", false, "path"},
        {"{remove = true}", false, "obsolete"},
        {"{obsolete = 1}", false, "obsolete"},
        {"{visible = true}", false, "visible"},
        {"{play = 'click'}", false, "sound"},
        {"{sound = 'click'}", false, "sound"},
        {"{particle = 'sparks'}", false, "particles"},
        {"{newchild = {}}", false, "newChild"},
        {"{call = function() end}", false, "call"},
        {"{call = setmetatable({}, {__call = function() end})}", false, "call"},
        {"{command = 'go'}", false, "command"},
        {"{delay = 100}", false, "delay"},
        {"{delay = function() end}", false, "luaDelay"},
        {"{follow = {}}", false, "follow"},
        {"{wave = {}}", false, "wave"},
        {"{alpha = 0}", true, "alpha"},
        {"{color = 'red'}", true, "color"},
        {"{color = {r = 0}}", true, "color"},
        {"{rotation = 90}", true, "rotation"},
        {"{rotation = 'clockwise'}", true, "rotation"},
        {"{drotation = 10}", true, "rotation"},
        {"{scalex = 2}", true, "scale"},
        {"{rscaleY = 2}", true, "scale"},
        {"{skew = 1}", true, "skew"},
        {"{frame = 1}", true, "now"},
        {"{startframe = 0}", true, "frame"},
        {"{frameTime = 50}", true, "frame"},
        {"{blink = {}}", true, "blink"},
        {"{blinkColor = {}}", true, "blinkColor"},
        {"{clip = {}}", true, "clip"},
        // Every group at once: the node's groups first, in their order, then the sprite's.
        {"{x = 1, path = {{0, 0}}, remove = 1, visible = 1, play = 's', particle = 'p', newChild = {},"
         " call = print, command = 'c', delay = 1, follow = {}, wave = {},"
         " alpha = 1, color = 1, rotation = 1, dRotation = 1, scale = 1, rScale = 1, skew = 1, frame = 1,"
         " startFrame = 0, blink = {}, blinkColor = {}, clip = {}}",
         true,
         "line path obsolete visible sound particles newChild call command delay follow wave"
         " alpha color rotation rotation scale scale skew now frame blink blinkColor clip"},
        // A value of the wrong kind counts as absent.
        {"{x = '1', dX = true, path = 5, visible = nil, play = 3, sound = {}, particle = '', newChild = 1,"
         " call = 1, command = 2, delay = 'soon', follow = 1, wave = 1}",
         false, ""},
        {"{alpha = '1', color = true, rotation = true, dRotation = '1', scale = {}, skew = 'x', frame = 'f',"
         " startFrame = 'a', frametime = 50, blink = 1, blinkColor = 'red', clip = 4}",
         true, ""},
        // The next alternative counts when the first holds the wrong kind.
        {"{dX = 'far', dx = 5}", false, "line"},
        // A plain node ignores the sprite's keys.
        {"{alpha = 0, color = 'red', rotation = 90, scale = 2, frame = 1, blink = {}, clip = {}}", false, ""},
        {"{}", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The sprite flag matters because the sprite's key groups apply only to a Sprite; on a
        // plain GameNode the same keys make nothing, as a later case checks.
        SmartPtr<GameNode> node(c.sprite ? new Sprite(0.0f, 0.0f, 10.0f, 10.0f) : new GameNode());
        // A new group for each case, so made() lists only this case's modifiers and not those left
        // from the one before.
        beginAnimation();
        ModifierPtr last = build(node.get(), c.step, 100);
        EXPECT_EQ(made(), c.expected);
        // A non-empty expected string means something was built.
        if (*c.expected) {
            ASSERT_FALSE(group->getContents().empty());
            // The builder returns the last modifier it made, which is what a following step will
            // wait for.
            EXPECT_EQ(last, group->getContents().back()) << "the last modifier made is returned";
            for (const ModifierPtr& m : group->getContents()) {
                // The colour blink keeps its sprites as targets rather than as its client.
                if (auto blink = as<QV::ModifierBlinkColor>(m)) {
                    // Here the sprite is the single target of the colour blink, so the client
                    // check below would not hold for it.
                    EXPECT_EQ(blink->getTargetCount(), 1);
                } else {
                    EXPECT_EQ(m->getClient(), node) << kindOf(m.get());
                }
            }
        } else {
            // When no key group applies, the builder returns an empty pointer rather than an empty
            // group.
            EXPECT_FALSE(last);
        }
    }
}

// Each missing piece stops the build: no tree, no node passed to either free builder, or a step
// that is a Lua string rather than a table; none of them adds to the group.
TEST_F(AnimationStepKeysTest, NothingIsBuiltWithoutATreeANodeOrATable) {
    SmartPtr<Sprite> sprite(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    QV::LuaVar step = eval("{x = 1, alpha = 0}");
    EXPECT_FALSE(sprite->createAnimationStep(nullptr, step, 100));
    EXPECT_FALSE(QV::buildNodeAnimationStep(nullptr, tree.get(), step, 100));
    EXPECT_FALSE(QV::buildSpriteAnimationStep(nullptr, tree.get(), step, 100));
    // The Lua source is a quoted string, so eval returns a string that only looks like a table.
    EXPECT_FALSE(sprite->createAnimationStep(tree.get(), eval("'x = 1'"), 100));
    EXPECT_EQ(made(), "");
}

// Style names match in camel case and in all lower case, but not with a capital first letter;
// unknown names, non-strings and no style fall back to linear, which leaves 0.25 unchanged.
TEST_F(AnimationStepKeysTest, EaseStylesPickTheirCurves) {
    struct Case {
        const char* step;
        float at25;  // the eased fraction at a quarter of the time
    };
    // Checked at t = 0.25: easeIn gives 0.0625, which is 0.25 squared; easeOut gives 0.4375, which
    // is 1 minus 0.75 squared; easeInOut gives 0.15625.
    const Case cases[] = {
        {"{style = 'easeInOut'}", 0.15625f}, {"{style = 'easeinout'}", 0.15625f}, {"{style = 'easeIn'}", 0.0625f},
        {"{style = 'easein'}", 0.0625f},     {"{style = 'easeOut'}", 0.4375f},    {"{style = 'easeout'}", 0.4375f},
        {"{style = 'EaseIn'}", 0.25f},       {"{style = 1}", 0.25f},              {"{}", 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_FLOAT_EQ(QV::readEaseStyle(eval(c.step)).apply(0.25f), c.at25);
    }
    // The tweens of the step get the pair.
    SmartPtr<Sprite> sprite(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    // The style read from the table reaches the tween, so the fade eases its alpha with the same
    // curve.
    auto fade = as<QV::ModifierAlpha>(build(sprite.get(), "{alpha = 0, style = 'easeIn'}", 100));
    ASSERT_TRUE(fade);
    EXPECT_FLOAT_EQ(fade->getCurves().apply(0.25f), 0.0625f);
}

// Absolute and relative coordinates mixed: once one is relative, the others become distances
// from where the node stands when the step is built; axes not named are not written.
TEST_F(AnimationStepKeysTest, LineMovesMixAbsoluteAndRelativeCoordinates) {
    // movedToX stands for a script moving the node after the step is built and before the tree
    // first runs it.
    struct Case {
        const char* step;
        float movedToX;  // where a script puts the node between building and running (NaN: nowhere)
        float endX;
        float endY;
    };
    // NaN marks "not moved"; it has to be tested with std::isnan because NaN compares unequal to
    // every value, itself included.
    const float kStay = NAN;
    // From (30, 40): {dX = 100} ends at 130, or at 150 when the node is first moved to 50. In {x =
    // 50, dY = -20} the x becomes the distance 50 - 30 = 20, so moving to 60 first ends at 80. An
    // axis with no key keeps its coordinate.
    const Case cases[] = {
        {"{dX = 100}", kStay, 130.0f, 40.0f},
        {"{dX = 100}", 50.0f, 150.0f, 40.0f},  // from where it is when the move starts
        {"{x = 50, dY = -20}", kStay, 50.0f, 20.0f},
        {"{x = 50, dY = -20}", 60.0f, 80.0f, 20.0f},  // a relative move by (20, -20)
        {"{dX = 10, y = 70}", kStay, 40.0f, 70.0f},
        {"{x = 10}", kStay, 10.0f, 40.0f},
        {"{y = 5}", kStay, 30.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<GameNode> node(new GameNode());
        node->setPosition(30.0f, 40.0f);
        build(node.get(), c.step, 100);
        if (!std::isnan(c.movedToX)) node->setX(c.movedToX);
        // Three 50 ms frames make 150 ms, past the 100 ms duration, so every move has finished.
        frames(3, 50);
        EXPECT_FLOAT_EQ(node->getX(), c.endX);
        EXPECT_FLOAT_EQ(node->getY(), c.endY);
    }
}

TEST_F(AnimationStepKeysTest, AMoveAlongXLeavesYToOthers) {
    SmartPtr<GameNode> node(new GameNode());
    node->setPosition(30.0f, 40.0f);
    auto move = as<QV::ModifierLocationLine>(build(node.get(), "{x = 10}", 100));
    ASSERT_TRUE(move);
    // Only x is named, so the line move writes only the x axis.
    EXPECT_TRUE(move->getMoveX());
    EXPECT_FALSE(move->getMoveY());
    frames(1, 50);
    // A y set in the middle of the move survives because the move never writes y.
    node->setY(99.0f);
    frames(2, 50);
    EXPECT_FLOAT_EQ(node->getX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getY(), 99.0f);
}

// pathLoops 2 over 500 ms: the path runs twice, 500 ms each; the step counts as 1000 ms for
// the builder and for every later group of the step.
TEST_F(AnimationStepKeysTest, PathLoopsMultiplyTheDurationOfTheStepsLaterGroups) {
    SmartPtr<GameNode> node(new GameNode());
    SmartPtr<GameNode> leader(new GameNode());
    tree->beginSimultaneousAnimation();
    // With smooth = 0 the three vertices are kept as they are: two segments of 100 each, 200 in
    // all.
    build(node.get(),
          "{path = {{0, 0}, {100, 0}, {100, 100}}, smooth = 0, pathLoops = 2, follow = {follow = leader}}", 500);
    EXPECT_EQ(made(), "path follow");
    auto path = as<QV::ModifierLocationPolygonicPath>(group->getContents()[0]);
    auto follow = as<QV::ModifierFollow>(group->getContents()[1]);
    ASSERT_TRUE(path && follow);
    // The path keeps its own 500 ms per pass and counts the loops; the follow step, built after
    // it, is given the multiplied 1000 ms, and so is the block.
    EXPECT_EQ(path->getDuration(), 500);
    EXPECT_EQ(path->getRepeatCount(), 2);
    EXPECT_EQ(follow->getDuration(), 1000);
    EXPECT_EQ(tree->getBlockDuration(), 1000);
    // Marking the follow removed leaves the node to the path, so the positions below depend only
    // on the path.
    follow->setRemoved(true);  // only the path moves the node from here on
    tree->endSimultaneousAnimation(node.get());

    // 250 ms is half of a 500 ms pass, and half of the 200-long path is the corner at (100, 0).
    frames(5, 50);  // halfway through the first loop
    EXPECT_FLOAT_EQ(node->getX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getY(), 0.0f);
    // 750 ms in all is 250 ms into the second pass, which brings the node to the corner again.
    frames(10, 50);  // halfway through the second
    EXPECT_FLOAT_EQ(node->getX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getY(), 0.0f);
    EXPECT_FALSE(path->isFinished());
    // At 1000 ms both passes are done and the node rests on the last vertex.
    frames(5, 50);
    EXPECT_TRUE(path->isFinished());
    EXPECT_FLOAT_EQ(node->getX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getY(), 100.0f);

    // A wave after a path with loops gets the multiplied time as well; a count of 0 or less
    // multiplies nothing.
    struct Case {
        const char* step;
        int32_t blockTime;
    };
    // Three loops times 100 ms gives 300; a loop count of 0 or -1 leaves 100. An empty path builds
    // no path modifier, so its loop count multiplies nothing and the wave keeps 100.
    const Case cases[] = {
        {"{path = {{0, 0}, {1, 1}}, pathLoops = 3, wave = {}}", 300},
        {"{path = {{0, 0}, {1, 1}}, pathLoops = 0}", 100},
        {"{path = {{0, 0}, {1, 1}}, pathloops = -1}", 100},
        {"{path = {}, pathLoops = 3, wave = {}}", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(blockTimeOf(node.get(), c.step, 100), c.blockTime);
    }
}

// Vertices are either {x, y} or {x = , y = }, and the two forms may be mixed in one vertex; an
// entry that is not a table, or that lacks a usable x or y, is skipped.
TEST_F(AnimationStepKeysTest, PathsReadTheirVerticesAndOptions) {
    struct Case {
        const char* step;
        int vertices;  // -1: no path modifier
        bool closed;
    };
    // The default smoothing turns 2 segments into 10 pieces each, which gives 2 × 10 + 1 = 21
    // vertices. In the mixed case only {0, 0} and {10, 10} can be used, so 2 vertices remain.
    const Case cases[] = {
        {"{path = {{0, 0}, {10, 0}, {10, 10}}, smooth = 0}", 3, false},
        {"{path = {{x = 0, y = 0}, {x = 10, y = 0}, {10, y = 10}}, smooth = 0, closed = true}", 3, true},
        {"{path = {{0, 0}, {10, 0}, {10, 10}}}", 21, false},  // smoothed, 10 pieces a segment
        {"{path = {{0, 0}, {10, 0}, {10, 10}}, smooth = 2, pathStart = 1}", 3, false},
        {"{path = {{0, 0}, 'corner', {'a', 1}, {y = 3}, {10, 10}}, smooth = 0}", 2, false},
        // Without a usable vertex there is nothing to walk: no modifier at all.
        {"{path = {}}", -1, false},
        {"{path = {'a', {z = 1}}}", -1, false},
        // One vertex is not smoothed.
        {"{path = {{5, 5}}}", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SmartPtr<GameNode> node(new GameNode());
        beginAnimation();
        auto path = as<QV::ModifierLocationPolygonicPath>(build(node.get(), c.step, 100));
        if (c.vertices < 0) {
            EXPECT_EQ(made(), "");
            continue;
        }
        ASSERT_TRUE(path);
        EXPECT_EQ(path->getPath()->size(), c.vertices);
        EXPECT_EQ(path->getPath()->isClosed(), c.closed);
    }
}

// Each of these steps acts on the node within the first 16 ms frame.
TEST_F(AnimationStepKeysTest, RemovalVisibilityAndOneShotStepsActWhenReached) {
    struct Case {
        const char* step;
        bool startVisible;
        bool obsolete;
        bool visible;
    };
    // remove and obsolete mark the node whatever their value, even false. visible takes 'flip' and
    // 'invert' as a toggle; any other value is read by Lua truthiness, so 0 and 'no' show the node
    // and only false hides it.
    const Case cases[] = {
        {"{remove = false}", true, true, true},  // any value removes
        {"{obsolete = 'yes'}", true, true, true},
        {"{visible = 'flip'}", true, false, false},
        {"{visible = 'invert'}", false, false, true},
        {"{visible = 0}", false, false, true},  // a number is true in Lua
        {"{visible = 'no'}", false, false, true},
        {"{visible = false}", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<GameNode> node(new GameNode());
        node->setVisible(c.startVisible);
        build(node.get(), c.step, 100);
        frames(1, 16);
        EXPECT_EQ(node->isObsolete(), c.obsolete);
        EXPECT_EQ(node->isVisible(), c.visible);
    }
}

TEST_F(AnimationStepKeysTest, CommandsAndParticlesGoToTheTarget) {
    SmartPtr<GameNode> sender(new GameNode("sender"));
    SmartPtr<Receiver> receiver(new Receiver());
    expose("receiver", receiver->getLuaTable());
    // The target table redirects both steps to the receiver. The modifiers come out as particles
    // then command, whatever the order of the keys in the table.
    build(sender.get(), "{command = 'open', target = receiver, particle = 'fx', section = 's', emitter = 'e'}", 100);
    EXPECT_EQ(made(), "particles command");
    for (const ModifierPtr& m : group->getContents()) EXPECT_EQ(m->getClient(), receiver) << kindOf(m.get());
    auto particles = as<QV::ModifierParticles>(group->getContents()[0]);
    EXPECT_EQ(particles->getEmitter(), "e");
    frames(1, 16);
    // The sender is the node the step was built for, not the target.
    EXPECT_EQ(receiver->received, "open@sender");

    // A target that is not a node counts as none: the node itself receives.
    beginAnimation();
    SmartPtr<Receiver> self(new Receiver());
    self->setName("self");
    // This wraps the address of a SmartPtr, not a node table, so the target is ignored and the
    // step falls back to the node itself.
    expose("foreign", QV::LuaVar::fromPointer(&state, &receiver));
    build(self.get(), "{command = 'close', target = foreign}", 100);
    frames(1, 16);
    EXPECT_EQ(self->received, "close@self");
}

TEST_F(AnimationStepKeysTest, CallsAndDelaysRunTheirFunctions) {
    SmartPtr<GameNode> node(new GameNode());
    exec("calls = 0 polls = 0");
    // The call adds 1 when the function is called with no argument and 100 otherwise, so calls ==
    // 1 shows it ran once with no argument.
    build(node.get(), "{call = function(arg) calls = calls + (arg == nil and 1 or 100) end}", 100);
    // The delay function is polled once per frame and the delay holds while it returns true: polls
    // 1 and 2 keep it waiting, and poll 3 returns false and ends it.
    ModifierPtr wait = build(node.get(), "{delay = function() polls = polls + 1 return polls < 3 end}", 100);
    frames(2, 16);
    EXPECT_EQ(eval("calls").toNumber(), 1);
    EXPECT_FALSE(wait->isFinished());
    frames(1, 16);
    EXPECT_TRUE(wait->isFinished());
    EXPECT_EQ(eval("polls").toNumber(), 3);

    auto delay = as<QV::ModifierDelay>(build(node.get(), "{delay = 250.9}", 100));
    ASSERT_TRUE(delay);
    // A fractional delay is truncated to whole milliseconds, so 250.9 becomes 250.
    EXPECT_EQ(delay->getRemaining(), 250);
}

TEST_F(AnimationStepKeysTest, FollowReadsItsOffsetAndTarget) {
    SmartPtr<GameNode> leader(new GameNode());
    leader->setPosition(100.0f, 50.0f);
    expose("leader", leader->getLuaTable());
    struct Case {
        const char* step;
        QV::Point_t<float> atStart;  // the end of the curve at fraction 0 and 1
        QV::Point_t<float> atEnd;
    };
    // With no offset the curve starts 440 above its end (50 - 440 = -390, 7 - 440 = -433). A
    // target table is added to the leader's position, (100, 50) + (5, 6) = (105, 56), and a number
    // offset of 20 puts the start 20 below that end. A target that is not a table is ignored, and
    // with no leader the end is the target alone.
    const Case cases[] = {
        {"{follow = {follow = leader}}", {100.0f, -390.0f}, {100.0f, 50.0f}},
        {"{follow = {follow = leader, offset = 20, target = {5, 6}}}", {105.0f, 76.0f}, {105.0f, 56.0f}},
        {"{follow = {follow = leader, offset = {x = 3}, target = true}}", {103.0f, -390.0f}, {100.0f, 50.0f}},
        {"{follow = {target = {y = 7}}}", {0.0f, -433.0f}, {0.0f, 7.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SmartPtr<GameNode> node(new GameNode());
        auto follow = as<QV::ModifierFollow>(build(node.get(), c.step, 300));
        ASSERT_TRUE(follow);
        EXPECT_EQ(follow->getDuration(), 300);
        EXPECT_FLOAT_EQ(follow->endPoint(0.0f).x, c.atStart.x);
        EXPECT_FLOAT_EQ(follow->endPoint(0.0f).y, c.atStart.y);
        EXPECT_FLOAT_EQ(follow->endPoint(1.0f).x, c.atEnd.x);
        EXPECT_FLOAT_EQ(follow->endPoint(1.0f).y, c.atEnd.y);
    }
}

// "angle" is radians as given; the start and end angles are degrees; only the axes whose centre
// coordinate is given move.
TEST_F(AnimationStepKeysTest, WavesTakeRadiansOrDegreesAndMoveOnlyTheGivenAxes) {
    struct Case {
        const char* step;
        float endX;
        float endY;
    };
    const float r = 10.0f;
    // With no centre given, the node stays where it is. "angle = 90" is taken as 90 radians; the
    // positional form carries start and end angles in degrees. With only x = 5 given, only x
    // moves: 5 + 10·cos(180°) = -5, and y stays at 40.
    const Case cases[] = {
        {"{wave = {amplitude = 10}}", 30.0f, 40.0f},
        {"{wave = {x = 0, y = 0, amplitude = 10, angle = 90}}", r * std::cos(90.0f), r * std::sin(90.0f)},
        {"{wave = {0, 0, 10, 10, 0, 90}}", r * std::cos(90.0f * kDeg), r * std::sin(90.0f * kDeg)},
        {"{wave = {x = 5, amplitudeStart = 10, amplitudeEnd = 10, angleStart = 180, angleEnd = 180}}",
         5.0f + r * std::cos(180.0f * kDeg), 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<GameNode> node(new GameNode());
        node->setPosition(30.0f, 40.0f);
        auto wave = as<QV::ModifierLocationWave>(build(node.get(), c.step, 200));
        ASSERT_TRUE(wave);
        // 250 ms is past the 200 ms duration, so every wave has ended.
        frames(5, 50);
        EXPECT_TRUE(wave->isFinished());
        EXPECT_NEAR(node->getX(), c.endX, 1e-4);
        EXPECT_NEAR(node->getY(), c.endY, 1e-4);
    }

    // The builder is handed the longer duration times the loops.
    SmartPtr<GameNode> node(new GameNode());
    tree->beginSimultaneousAnimation();
    // The longer of 300 and 200, times 2 loops, is 600.
    build(node.get(), "{wave = {amplitudeDuration = 300, angleDuration = 200, loops = 2}}", 100);
    EXPECT_EQ(tree->getBlockDuration(), 600);
    // The seventh positional entry gives 700 ms; -1 loops multiplies nothing. The block keeps its
    // longest step, 700 > 600.
    build(node.get(), "{wave = {1, 1, 0, 0, 0, 0, 700, loops = -1}}", 100);
    EXPECT_EQ(tree->getBlockDuration(), 700);
    tree->endSimultaneousAnimation(nullptr);
}

TEST_F(AnimationStepKeysTest, SoundStepsCarryTheirOptions) {
    SmartPtr<GameNode> node(new GameNode());
    struct Case {
        const char* step;
        uint32_t options;
    };
    // loop = 1 sets no flag, but wait = 1 does, and wait = false sets none; the flags combine when
    // both are set.
    const Case cases[] = {
        {"{play = 'ding'}", 0u},
        {"{play = 'ding', loop = true}", QV::ModifierSound::kLoop},
        {"{play = 'ding', loop = 1, wait = 1}", QV::ModifierSound::kWait},
        {"{sound = 'ding', loop = true, wait = true}", QV::ModifierSound::kLoop | QV::ModifierSound::kWait},
        {"{play = 'ding', wait = false}", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto sound = as<QV::ModifierSound>(build(node.get(), c.step, 100));
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->getOptions(), c.options);
    }
}

}  // namespace
