// Moves: lines (relative, absolute, single-axis, speed-derived durations), the wave's circle,
// walks along open and closed paths (corners crossed within one step, repeats, a path without
// vertices, a runaway fraction) and the follow curve towards a moving or vanishing node.
#include "engine/modifiers/ModifierLocation.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/modifiers/ModifierFollow.h"
#include "engine/modifiers/ModifierLocationLine.h"
#include "engine/modifiers/ModifierLocationPolygonicPath.h"
#include "engine/modifiers/ModifierLocationWave.h"
#include "engine/render/PolygonF.h"
#include "engine/scene/GameNode.h"
#include "support/LuaFixture.h"
#include "tests/engine/modifiers/StepProbe.h"

namespace {

using QV::FractionFunctionPair;
using QV::GameNode;
using QV::ModifierFollow;
using QV::ModifierLocationLine;
using QV::ModifierLocationPolygonicPath;
using QV::ModifierLocationWave;
using QV::SmartPtr;
using steptest::runThenProbe;
using Point = QV::Point_t<float>;

constexpr float kPi = 3.14159265f;
const FractionFunctionPair kLinear = FractionFunctionPair::linear();

// Builds a polygon from the points in the given order and sets whether it closes back to the first
// vertex.
boost::shared_ptr<QV::PolygonF> polygon(std::initializer_list<Point> points, bool closed) {
    auto made = boost::make_shared<QV::PolygonF>();
    for (const Point& p : points) made->append(QV::Vertex(p.x, p.y));
    made->setClosed(closed);
    return made;
}

// Where the node stands, within 0.001 on each axis.
testing::AssertionResult isAt(const SmartPtr<GameNode>& n, float x, float y) {
    // Both axes must be within 0.001. On failure, the message prints where the node actually
    // stands.
    if (std::fabs(n->getX() - x) <= 1e-3f && std::fabs(n->getY() - y) <= 1e-3f) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at (" << n->getX() << ", " << n->getY() << "), expected (" << x << ", "
                                       << y << ")";
}
#define EXPECT_AT(node, x, y) EXPECT_TRUE(isAt((node), (x), (y)))

// Each test gets a fresh clock tree to run moves on and a fresh node for them to move.
class ModifierLocationTest : public testing::Test {
protected:
    steptest::ScopedTree clock;
    SmartPtr<GameNode> node{new GameNode()};
};

TEST_F(ModifierLocationTest, ALineMovesFromWhereTheNodeStandsOrFromAGivenStart) {
    node->setPosition(20, 30);
    // This move is relative: 100 on x from wherever the node stands when it starts, over 1000 ms.
    auto relative = boost::make_shared<ModifierLocationLine>(100.0f, 0.0f, 1000, true, kLinear);
    relative->setClient(node.get());
    clock.run(relative);
    // Halfway through 1000 ms, x is 20 + 50 = 70.
    clock.frame(500);
    EXPECT_AT(node, 70, 30);
    // 1100 ms in total passes the duration, so x holds at the end value 120 and the line finishes.
    clock.frame(600);
    EXPECT_AT(node, 120, 30);
    EXPECT_TRUE(relative->isFinished());

    // An explicit start goes from (0, 0) to (100, 50). A quarter of the way through gives (25,
    // 12.5).
    auto given = boost::make_shared<ModifierLocationLine>(0.0f, 0.0f, 100.0f, 50.0f, 1000, kLinear);
    given->setClient(node.get());
    clock.run(given);
    clock.frame(250);
    EXPECT_AT(node, 25, 12.5f);
}

TEST_F(ModifierLocationTest, AnAxisThatDoesNotMoveIsNeverWritten) {
    node->setPosition(20, 30);
    auto line = boost::make_shared<ModifierLocationLine>(100.0f, 50.0f, 1000, true, kLinear);
    line->setClient(node.get());
    line->setMoveY(false);
    clock.run(line);
    clock.frame(500);
    // y is written between frames. Because y does not move, the line leaves it at 99 while x still
    // reaches 120.
    node->setY(99);
    clock.frame(600);
    EXPECT_AT(node, 120, 99);

    node->setPosition(20, 30);
    // createMoveX takes an absolute target: halfway from 20 to 200 is 110. The y of 77 set in
    // between stays.
    clock.run(ModifierLocationLine::createMoveX(node.get(), 200.0f, 1000, kLinear));
    clock.frame(500);
    EXPECT_AT(node, 110, 30);
    node->setY(77);
    clock.frame(500);
    EXPECT_AT(node, 200, 77);

    node->setPosition(20, 30);
    // createMoveY is likewise absolute: after the whole 1000 ms, y is -10 and x stays at 20.
    clock.run(ModifierLocationLine::createMoveY(node.get(), -10.0f, 1000, kLinear));
    clock.frame(1000);
    EXPECT_AT(node, 20, -10);
}

TEST_F(ModifierLocationTest, ASpeedTurnsTheDistanceIntoTheDuration) {
    struct Case {
        const char* name;
        float dx, dy;
        bool moveY;
        float speed;
        int32_t duration;
    };
    // The duration is distance divided by speed. √(60² + 80²) = 100 at 0.5 gives 200. With y held,
    // only the 60 counts, giving 120. The cases 5 / 2 = 2.5 and 7 / 2 = 3.5 round half to even, to
    // 2 and 4.
    const Case cases[] = {
        {"100 at 0.5 per ms", 60, 80, true, 0.5f, 200},
        {"only the axes that move count", 60, 80, false, 0.5f, 120},
        {"2.5 rounds to the even 2", 5, 0, true, 2.0f, 2},
        {"3.5 rounds to the even 4", 7, 0, true, 2.0f, 4},
        {"no speed keeps the duration", 60, 80, true, 0.0f, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition(20, 30);
        auto line = boost::make_shared<ModifierLocationLine>(c.dx, c.dy, 1000, true, kLinear);
        line->setClient(node.get());
        line->setMoveY(c.moveY);
        line->setSpeed(c.speed);
        // start alone computes the duration; no frame is run.
        line->start();
        EXPECT_EQ(line->getDuration(), c.duration);
        EXPECT_LE(line->getSpeed(), 0.0f) << "a speed is used once";
    }
    // Without a client nothing is captured: the start stays (0, 0).
    auto lonely = boost::make_shared<ModifierLocationLine>(30.0f, 40.0f, 1000, false, kLinear);
    lonely->setSpeed(1.0f);
    lonely->start();
    EXPECT_EQ(lonely->getDuration(), 50);
}

TEST_F(ModifierLocationTest, AnApplyFunctionCanWriteSomewhereElse) {
    std::vector<Point> written;
    auto line = boost::make_shared<ModifierLocationLine>(0.0f, 0.0f, 10.0f, 0.0f, 100, kLinear);
    line->setClient(node.get());
    // The function receives the node and the new position. Here it only records them, so the node
    // itself is never moved.
    line->setApplyFunction([&written](GameNode* n, float x, float y, bool, bool) {
        if (n) written.push_back({x, y});
    });
    clock.run(line);
    // Two 50 ms frames of a 100 ms line give the halfway point (5, 0), then the end (10, 0).
    clock.frames(2, 50);
    EXPECT_EQ(written, (std::vector<Point>{{5, 0}, {10, 0}}));
    EXPECT_AT(node, 0, 0);
}

TEST_F(ModifierLocationTest, AWaveDrawsItsCircle) {
    // The wave runs an angle from 0 to 2π with 10 on both axes around (0, 0), for two loops. The
    // expected points show x following the cosine and y the sine: angle 0 is (10, 0), and each 250
    // ms turns a quarter.
    auto wave = boost::make_shared<ModifierLocationWave>(Point{0, 0}, Point{10, 10}, Point{0, 2 * kPi}, 1000, 1000, 2);
    wave->setClient(node.get());
    clock.run(wave);
    clock.frame(0);
    EXPECT_AT(node, 10, 0);
    const Point expected[] = {{0, 10}, {-10, 0}, {0, -10}, {10, 0}, {0, 10}};
    for (const Point& p : expected) {
        clock.frame(250);
        EXPECT_AT(node, p.x, p.y);
    }
    // This check comes 1250 ms in. 750 ms more reaches 2000 ms, the end of both loops, back at
    // (10, 0).
    EXPECT_FALSE(wave->isFinished()) << "the second loop runs";
    clock.frame(750);
    EXPECT_TRUE(wave->isFinished());
    EXPECT_AT(node, 10, 0);

    // A range shorter than the cycle holds its end value.
    auto spiral =
        boost::make_shared<ModifierLocationWave>(Point{5, 5}, Point{0, 10}, Point{0, kPi / 2}, 1000, 500, 1);
    spiral->setClient(node.get());
    clock.run(spiral);
    clock.frame(750);
    // x stays on the centre's 5, and y ends 7.5 above the centre's 5.
    EXPECT_AT(node, 5, 12.5f);
}

TEST_F(ModifierLocationTest, AWaveStepSwaysOnlyX) {
    node->setPosition(0, 3);
    QV::ModifierSequence chain;
    // makeWaveStep appends the step to chain and gives it node as its client.
    QV::ModifierPtr step = QV::makeWaveStep(chain, node.get(), Point{5, 7}, Point{10, 10}, Point{0, 2 * kPi}, 1000,
                                            1000, 1);
    EXPECT_EQ(chain.getLast(), step);
    EXPECT_EQ(step->getClient().get(), node.get());
    clock.run(step);
    clock.frame(0);
    EXPECT_AT(node, 15, 3);  // y keeps the node's own value, not the centre's 7
    clock.frame(500);
    // Half a turn later, x is 5 - 10 = -5 and y is still 3.
    EXPECT_AT(node, -5, 3);
}

TEST_F(ModifierLocationTest, APathIsWalkedSegmentBySegment) {
    // An open path of 100 + 100 = 200 units is walked once over 2000 ms from vertex 0. That is 50
    // units per 500 ms, turning the corner at (100, 0) after 1000 ms.
    auto path = polygon({{0, 0}, {100, 0}, {100, 100}}, false);
    auto walk = boost::make_shared<ModifierLocationPolygonicPath>(path, 2000, 1, kLinear, 0);
    walk->setClient(node.get());
    EXPECT_FLOAT_EQ(walk->getPathLength(), 200.0f);
    auto next = runThenProbe(clock, walk);
    const Point expected[] = {{50, 0}, {100, 0}, {100, 50}};
    for (const Point& p : expected) {
        clock.frame(500);
        EXPECT_AT(node, p.x, p.y);
    }
    // 2100 ms in total ends the walk on the last vertex, and the continuation starts with the 100
    // ms left over.
    clock.frame(600);
    EXPECT_AT(node, 100, 100);
    EXPECT_EQ(next->firstDt, 100);

    // One step past two corners lands on the third segment.
    auto zigzag = polygon({{0, 0}, {10, 0}, {10, 10}, {100, 10}}, false);
    // The segment lengths are 10 + 10 + 90 = 110 over 110 ms, so 1 unit per ms. After 25 ms the
    // node has passed the corners at 10 and 20 and stands 5 along the third segment, index 2, at
    // (15, 10).
    auto quick = boost::make_shared<ModifierLocationPolygonicPath>(zigzag, 110, 1, kLinear, 0);
    quick->setClient(node.get());
    clock.run(quick);
    clock.frame(5);
    EXPECT_AT(node, 5, 0);
    clock.frame(20);
    EXPECT_AT(node, 15, 10);
    EXPECT_EQ(quick->getCurrentIndex(), 2);
}

TEST_F(ModifierLocationTest, AClosedPathCountsItsClosingSegmentAndEveryCycleStartsOver) {
    const auto square = {Point{0, 0}, Point{100, 0}, Point{100, 100}, Point{0, 100}};
    auto open = boost::make_shared<ModifierLocationPolygonicPath>(polygon(square, false), 1000, 1, kLinear, 0);
    auto closed = boost::make_shared<ModifierLocationPolygonicPath>(polygon(square, true), 400, 2, kLinear, 0);
    // The open square has three segments of 100 each. Closing it adds a fourth, from (0, 100) back
    // to (0, 0).
    EXPECT_FLOAT_EQ(open->getPathLength(), 300.0f);
    EXPECT_FLOAT_EQ(closed->getPathLength(), 400.0f);

    closed->setClient(node.get());
    // Each of the two cycles covers 400 units in 400 ms. At 350 ms the node is 50 along the
    // closing segment from (0, 100). At 500 ms it is 100 into the second cycle. At 800 ms both
    // cycles are done.
    clock.run(closed);
    clock.frame(350);
    EXPECT_AT(node, 0, 50) << "on the closing segment";
    clock.frame(150);
    EXPECT_AT(node, 100, 0) << "the second cycle walks from the first vertex again";
    clock.frame(300);
    EXPECT_AT(node, 0, 0) << "the end of the last cycle is back at the start";
    EXPECT_TRUE(closed->isFinished());

    // A start vertex other than the first.
    auto fromCorner = boost::make_shared<ModifierLocationPolygonicPath>(polygon(square, true), 400, 1, kLinear, 6);
    EXPECT_EQ(fromCorner->getStart(), (Point{100, 100})) << "6 modulo 4";
    fromCorner->setClient(node.get());
    clock.run(fromCorner);
    clock.frame(150);
    EXPECT_AT(node, 0, 50);
}

TEST_F(ModifierLocationTest, AFallingFractionLeavesTheNodeWhereItIs) {
    auto walk = boost::make_shared<ModifierLocationPolygonicPath>(polygon({{0, 0}, {100, 0}}, false), 1000, 2,
                                                                  kLinear, 0);
    // setPingPong runs the second of the two 1000 ms cycles backward. Going forward at 100 units
    // per 1000 ms, the node reaches 80 after 800 ms.
    walk->setPingPong(true);
    walk->setClient(node.get());
    clock.run(walk);
    clock.frame(800);
    EXPECT_AT(node, 80, 0);
    clock.frame(400);  // into the backward cycle at 0.8
    // Between 1200 and 1500 ms the fraction falls, and x is expected to stay where it is.
    const float held = node->getX();
    clock.frame(300);
    EXPECT_FLOAT_EQ(node->getX(), held);
}

TEST_F(ModifierLocationTest, APathWithoutVerticesMovesNothingAndEndsAtItsFirstUpdate) {
    // Taking indices modulo a count of 0 used to crash.
    for (auto path : {boost::make_shared<QV::PolygonF>(), boost::shared_ptr<QV::PolygonF>()}) {
        // The frame count restarts so that firstFrame is counted within this pass.
        clock.count = 0;
        node->setPosition(3, 4);
        // Repeat -1 and start index 2 are used on a path without vertices, once empty and once
        // null.
        auto walk = boost::make_shared<ModifierLocationPolygonicPath>(path, 1000, -1, kLinear, 2);
        walk->setClient(node.get());
        auto next = runThenProbe(clock, walk);
        clock.frames(3, 16);
        EXPECT_TRUE(walk->isFinished());
        // The walk ends in the first frame and hands on the whole 16 ms, while the node stays at
        // (3, 4).
        EXPECT_EQ(next->firstFrame, 1);
        EXPECT_EQ(next->firstDt, 16);
        EXPECT_AT(node, 3, 4);
    }
    // One vertex: no length, nothing to walk.
    node->setPosition(3, 4);
    // A single vertex gives a length of 0, and the walk still ends within three 50 ms frames.
    auto single = boost::make_shared<ModifierLocationPolygonicPath>(polygon({{50, 50}}, false), 100, 1, kLinear, 0);
    single->setClient(node.get());
    EXPECT_FLOAT_EQ(single->getPathLength(), 0.0f);
    clock.run(single);
    clock.frames(3, 50);
    EXPECT_TRUE(single->isFinished());
}

TEST_F(ModifierLocationTest, ARepeatCountOfZeroNeverEndsAndNeverMoves) {
    // As a step's "pathLoops" 0 or a wave's "loops" 0 make them.
    node->setPosition(3, 4);
    // With zero repeats, 30 frames of 16 ms leave both moves running, the continuation unstarted
    // and the node at (3, 4).
    auto walk =
        boost::make_shared<ModifierLocationPolygonicPath>(polygon({{0, 0}, {100, 0}}, false), 100, 0, kLinear, 0);
    auto wave = boost::make_shared<ModifierLocationWave>(Point{0, 0}, Point{10, 10}, Point{0, kPi}, 100, 100, 0);
    for (const boost::shared_ptr<QV::ModifierLocation>& m : {boost::shared_ptr<QV::ModifierLocation>(walk),
                                                             boost::shared_ptr<QV::ModifierLocation>(wave)}) {
        m->setClient(node.get());
        auto next = runThenProbe(clock, m);
        clock.frames(30, 16);
        EXPECT_FALSE(m->isFinished());
        EXPECT_FALSE(next->started());
        EXPECT_AT(node, 3, 4);
        // Removing the move keeps it from running on the shared clock during the next pass.
        m->setRemoved(true);
    }
}

TEST_F(ModifierLocationTest, AMoveWhoseNodeIsDestroyedLetsTheSequenceGoOn) {
    auto line = boost::make_shared<ModifierLocationLine>(100.0f, 0.0f, 1000, true, kLinear);
    line->setClient(node.get());
    auto next = runThenProbe(clock, line);
    clock.frame(100);
    // Dropping the fixture's node marks the line removed, and the next frame hands the
    // continuation the whole 16 ms.
    node = nullptr;
    EXPECT_TRUE(line->isRemoved());
    clock.frame(16);
    EXPECT_EQ(next->firstDt, 16);
    line->finish();  // a completion after the loss writes nowhere
}

class ModifierPathLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        // core.lua must load before anything else is set up. ModifierFraction is registered so
        // that a Lua function can compute the fraction.
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        QV::ModifierFraction::registerLuaClass(&state);
    }
    steptest::ScopedTree clock;
};

TEST_F(ModifierPathLuaTest, ARunawayFractionWalksAtMostTwoLapsAFrame) {
    SmartPtr<GameNode> node(new GameNode());
    // A closed triangle of length 1 + 1 + √2, walked over 1000 ms.
    auto walk = boost::make_shared<ModifierLocationPolygonicPath>(polygon({{0, 0}, {1, 0}, {1, 1}}, true), 1000, 1,
                                                                  kLinear, 0);
    walk->setClient(node.get());
    // The fraction function answers 1e30 whatever the time.
    walk->setCalcFraction(eval("function(self, a) return 1e30 end"));
    clock.run(walk);
    clock.frames(3, 16);  // would not return within any test time without the bound
    // The fraction is kept as given, and the position is still a number.
    EXPECT_EQ(walk->getFraction(), 1e30f);
    EXPECT_FALSE(std::isnan(node->getX()));
}

TEST_F(ModifierLocationTest, AFollowCurvesTowardsTheFollowedNode) {
    // Both nodes are children of a parent at (50, 10), so their positions are in the parent's
    // space.
    SmartPtr<GameNode> parent(new GameNode());
    parent->setPosition(50, 10);
    parent->addChild(node.get());
    SmartPtr<GameNode> followed(new GameNode());
    followed->setPosition(400, 0);
    parent->addChild(followed.get());

    auto follow = boost::make_shared<ModifierFollow>(followed.get(), Point{0, -440}, Point{0, 0}, Point{0, -440}, 1000,
                                                     false, kLinear);
    follow->setClient(node.get());
    clock.run(follow);
    clock.frame(500);
    EXPECT_AT(node, 200, -220) << "220 above the straight line halfway";
    clock.frame(500);
    EXPECT_AT(node, 400, 0);
    EXPECT_TRUE(follow->isFinished());
}

TEST_F(ModifierLocationTest, AFollowCatchesAMovingNodeAndFallsBackOnItsTargetPoint) {
    SmartPtr<GameNode> parent(new GameNode());
    parent->setPosition(50, 10);
    parent->addChild(node.get());
    SmartPtr<GameNode> followed(new GameNode());
    followed->setPosition(400, 0);
    parent->addChild(followed.get());

    // The target point (5, 5) offsets where the node ends relative to the followed node.
    auto chase = boost::make_shared<ModifierFollow>(followed.get(), Point{}, Point{5, 5}, Point{}, 1000, false, kLinear);
    chase->setClient(node.get());
    chase->setSpeed(0.5f);
    clock.run(chase);
    clock.frame(400);
    // (455, 15) is the followed node's (400, 0), plus the parent's (50, 10), plus the target point
    // (5, 5). 405.03 / 0.5 ≈ 810.06, which is kept as 810.
    EXPECT_EQ(chase->getDuration(), 810) << "from (50, 10) to (455, 15) on the screen: 405.03 at 0.5";
    // The followed node moves after the duration is fixed. At 811 ms, past 810, the node ends at
    // the followed node's new (0, 300) plus (5, 5).
    followed->setPosition(0, 300);
    clock.frame(411);
    EXPECT_AT(node, 5, 305);

    // The followed node destroyed mid-way: the target point alone, still on the screen.
    auto lost = boost::make_shared<ModifierFollow>(followed.get(), Point{}, Point{100, 100}, Point{}, 1000, false,
                                                   kLinear);
    lost->setClient(node.get());
    clock.run(lost);
    clock.frame(500);
    parent->setVisible(true);
    followed->setObsolete(true);
    // The followed node is marked obsolete and purged from its parent, then the last reference to
    // it here is dropped.
    GameNode::purgeObsolete(parent.get());
    followed = nullptr;
    clock.frame(500);
    EXPECT_TRUE(lost->isFinished());
    EXPECT_AT(node, 50, 90) << "(100, 100) on the screen, in the parent's space";

    // A client without a parent is not moved.
    SmartPtr<GameNode> loose(new GameNode());
    loose->setPosition(1, 2);
    // The follow has no followed node and its client has no parent. After 200 ms of a 100 ms
    // follow it has finished without touching (1, 2).
    auto stray = boost::make_shared<ModifierFollow>(nullptr, Point{}, Point{100, 100}, Point{}, 100, false, kLinear);
    stray->setClient(loose.get());
    clock.run(stray);
    clock.frames(2, 100);
    EXPECT_TRUE(stray->isFinished());
    EXPECT_AT(loose, 1, 2);
}

}  // namespace
