// The walk over the level's grid: routes around what blocks the walker (and what is kept from its
// kind), the straight line where no search is made, the pace on slow cells and facing up or down,
// the facing on slow ground, the end of the route, segments of no length, targets that move or
// go, the queue places and their queue moving up, the start's bookkeeping, the walks the
// scheduler puts in front of tasks, and bad input.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/FrameVertex.h"
#include "engine/render/Graphics.h"
#include "game/level/Grid.h"
#include "game/level/Target.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"
#include "game/shop/WalkToTask.h"
#include "platform/system/Log.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// A fixed seed makes every search that draws from the generator repeat exactly; WalkQueueTest
// compares two whole runs on this.
constexpr int64_t kSeed = 4242;
// Matches the cellWidth and cellHeight of 20 that layout passes to the grid.
constexpr float kCell = 20.0f;

using Point = QV::Point_t<float>;

// The level keeps what the walks report of the hero's steps.
class WalkLevel : public looks::AnsweringLevel {
public:
    // Each reported distance is kept in call order, including reports of zero.
    void addWalkedDistance(float pixels) override { walked.push_back(pixels); }
    std::vector<float> walked;
};

// A wait that notes where its actor stood when it started.
class PlacedTask : public Task {
public:
    // The duration goes to the base Task.
    PlacedTask(const Target& where, int32_t duration) : Task(duration), where(where) {}
    // The scheduler reads this point to decide where the actor must walk first.
    Target getWorkTarget() override { return where; }
    bool taskStart() override {
        // The position is recorded before the base start runs, so it shows where the scheduler
        // left the actor.
        if (Actor* actor = getActor()) startedAt.push_back(actor->getActorPosition());
        return Task::taskStart();
    }
    Target where;
    std::vector<Point> startedAt;
};

// Fixture for a level with a grid and one task system. Walks are built by hand and driven with
// taskStart and taskUpdate, or queued on characters and driven with updateTasks.
class WalkPathTest : public looks::LooksTest {
protected:
    std::string extraComponents() const override {
        return LooksTest::extraComponents() + ", { name = 'Random', seed = { value = " + std::to_string(kSeed) + " } }";
    }
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
        registry->registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
        registry->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
        shop = start<WalkLevel>({});
        ASSERT_NE(shop, nullptr);
        Task::registerLuaClass(app->getLuaState());
        WalkToTask::registerLuaClass(app->getLuaState());
        // Tuning values are the numbers themselves.
        lua("function level:getDifficultyValue(v) return v end");
        tasks = shop->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        random = QV::Application::getRandom();
        ASSERT_NE(random, nullptr);
    }
    void TearDown() override {
        // The walk maker is set through a static call, so clearing it here stops the maker that
        // one test installs from reaching later tests.
        TaskSystem::setWalkMaker({});
        shop = nullptr;
        LooksTest::TearDown();
    }

    // A grid of kCell-sized cells from rows of characters: '.' an open cell, a hex digit the
    // cell's flags.
    Grid* layout(const std::vector<std::string>& rows) {
        // The first row fixes the width. Each call makes a new grid, which is why the tests call
        // this once per case.
        const int32_t width = static_cast<int32_t>(rows[0].size());
        const int32_t height = static_cast<int32_t>(rows.size());
        Grid* grid = shop->createGrid(lua("return { class = 'Grid', gridWidth = " + std::to_string(width) +
                                          ", gridHeight = " + std::to_string(height) + ", cellWidth = 20, cellHeight = 20 }"));
        for (int32_t y = 0; y < height && grid; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const char c = rows[size_t(y)][size_t(x)];
                // A single character is parsed in base 16: '1' gives 0x01, '8' gives 0x08 and 'a'
                // gives 10. '.' leaves the flags the grid started with.
                if (c != '.') grid->getNode(x, y)->flags = static_cast<int32_t>(std::strtol(std::string(1, c).c_str(), nullptr, 16));
            }
        }
        return grid;
    }
    // Every cell with the same flags.
    Grid* uniform(int32_t width, int32_t height, int32_t flags) {
        // flags & 15 picks the matching hex digit, so flags 6 fill every cell with '6'.
        return layout(std::vector<std::string>(size_t(height), std::string(size_t(width), "0123456789abcdef"[flags & 15])));
    }
    // centre(2, 3) is (50, 70).
    static Point centre(int32_t x, int32_t y) { return {x * kCell + kCell / 2, y * kCell + kCell / 2}; }
    QV::Point_t<int32_t> cellOf(const Point& p) const {
        // p must lie on the grid; the node is used without checking it for null.
        const GridNode* node = shop->getGrid()->getNodeAtPoint(p);
        return {node->getX(), node->getY()};
    }

    // A character at p walking 600 units a second, its route not smoothed (the corners stay
    // where the search put them) unless smooth.
    template <typename T = Character>
    QV::SmartPtr<T> walker(const Point& p, const std::string& extra = "", const char* className = "Character",
                           bool smooth = false) {
        char at[96];
        // Three decimals keep the position exact for points such as 10.2.
        std::snprintf(at, sizeof at, "x = %.3f, y = %.3f", p.x, p.y);
        const std::string fields = std::string("name = 'walker', ") + at +
                                   ", walkSpeed = 600, baseAnimation = 'walker', defaultAnimation = 'idle'" +
                                   (smooth ? "" : ", doSlanting = false, doRounding = false") + extra;
        SpriteExt* made = shop->add(lua(std::string("return { class = '") + className + "', " + fields + " }"));
        // Null when the made node is not a T.
        return QV::SmartPtr<T>(dynamic_cast<T*>(made));
    }
    // The walk's Lua table as the global "walk".
    void expose(WalkToTask& walk) { app->getLuaState()->getGlobals()["walk"] = walk.getLuaTable(); }

    // Whether the generator drew since `before` was copied from it (the copy is spent).
    bool drewSince(QV::Rand before) { return QV::Rand(*random).next(32) != before.next(32); }
    // Puts the generator back to kSeed so that each run begins from the same state.
    void reseed() { static_cast<QV::Rand&>(*random) = QV::Rand(kSeed); }

    static float distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }
    // How far p lies from the nearest segment of the path.
    static float offPath(const Path& path, const Point& p) {
        float best = 1e30f;
        for (int32_t i = 0; i + 1 < static_cast<int32_t>(path.size()); ++i) {
            const Point a = path[i], b = path[i + 1];
            const float dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            // t is the projection of p onto the segment; a segment of no length counts as its
            // start point. For (0,0)-(10,0) and p = (5,3), t = 0.5 and the distance is 3.
            float t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
            // Clamping keeps the nearest point on the segment: p = (-4,3) gives t = 0 and a
            // distance of 5.
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            best = std::min(best, distance(p, {a.x + dx * t, a.y + dy * t}));
        }
        return best;
    }
    static std::string text(const Point& p) {
        char out[64];
        // Two decimals, so positions that differ by less than 0.005 print the same.
        std::snprintf(out, sizeof out, "%.2f,%.2f", p.x, p.y);
        return out;
    }

    WalkLevel* shop = nullptr;
    TaskSystem* tasks = nullptr;
    QV::Random* random = nullptr;
};

TEST_F(WalkPathTest, TheRouteGoesAroundTheWallAndTheCharacterStaysOnIt) {
    // A wall of flag 0x01 stands in column 5, rows 2 to 4, between the start (50, 70) and the
    // target.
    layout({
        "............",
        "............",
        ".....1......",
        ".....1......",
        ".....1......",
        "............",
    });
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "corners");
        QV::SmartPtr<Character> c = walker(centre(2, 3), "", "Character", smooth);
        ASSERT_NE(c, nullptr);
        WalkToTask walk(c.get(), Target::ofPoint({170.4f, 70.5f}));  // rounds to (170, 70): cell (8, 3)
        ASSERT_TRUE(walk.taskStart());
        // With corners kept there are at least start, two corners and end; smoothing adds arc
        // points.
        ASSERT_GE(walk.path.size(), smooth ? 6 : 4) << "round the wall, with arcs when smoothed";
        EXPECT_EQ(text(walk.path[0]), text(centre(2, 3)));
        EXPECT_EQ(text(walk.path[walk.path.size() - 1]), "170.00,70.00");
        EXPECT_EQ(text(walk.destination), "170.00,70.00");

        bool done = false;
        int frames = 0;
        float covered = 0.0f;
        Point last = c->getActorPosition();
        // Each 16 ms frame at 600 units a second covers 9.6 units, so 200 frames allow 1920 units,
        // far more than the detour needs.
        for (; frames < 200 && !done; ++frames) {
            done = walk.taskUpdate(16);
            const Point now = c->getActorPosition();
            EXPECT_LT(offPath(walk.path, now), 0.01f) << "frame " << frames << " at " << text(now);
            if (!smooth) {
                // The smoothed route may cut across wall cells, so only the corner route is
                // checked against flag 0x01.
                EXPECT_EQ(shop->getGrid()->getNodeAtPoint(now)->flags & 1, 0) << text(now);
            }
            covered += distance(last, now);
            last = now;
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(c->getActorPosition(), (Point{170.0f, 70.0f})) << "exactly on the rounded target";
        EXPECT_FALSE(walk.isWalking());
        // The straight line from x 50 to x 170 is 120 units; going round the wall adds at least
        // two cells.
        EXPECT_GT(covered, 120.0f + 2 * kCell) << "the detour is longer than the straight line";
        // Marked obsolete so that the next pass's walker is the only one.
        c->setObsolete(true);
    }
}

TEST_F(WalkPathTest, TheRouteIsAStraightLineWhereNoSearchIsMade) {
    struct Case {
        const char* name;
        Point to;
        const char* straight;  // Lua code for the walk's "straight" field
        bool grid;
        bool searched;
    };
    // The wall stands between the walker at (50, 70) and every target.
    const Case cases[] = {
        {"closer than a cell", {65.0f, 70.0f}, "nil", true, false},
        {"just a cell away", {50.0f, 90.0f}, "nil", true, true},
        {"far away", {170.0f, 70.0f}, "nil", true, true},
        {"straight = true", {170.0f, 70.0f}, "true", true, false},
        {"straight = 1", {170.0f, 70.0f}, "1", true, false},
        {"straight = 'true'", {170.0f, 70.0f}, "'true'", true, false},
        {"straight = 'yes' is false", {170.0f, 70.0f}, "'yes'", true, true},
        {"straight = 0 is false", {170.0f, 70.0f}, "0", true, true},
        {"no grid", {170.0f, 70.0f}, "nil", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.grid) {
            // Columns 3 to 6, rows 2 to 4, are walled off.
            layout({"............", "............", "...1111.....", "...1111.....", "...1111.....", "............"});
        } else {
            shop->removeGrid();
            ASSERT_EQ(shop->getGrid(), nullptr);
        }
        QV::SmartPtr<Character> character = walker(centre(2, 3));
        WalkToTask walk(character.get(), Target::ofPoint(c.to));
        expose(walk);
        lua(std::string("walk.straight = ") + c.straight);
        QV::Rand before = *random;
        ASSERT_TRUE(walk.taskStart());
        EXPECT_EQ(drewSince(before), c.searched) << "a search draws once";
        // Without a search the route is exactly the start and the unrounded target.
        if (!c.searched) {
            ASSERT_EQ(walk.path.size(), 2);
            EXPECT_EQ(text(walk.path[0]), text(centre(2, 3)));
            EXPECT_EQ(text(walk.path[1]), text(c.to));
        }
        character->setObsolete(true);
    }
}

TEST_F(WalkPathTest, TheStepIsHalvedOnSlowCellsAndFacingUpOrDownTakesTheMultiplier) {
    struct Case {
        const char* name;
        int32_t flags;
        bool up;  // else right
        float multiplier;
        int32_t speed;
        int32_t dt;
        float advance;
    };
    const Case cases[] = {
        {"sideways", 0, false, 1.0f, 600, 16, 9.6f},
        {"on 0x02", 2, false, 1.0f, 600, 16, 4.8f},
        {"on 0x04", 4, false, 1.0f, 600, 16, 4.8f},
        {"on both", 6, false, 1.0f, 600, 16, 4.8f},
        {"facing up at half", 0, true, 0.5f, 600, 16, 4.8f},
        {"sideways ignores the multiplier", 0, false, 0.5f, 600, 16, 9.6f},
        // Up a 0x04 column the facing stays down, which takes the multiplier too.
        {"up on 0x04 at half", 4, true, 0.5f, 600, 16, 2.4f},
        {"speed 0", 0, false, 1.0f, 0, 1000, 1.0f},
        {"speed 0 facing up at half", 0, true, 0.5f, 0, 1000, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uniform(12, 8, c.flags);
        const Point from = centre(2, 6);
        QV::SmartPtr<Character> character =
            walker(from, ", verticalWalkMultiplier = " + std::to_string(c.multiplier) + ", walkSpeed = " + std::to_string(c.speed));
        WalkToTask walk(character.get(), Target::ofPoint(c.up ? centre(2, 0) : centre(11, 6)));
        ASSERT_TRUE(walk.taskStart());
        EXPECT_EQ(text(character->getActorPosition()), text(from)) << "the first step of 0 ms";
        EXPECT_FALSE(walk.taskUpdate(c.dt));
        EXPECT_NEAR(distance(from, character->getActorPosition()), c.advance, 1e-4f);
        // progress follows the distance covered along the route.
        EXPECT_NEAR(walk.progress, c.advance, 1e-4f);
        character->setObsolete(true);
    }
}

TEST_F(WalkPathTest, OnlyTheHerosStepsBelow200MsCountAsWalked) {
    // Every cell has flag 0x02, so every step is halved.
    uniform(12, 8, 2);
    QV::SmartPtr<Character> hero = walker(centre(0, 6));
    QV::SmartPtr<Character> other = walker(centre(0, 2));
    shop->setHero(hero.get());
    lua("hero.walkSpeed = 600");  // the hero's was made the tuning value "heroWalkSpeed"
    WalkToTask heroWalk(hero.get(), Target::ofPoint(centre(11, 6)));
    WalkToTask otherWalk(other.get(), Target::ofPoint(centre(11, 2)));
    ASSERT_TRUE(heroWalk.taskStart());
    ASSERT_TRUE(otherWalk.taskStart());
    heroWalk.taskUpdate(16);
    otherWalk.taskUpdate(16);
    heroWalk.taskUpdate(199);
    heroWalk.taskUpdate(200);
    // The start's step of 0 ms, then the halved steps of 16 and 199 ms; not the one of 200 ms.
    ASSERT_EQ(shop->walked.size(), 3u);
    // 0 from the start's step, then 600 × 0.016 / 2 = 4.8 and 600 × 0.199 / 2 = 59.7.
    EXPECT_FLOAT_EQ(shop->walked[0], 0.0f);
    EXPECT_FLOAT_EQ(shop->walked[1], 4.8f);
    EXPECT_FLOAT_EQ(shop->walked[2], 59.7f);
}

TEST_F(WalkPathTest, PastTheEndOfTheRouteTheCharacterStandsExactlyOnTheTarget) {
    layout({"............", "............", ".....1......", ".....1......", ".....1......", "............"});
    for (bool smooth : {false, true}) {
        QV::SmartPtr<Character> c = walker(centre(2, 3), "", "Character", smooth);
        // The target rounds to (170, 70).
        WalkToTask walk(c.get(), Target::ofPoint({170.3f, 69.6f}));
        ASSERT_TRUE(walk.taskStart());
        // 100 seconds at 600 units a second are far more than the route needs.
        EXPECT_TRUE(walk.taskUpdate(100000)) << "done in the same frame";
        EXPECT_EQ(c->getActorPosition(), (Point{170.0f, 70.0f}));
        EXPECT_FALSE(walk.isWalking());
        c->setObsolete(true);
    }
}

TEST_F(WalkPathTest, SlowGroundAllowsOneAxisAndKeepsTheFacingAlongTheOther) {
    struct Case {
        const char* name;
        int32_t flags;
        bool down;  // else right
        int32_t facing;
    };
    const Case cases[] = {
        {"down plain ground", 0, true, Character::kDown},
        {"down a 0x04 column", 4, true, Character::kLeft},
        {"down a 0x02 column", 2, true, Character::kDown},
        {"down on both", 6, true, Character::kLeft},
        {"right along a 0x02 row", 2, false, Character::kLeft},
        {"right along a 0x04 row", 4, false, Character::kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uniform(8, 8, c.flags);
        QV::SmartPtr<Character> character = walker(centre(3, 0));
        // The walker faces left at the start, so a facing that is kept shows up as kLeft.
        character->setDirection(Character::kLeft);
        WalkToTask walk(character.get(), Target::ofPoint(c.down ? centre(3, 7) : centre(7, 0)));
        ASSERT_TRUE(walk.taskStart());
        // The set starts with the facing right after taskStart, so a turn made at the start also
        // counts.
        std::set<int32_t> facings{character->getDirection()};
        for (int frame = 0; frame < 100 && !walk.taskUpdate(16); ++frame) facings.insert(character->getDirection());
        // Exactly one facing is ever seen. Walking down a 0x04 column keeps the earlier left
        // facing, and walking right along a 0x02 row does too.
        EXPECT_EQ(facings, std::set<int32_t>{c.facing});
        character->setObsolete(true);
    }
}

TEST_F(WalkPathTest, TheWalkKeepsOffWhatBlocksItAndTheHeroOffItsOwnCells) {
    // A wall down column 5 across the straight way (row 7), with a far gap in row 0 and a near
    // one in row 8 that is kept from the hero.
    const std::vector<std::string> rows = {
        "............", ".....1......", ".....1......", ".....1......", ".....1......",
        ".....1......", ".....1......", ".....1......", ".....8......", ".....1......",
    };
    struct Case {
        const char* name;
        bool hero;
        bool story;
        const char* ignoreBlocking;
        bool readBack;
        std::set<int32_t> rowsCrossed;  // rows of column 5 the walker stands in
    };
    const Case cases[] = {
        {"a walker takes the near gap", false, false, "false", false, {8}},
        {"the hero goes round by the far gap", true, false, "false", false, {0}},
        {"in a story the hero takes the near gap", true, true, "false", false, {8}},
        {"ignoring blocking goes through the wall", false, false, "true", true, {7}},
        {"so does the hero", true, false, "true", true, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout(rows);
        QV::SmartPtr<Character> character = walker(centre(2, 7));
        shop->setHero(c.hero ? character.get() : nullptr);
        // Set again after setHero, so the hero and the other walkers all move at 600.
        character->getLuaTable()["walkSpeed"] = QV::LuaVar::fromNumber(app->getLuaState(), 600);
        shop->storyDepth = c.story ? 1 : 0;
        WalkToTask walk(character.get(), Target::ofPoint(centre(8, 7)));
        expose(walk);
        lua(std::string("walk.ignoreBlocking = ") + c.ignoreBlocking);
        // Only the Lua value true reads back as true.
        EXPECT_EQ(lua("return walk.ignoreBlocking").toBool(), c.readBack);
        ASSERT_TRUE(walk.taskStart());
        std::set<int32_t> crossed;
        bool done = false;
        for (int frame = 0; frame < 300 && !done; ++frame) {
            done = walk.taskUpdate(16);
            const QV::Point_t<int32_t> cell = cellOf(character->getActorPosition());
            // Records which rows of the wall's column the walker passed through.
            if (cell.x == 5) crossed.insert(cell.y);
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(crossed, c.rowsCrossed);
        // Story depth and hero are reset so the next case starts plain.
        shop->storyDepth = 0;
        shop->setHero(nullptr);
        character->setObsolete(true);
    }
}

TEST_F(WalkPathTest, ATargetThatMovesGetsANewRouteFromWhereTheCharacterStands) {
    layout({"............", "............", ".....1......", ".....1......", ".....1......", "............"});
    QV::SmartPtr<Character> c = walker(centre(2, 3));
    QV::SmartPtr<SpriteExt> mark = sprite("level", "mark", 170.0f, 70.0f);
    WalkToTask walk(c.get(), Target::ofSprite(mark.get()));
    ASSERT_TRUE(walk.taskStart());
    // Five frames move the walker 48 units along the first route.
    for (int frame = 0; frame < 5; ++frame) ASSERT_FALSE(walk.taskUpdate(16));
    const Point before = c->getActorPosition();
    mark->setX(50.0f);
    mark->setY(110.0f);  // cell (2, 5), below the start
    EXPECT_FALSE(walk.taskUpdate(16));
    // The new route starts from where the walker stood when the mark moved.
    EXPECT_EQ(text(walk.startPoint), text(before));
    EXPECT_EQ(text(walk.path[0]), text(before));
    EXPECT_EQ(text(walk.destination), "50.00,110.00");
    // 9.6 is the single step taken on the new route in this update.
    EXPECT_NEAR(walk.progress, 9.6f, 1e-4f) << "the progress starts again on the new route";
    bool done = false;
    for (int frame = 0; frame < 100 && !done; ++frame) done = walk.taskUpdate(16);
    EXPECT_TRUE(done);
    EXPECT_EQ(text(c->getActorPosition()), "50.00,110.00");
}

TEST_F(WalkPathTest, AWalkWhoseTargetGoesEndsWhereTheCharacterStands) {
    uniform(12, 6, 0);
    QV::SmartPtr<Character> c = walker(centre(2, 3));
    QV::SmartPtr<Object> counter = walker<Object>(centre(9, 3), ", name = 'counter'", "Object");
    ASSERT_NE(counter, nullptr);
    auto walk = boost::make_shared<WalkToTask>(Target::ofSprite(counter.get()));
    walk->playDefaultOnFinish = true;
    c->addTask(walk);
    // Four frames start the walk and carry it some way towards the counter.
    for (int frame = 0; frame < 4; ++frame) c->updateTasks(16);
    ASSERT_TRUE(walk->isWalking());
    const Point before = c->getActorPosition();
    counter->setObsolete(true);
    QV::GameNode::purgeObsolete(shop->getGameLayer());
    counter = nullptr;
    // Purging the counter leaves the walk with no target.
    ASSERT_TRUE(walk->getTarget().isNone());
    c->updateTasks(16);
    EXPECT_EQ(c->taskCount(), 0) << "finished";
    // Even with no target left, the walker takes no step before finishing.
    EXPECT_EQ(text(c->getActorPosition()), text(before)) << "no step towards (0, 0)";
    EXPECT_FALSE(walk->isWalking());
    // The walk finishes with the default animation, as playDefaultOnFinish asks.
    EXPECT_EQ(c->currentRecord.animation, "idle");
}

TEST_F(WalkPathTest, SegmentsOfNoLengthAreWalkedOverWithoutTurning) {
    uniform(12, 6, 0);
    QV::SmartPtr<Character> c = walker({10.0f, 50.0f});
    WalkToTask walk(c.get(), Target::ofPoint({40.0f, 50.0f}));
    ASSERT_TRUE(walk.taskStart());
    ASSERT_EQ(c->getDirection(), Character::kRight);
    // A route that repeats its start, a middle point (as arcs meeting do) and its end.
    walk.path.clear();
    for (const Point& p : {Point{10, 50}, Point{10, 50}, Point{25, 50}, Point{25, 50}, Point{25, 50}, Point{40, 50},
                           Point{40, 50}}) {
        walk.path.push_back(p);
    }
    struct Step {
        int32_t dt;
        const char* at;
    };
    // 600 units a second: 0.6 a ms.
    const Step steps[] = {{0, "10.00,50.00"}, {10, "16.00,50.00"}, {15, "25.00,50.00"}, {0, "25.00,50.00"},
                          {10, "31.00,50.00"}, {15, "40.00,50.00"}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const bool done = walk.taskUpdate(steps[i].dt);
        const Point now = c->getActorPosition();
        EXPECT_TRUE(std::isfinite(now.x) && std::isfinite(now.y));
        EXPECT_EQ(text(now), steps[i].at);
        EXPECT_EQ(c->getDirection(), Character::kRight) << "a repeated point never turns the walker down";
        // Only the last step, which reaches (40, 50), reports the walk done.
        EXPECT_EQ(done, i + 1 == std::size(steps));
    }
}

TEST_F(WalkPathTest, TheStartSetsTheAnimationWalkSpeedAndLocksTheTargetsCell) {
    Grid* grid = uniform(12, 6, 0);
    struct Case {
        const char* value;   // the walk's "newAnimationWalkSpeed"
        const char* before;  // the character's "animationWalkSpeed"
        const char* after;   // "animationWalkSpeed,originalAnimationWalkSpeed"
    };
    const Case cases[] = {
        {"300", "450", "300,450"},   {"'250'", "nil", "250,nil"}, {"true", "450", "1,450"},
        {"'fast'", "450", "450,nil"}, {"0", "450", "450,nil"},    {"-5", "450", "450,nil"},
        {"{}", "450", "450,nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QV::SmartPtr<Character> character = walker(centre(1, 1));
        setGlobal("c", character.get());
        lua(std::string("c.animationWalkSpeed = ") + c.before);
        WalkToTask walk(character.get(), Target::ofPoint(centre(8, 1)));
        expose(walk);
        lua(std::string("walk.newAnimationWalkSpeed = ") + c.value);
        ASSERT_TRUE(walk.taskStart());
        EXPECT_EQ(lua("return tostring(c.animationWalkSpeed) .. ',' .. tostring(c.originalAnimationWalkSpeed)").toString(),
                  c.after);
        EXPECT_EQ(character->positionLock, nullptr) << "no lock without doWalkToLock";
        character->setObsolete(true);
    }
    // A later walk keeps the first original.
    QV::SmartPtr<Character> character = walker(centre(1, 1), ", animationWalkSpeed = 450, doWalkToLock = true");
    setGlobal("c", character.get());
    for (const char* speed : {"300", "200"}) {
        WalkToTask walk(character.get(), Target::ofPoint(centre(8, 4)));
        expose(walk);
        lua(std::string("walk.newAnimationWalkSpeed = ") + speed);
        ASSERT_TRUE(walk.taskStart());
        ASSERT_NE(character->positionLock, nullptr);
        EXPECT_EQ(character->positionLock->getNode(), grid->getNode(8, 4)) << "the target's cell is reserved";
        // The character is moved back to (30, 30) so that the second walk has a route of its own.
        character->setX(centre(1, 1).x);
        character->setY(centre(1, 1).y);
    }
    // 200 comes from the second walk, while the original stays the 450 from before the first.
    EXPECT_EQ(lua("return tostring(c.animationWalkSpeed) .. ',' .. tostring(c.originalAnimationWalkSpeed)").toString(),
              "200,450");
}

TEST_F(WalkPathTest, BadTargetsAreRefusedWithAMessage) {
    QV::SmartPtr<Character> c = walker({10.0f, 10.0f});
    // A name that finds nothing, a number and nil are all refused.
    for (const char* value : {"'nobody'", "42", "nil"}) {
        SCOPED_TRACE(value);
        WalkToTask walk(c.get(), Target::ofPoint({100.0f, 100.0f}));
        expose(walk);
        lua(std::string("walk.target = ") + value);
        platform::sys::ScopedLogCapture log;
        EXPECT_FALSE(walk.taskStart());
        EXPECT_NE(log.text().find("the target names nothing"), std::string::npos) << log.text();
        EXPECT_EQ(text(c->getActorPosition()), "10.00,10.00");
        // A refused walk neither moves the character nor starts the walk animation.
        EXPECT_NE(c->currentRecord.animation, "walk");
    }
}

TEST_F(WalkPathTest, TheSchedulersWalksComeBeforeTasksElsewhereForCharactersOnly) {
    uniform(12, 6, 0);
    // From here on, the scheduler puts a walk in front of a task whose work place is elsewhere.
    WalkToTask::installWalkMaker();
    QV::SmartPtr<Character> c = walker(centre(1, 1));
    // The task's work place, centre(6, 1) = (130, 30), is five cells to the right of the walker.
    auto task = boost::make_shared<PlacedTask>(Target::ofPoint(centre(6, 1)), 50);
    c->addTask(task);
    c->updateTasks(16);
    ASSERT_EQ(c->taskCount(), 1);
    auto* walk = dynamic_cast<WalkToTask*>(c->tasks[0].lock().get());
    ASSERT_NE(walk, nullptr) << "a walk in front of the task";
    EXPECT_TRUE(walk->playDefaultOnFinish);
    // At 9.6 units a frame, the 100 units take about 11 frames, well within 40.
    for (int frame = 0; frame < 40 && task->startedAt.empty(); ++frame) c->updateTasks(16);
    ASSERT_EQ(task->startedAt.size(), 1u);
    EXPECT_EQ(text(task->startedAt[0]), text(centre(6, 1))) << "the task starts where it is done";
    EXPECT_EQ(c->currentRecord.animation, "idle");

    // A work place between whole units: the walk ends on the rounded point, the second walk the
    // scheduler makes there is refused at once, and the task starts where the character stands.
    auto between = boost::make_shared<PlacedTask>(Target::ofPoint({150.4f, 29.6f}), 50);
    c->addTask(between);
    for (int frame = 0; frame < 40 && between->startedAt.empty(); ++frame) c->updateTasks(16);
    ASSERT_EQ(between->startedAt.size(), 1u);
    // (150.4, 29.6) rounds to (150, 30).
    EXPECT_EQ(text(between->startedAt[0]), "150.00,30.00");

    // An object cannot walk: the walk is refused and the task runs where the object stands.
    QV::SmartPtr<Object> counter = walker<Object>(centre(3, 4), ", name = 'counter'", "Object");
    auto work = boost::make_shared<PlacedTask>(Target::ofPoint(centre(6, 4)), 50);
    counter->addTask(work);
    // The object needs no walk, so the task starts in the very first update.
    counter->updateTasks(16);
    ASSERT_EQ(work->startedAt.size(), 1u);
    EXPECT_EQ(text(work->startedAt[0]), text(centre(3, 4)));
}

TEST_F(WalkPathTest, AWalkStartingOnItsTargetIsCancelledAndTheCharacterRests) {
    QV::SmartPtr<Character> c = walker({10.0f, 10.0f});
    // A looping "wave" shows that ending the walk replaces whatever animation was playing.
    c->playAnimation("wave", -1, 2, -1, false);
    // (10.2, 9.8) rounds to (10, 10), the character's own place.
    c->addTask(boost::make_shared<WalkToTask>(Target::ofPoint({10.2f, 9.8f})));
    c->updateTasks(16);
    EXPECT_EQ(c->taskCount(), 0);
    EXPECT_TRUE(tasks->running.empty());
    EXPECT_EQ(c->currentRecord.animation, "idle");
}

TEST_F(WalkPathTest, CellsAreLookedAtOnlyWhenTheRouteIsBuilt) {
    Grid* grid = uniform(12, 6, 0);
    QV::SmartPtr<Character> c = walker(centre(1, 2));
    WalkToTask walk(c.get(), Target::ofPoint(centre(10, 2)));
    ASSERT_TRUE(walk.taskStart());
    ASSERT_EQ(walk.path.size(), 2) << "straight along the row";
    grid->getNode(5, 2)->flags = 0x01;  // an obstacle put down after the search
    std::set<int32_t> columns;
    bool done = false;
    for (int frame = 0; frame < 100 && !done; ++frame) {
        done = walk.taskUpdate(16);
        // Records which columns the walker stood in along the row.
        columns.insert(cellOf(c->getActorPosition()).x);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(columns.count(5), 1u) << "the obstacle is walked through";
}

TEST_F(WalkPathTest, WhileWalkingThePathIsDrawnBlackAndAgainWhiteOneDownAndRight) {
    uniform(12, 6, 0);
    QV::SmartPtr<Character> c = walker({10.0f, 10.0f});
    WalkToTask walk(c.get(), Target::ofPoint({40.0f, 10.0f}));
    ASSERT_TRUE(walk.taskStart());
    walk.path.clear();
    for (const Point& p : {Point{10, 10}, Point{40, 10}, Point{40, 50}}) walk.path.push_back(p);

    QV::test::RecordingRenderer renderer;
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    // A half-transparent colour that drawPath must hand back when it is done.
    g.setColorARGB(0x80112233u);
    walk.drawPath(g);
    // Two segments, each drawn once in black and once in white, make four records.
    ASSERT_EQ(g.getUsedRecords(), 4) << "a line a record";
    const auto* v = static_cast<const QV::FrameVertex*>(renderer.vertices().getData());
    ASSERT_NE(v, nullptr);
    std::string lines;
    // Each line takes two vertices; their colour and end points are printed.
    for (int k = 0; k < 8; k += 2) {
        char line[96];
        std::snprintf(line, sizeof line, "%08X %g,%g-%g,%g; ", v[k].color, v[k].x, v[k].y, v[k + 1].x, v[k + 1].y);
        lines += line;
        EXPECT_EQ(v[k].color, v[k + 1].color);
    }
    // The white copy of each segment is shifted by (1, 1) from the black one.
    EXPECT_EQ(lines, "FF000000 10,10-40,10; FFFFFFFF 11,11-41,11; FF000000 40,10-40,50; FFFFFFFF 41,11-41,51; ");
    EXPECT_EQ(g.getCurrentColor().getPacked(), 0x80112233u) << "the graphics' own colour is given back";
    g.end();

    // A walk that is not walking draws nothing.
    walk.cancel();
    ASSERT_TRUE(g.begin());
    walk.drawPath(g);
    EXPECT_EQ(g.getUsedRecords(), 0);
    g.end();
}

// Three customers walk to the places of a collapsing queue. The front one finishes; the others
// wait at their places, and walk on when the front one leaves and the queue closes up.
class WalkQueueTest : public WalkPathTest {
protected:
    // Their Lua tables go with the application.
    void TearDown() override {
        walks.clear();
        customers.clear();
        queue.reset();
        WalkPathTest::TearDown();
    }

    struct Run {
        std::vector<std::string> frames;  // every customer's position and task count, each frame
        std::vector<std::string> checks;  // the states at the two checkpoints
        int32_t nextDraw = 0;             // the generator's next value after the run
    };

    // Builds the whole scene again from a reseeded generator, so two calls must give the same
    // frames, checks and next draw.
    Run run() {
        Run out;
        reseed();
        // A box spans columns 6 to 9, rows 2 to 4, and is open only at its bottom. The second
        // customer starts inside it, at (8, 3), and has to leave downwards.
        layout({
            "................",
            "................",
            "......1111......",
            "......1..1......",
            "......1..1......",
            "................",
            "................",
            "................",
        });
        queue = boost::make_shared<Queue>();
        queue->collapse = true;
        // The three places stand in column 2, at rows 1, 3 and 5.
        queue->appendLine({Target::ofPoint(centre(2, 1)), Target::ofPoint(centre(2, 3)), Target::ofPoint(centre(2, 5))});
        const Point starts[3] = {centre(14, 7), centre(8, 3), centre(13, 0)};
        customers.clear();
        walks.clear();
        for (int k = 0; k < 3; ++k) {
            QV::SmartPtr<Customer> c = walker<Customer>(starts[k], ", name = 'c" + std::to_string(k) + "'", "Customer", true);
            customers.push_back(c);
            walks.push_back(boost::make_shared<WalkToTask>(Target::ofQueuePlace(queue->getPosition(0, k).get())));
            c->addTask(walks.back());
        }
        auto frames = [&](int count) {
            for (int frame = 0; frame < count; ++frame) {
                std::string line;
                for (const QV::SmartPtr<Customer>& c : customers) {
                    // Customers are updated in their order within each frame, and that order is
                    // part of what the two runs compare.
                    c->updateTasks(16);
                    line += text(c->getActorPosition()) + "/" + std::to_string(c->taskCount()) + " ";
                }
                out.frames.push_back(line);
            }
        };
        auto state = [&]() {
            std::string line;
            for (size_t k = 0; k < customers.size(); ++k) {
                const boost::shared_ptr<QueuePosition> place = customers[k]->getQueueLink();
                line += "c" + std::to_string(k) + " " + text(customers[k]->getActorPosition()) + " place " +
                        (place ? std::to_string(queue->getPositionIndex(place.get())) : std::string("none")) +
                        (customers[k]->isQueueReached() ? " reached" : "") + (walks[k]->waiting ? " waiting" : "") +
                        " tasks " + std::to_string(customers[k]->taskCount()) + "; ";
            }
            return line;
        };
        frames(150);
        out.checks.push_back(state());
        // The front customer leaves its place before the queue closes up, so the others move one
        // place forward.
        customers[0]->resetQueueLink();
        queue->collapseLines();
        frames(150);
        out.checks.push_back(state());
        // The generator's next value shows whether both runs drew the same amount.
        out.nextDraw = random->next(32);
        // The customers are purged so that the second run starts with none.
        for (const QV::SmartPtr<Customer>& c : customers) c->setObsolete(true);
        QV::GameNode::purgeObsolete(shop->getGameLayer());
        return out;
    }

    boost::shared_ptr<Queue> queue;
    std::vector<QV::SmartPtr<Customer>> customers;
    std::vector<boost::shared_ptr<WalkToTask>> walks;
};

TEST_F(WalkQueueTest, OnlyTheFrontOneFinishesAndTheOthersMoveUpWhenItLeaves) {
    const Run first = run();
    // The front place is reached and the walk done; the others stand at theirs, waiting, and
    // have reported their arrival.
    EXPECT_EQ(first.checks[0], "c0 50.00,30.00 place 0 reached tasks 0; c1 50.00,70.00 place 1 reached waiting tasks 1; "
                               "c2 50.00,110.00 place 2 reached waiting tasks 1; ");
    // After the first left, the second is at the front and done, the third one place up.
    EXPECT_EQ(first.checks[1], "c0 50.00,30.00 place none tasks 0; c1 50.00,30.00 place 0 reached tasks 0; "
                               "c2 50.00,70.00 place 1 reached waiting tasks 1; ");
    EXPECT_EQ(customers.size(), 3u);

    const Run second = run();
    // Same seed, same layout, same starts: every frame must match.
    EXPECT_EQ(second.frames, first.frames) << "the same seed walks the same way";
    EXPECT_EQ(second.checks, first.checks);
    EXPECT_EQ(second.nextDraw, first.nextDraw) << "and draws the same numbers";
}

TEST_F(WalkQueueTest, AWalkToAPlaceThatGoesEndsAtTheNextStep) {
    uniform(12, 8, 0);
    queue = boost::make_shared<Queue>();
    queue->collapse = true;
    // Two places, at (30, 30) and (30, 70); the walker heads for the second.
    queue->appendLine({Target::ofPoint(centre(1, 1)), Target::ofPoint(centre(1, 3))});
    QV::SmartPtr<Character> c = walker(centre(10, 6));
    auto walk = boost::make_shared<WalkToTask>(Target::ofQueuePlace(queue->getPosition(0, 1).get()));
    walk->playDefaultOnFinish = true;
    c->addTask(walk);
    for (int frame = 0; frame < 4; ++frame) c->updateTasks(16);
    ASSERT_TRUE(walk->isWalking());
    ASSERT_NE(c->getQueueLink(), nullptr) << "the walk linked the character to its place";
    const Point before = c->getActorPosition();
    queue.reset();  // the places go with their queue
    // With the queue gone, the character's link to the place is gone as well.
    EXPECT_EQ(c->getQueueLink(), nullptr);
    c->updateTasks(16);
    // The next update ends the walk without another step.
    EXPECT_EQ(c->taskCount(), 0);
    EXPECT_EQ(text(c->getActorPosition()), text(before));
    EXPECT_EQ(c->currentRecord.animation, "idle") << "no place left: the walk ends as any other";
}

TEST_F(WalkQueueTest, AWalkToAnotherTargetLeavesTheQueue) {
    uniform(12, 8, 0);
    queue = boost::make_shared<Queue>();
    queue->appendLine({Target::ofPoint(centre(1, 1))});
    QV::SmartPtr<Character> c = walker(centre(5, 5));
    // Starting the walk links the character and the place to each other.
    WalkToTask toPlace(c.get(), Target::ofQueuePlace(queue->getPosition(0, 0).get()));
    ASSERT_TRUE(toPlace.taskStart());
    EXPECT_EQ(c->getQueueLink(), queue->getPosition(0, 0));
    EXPECT_EQ(queue->getPosition(0, 0)->getCharacter(), c);
    WalkToTask away(c.get(), Target::ofPoint(centre(9, 5)));
    // Starting a walk somewhere else unlinks the character and frees the place.
    ASSERT_TRUE(away.taskStart());
    EXPECT_EQ(c->getQueueLink(), nullptr);
    EXPECT_FALSE(queue->getPosition(0, 0)->isOccupied());
}

}  // namespace
