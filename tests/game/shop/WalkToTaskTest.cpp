// The least walk: a straight line to the target's rounded position at the character's walk
// speed, the facing it takes on the way, its refusal to start where it already stands, the end
// with or without the default animation and a final facing, a target that moves, its Lua
// properties, and a wait followed by a walk run by the task system as the end of a shift does.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Target.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Character.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

class WalkToTaskTest : public shoptest::ShopAppTest {
protected:
    void SetUp() override {
        ShopAppTest::SetUp();
        if (HasFatalFailure()) return;
        Task::registerLuaClass(app->getLuaState());
        WalkToTask::registerLuaClass(app->getLuaState());
        // Tuning values are the numbers themselves.
        lua("function level:getDifficultyValue(v) return v end");
        // Made before the characters, which link to it when they are made.
        tasks = shop->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
    }

    // A character at (x, y) walking speed units a second, with its own animations' names.
    QV::SmartPtr<Character> walker(float x, float y, int speed = 1000) {
        return add<Character>("Character", "name = 'walker', x = " + std::to_string(x) + ", y = " + std::to_string(y) +
                                               ", walkSpeed = " + std::to_string(speed) +
                                               ", baseAnimation = 'walker', defaultAnimation = 'idle'");
    }
    static std::string at(const Character& c) {
        const QV::Point_t<float> p = c.getActorPosition();
        char text[64];
        std::snprintf(text, sizeof text, "%.2f,%.2f", p.x, p.y);
        return text;
    }

    TaskSystem* tasks = nullptr;
};

TEST_F(WalkToTaskTest, TheWalkGoesStraightToTheRoundedTargetAtTheWalkSpeed) {
    QV::SmartPtr<Character> c = walker(0.0f, 0.0f);
    ASSERT_NE(c, nullptr);
    // (30.4, 40.5) rounds to (30, 40), halves to even: a line 50 units long.
    WalkToTask walk(c.get(), Target::ofPoint({30.4f, 40.5f}));
    ASSERT_TRUE(walk.taskStart());
    EXPECT_TRUE(walk.isWalking());
    EXPECT_EQ(c->currentRecord.animation, "walk");
    EXPECT_EQ(at(*c), "0.00,0.00") << "the first step of 0 ms stays put";
    EXPECT_EQ(c->getDirection(), Character::kDown) << "but faces the way to go";

    std::vector<std::string> steps;
    bool done = false;
    for (int i = 0; i < 10 && !done; ++i) {
        done = walk.taskUpdate(12);  // 12 units a step
        steps.push_back(at(*c));
    }
    const std::vector<std::string> expected = {"7.20,9.60", "14.40,19.20", "21.60,28.80", "28.80,38.40", "30.00,40.00"};
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(done);
    EXPECT_EQ(c->getActorPosition(), (QV::Point_t<float>{30.0f, 40.0f})) << "exactly on the point";
    EXPECT_FALSE(walk.isWalking());

    // A speed of 0 still moves, 1 unit a second.
    QV::SmartPtr<Character> slow = walker(100.0f, 0.0f, 0);
    WalkToTask crawl(slow.get(), Target::ofPoint({90.0f, 0.0f}));
    ASSERT_TRUE(crawl.taskStart());
    crawl.taskUpdate(1000);
    EXPECT_EQ(at(*slow), "99.00,0.00");
}

TEST_F(WalkToTaskTest, TheCharacterFacesTheWayItGoesMostly) {
    struct Case {
        QV::Point_t<float> to;
        int32_t facing;
    };
    const Case cases[] = {
        {{50.0f, 10.0f}, Character::kRight}, {{-50.0f, 10.0f}, Character::kLeft}, {{10.0f, -50.0f}, Character::kUp},
        {{-10.0f, 50.0f}, Character::kDown}, {{30.0f, 30.0f}, Character::kDown},  // a tie goes up or down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.x) + "," + std::to_string(c.to.y));
        QV::SmartPtr<Character> character = walker(0.0f, 0.0f);
        WalkToTask walk(character.get(), Target::ofPoint(c.to));
        ASSERT_TRUE(walk.taskStart());
        walk.taskUpdate(16);
        EXPECT_EQ(character->getDirection(), c.facing);
        character->setObsolete(true);
    }
}

TEST_F(WalkToTaskTest, AWalkThatCannotWalkRefusesToStart) {
    // Already on the rounded target.
    QV::SmartPtr<Character> c = walker(10.0f, 10.0f);
    WalkToTask there(c.get(), Target::ofPoint({10.2f, 9.8f}));
    EXPECT_FALSE(there.taskStart());
    EXPECT_FALSE(there.isWalking());
    // No character: refused, and a step is done at once.
    QV::SmartPtr<Object> counter = add<Object>("Object", "name = 'counter'");
    WalkToTask object(counter.get(), Target::ofPoint({50.0f, 50.0f}));
    EXPECT_FALSE(object.taskStart());
    EXPECT_TRUE(object.taskUpdate(16));
    WalkToTask nobody(Target::ofPoint({50.0f, 50.0f}));
    EXPECT_FALSE(nobody.taskStart());
}

TEST_F(WalkToTaskTest, TheEndPlaysTheDefaultAnimationAndTakesTheFacingWhenAsked) {
    struct Case {
        const char* name;
        bool playDefault;
        int32_t direction;
        bool cancel;
        const char* animation;
        int32_t facing;
    };
    // The walk goes right; the facing table's "none" keeps that.
    const Case cases[] = {
        {"plain finish", false, WalkToTask::kNoDirection, false, "walk", Character::kRight},
        {"default animation", true, WalkToTask::kNoDirection, false, "idle", Character::kRight},
        {"facing up", false, Character::kUp, false, "walk", Character::kUp},
        {"both", true, Character::kLeft, false, "idle", Character::kLeft},
        {"cancelled", false, Character::kUp, true, "idle", Character::kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<Character> character = walker(0.0f, 0.0f);
        WalkToTask walk(character.get(), Target::ofPoint({40.0f, 0.0f}));
        walk.playDefaultOnFinish = c.playDefault;
        walk.directionOnFinish = c.direction;
        ASSERT_TRUE(walk.taskStart());
        walk.taskUpdate(16);
        if (c.cancel) {
            walk.cancel();
        } else {
            walk.taskFinish();
        }
        EXPECT_FALSE(walk.isWalking());
        EXPECT_EQ(character->currentRecord.animation, c.animation);
        EXPECT_EQ(character->getDirection(), c.facing);
        character->setObsolete(true);
    }
}

TEST_F(WalkToTaskTest, ATargetThatMovesIsFollowedFromWhereTheCharacterStands) {
    QV::SmartPtr<Character> c = walker(0.0f, 0.0f);
    QV::SmartPtr<SpriteExt> mark = sprite("level", "mark", 100.0f, 0.0f);
    WalkToTask walk(c.get(), Target::ofSprite(mark.get()));
    ASSERT_TRUE(walk.taskStart());
    walk.taskUpdate(50);
    EXPECT_EQ(at(*c), "50.00,0.00");
    mark->setX(50.0f);
    mark->setY(30.0f);
    EXPECT_FALSE(walk.taskUpdate(20));
    EXPECT_EQ(at(*c), "50.00,20.00") << "a new line from (50, 0), straight down";
    EXPECT_EQ(c->getDirection(), Character::kDown);
    EXPECT_TRUE(walk.taskUpdate(20));
    EXPECT_EQ(at(*c), "50.00,30.00");
}

TEST_F(WalkToTaskTest, TheLuaPropertiesReadBackWhatTheWalkUses) {
    auto walk = boost::make_shared<WalkToTask>();
    app->getLuaState()->getGlobals()["walk"] = walk->getLuaTable();
    EXPECT_TRUE(lua("return walk.directionOnFinish == nil and walk.playDefaultOnFinish == false and "
                    "walk.ignoreBlocking == false and walk.duration == 0")
                    .toBool());
    lua("walk.playDefaultOnFinish = true walk.ignoreBlocking = true walk.target = { x = 12, y = 34 }");
    EXPECT_TRUE(walk->playDefaultOnFinish);
    EXPECT_EQ(walk->walkFlags & 0x01, 0);
    EXPECT_TRUE(lua("return walk.ignoreBlocking").toBool());
    EXPECT_EQ(walk->getTarget().worldPosition(), (QV::Point_t<float>{12.0f, 34.0f}));
    lua("walk.ignoreBlocking = false");
    EXPECT_EQ(walk->walkFlags & 0x01, 0x01);

    struct Case {
        const char* value;
        int32_t stored;
        const char* readBack;
    };
    const Case cases[] = {
        {"'up'", Character::kUp, "up"},     {"'down'", Character::kDown, "down"}, {"'left'", Character::kLeft, "left"},
        {"'right'", Character::kRight, "right"}, {"'Left'", WalkToTask::kNoDirection, "nil"},
        {"3", WalkToTask::kNoDirection, "nil"},  {"nil", WalkToTask::kNoDirection, "nil"},
        {"'sideways'", WalkToTask::kNoDirection, "nil"}, {"true", WalkToTask::kNoDirection, "nil"},
        {"{ 'up' }", WalkToTask::kNoDirection, "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        lua("walk.directionOnFinish = 'up'");
        lua(std::string("walk.directionOnFinish = ") + c.value);
        EXPECT_EQ(walk->directionOnFinish, c.stored);
        EXPECT_EQ(lua("return tostring(walk.directionOnFinish)").toString(), c.readBack);
    }
    EXPECT_TRUE(walk->isWalk());
    EXPECT_FALSE(boost::make_shared<Task>()->isWalk());
}

TEST_F(WalkToTaskTest, AWaitThenAWalkRunThroughTheTaskSystemAndOnlyTheWalkIsAWalk) {
    QV::SmartPtr<Character> c = walker(0.0f, 0.0f);
    c->addTask(boost::make_shared<Task>(100));
    auto walk = boost::make_shared<WalkToTask>(Target::ofPoint({0.0f, 60.0f}));
    walk->playDefaultOnFinish = true;
    c->addTask(walk);

    // Frames of 20 ms: the wait starts, runs 100 ms and ends; the walk starts in the next frame
    // (its first step of 0 ms), then covers 20 units a frame.
    std::vector<std::string> frames;
    for (int frame = 0; frame < 11; ++frame) {
        c->updateTasks(20);
        frames.push_back(at(*c) + (c->taskCount() ? " busy" : " idle"));
    }
    const std::vector<std::string> expected = {
        "0.00,0.00 busy", "0.00,0.00 busy", "0.00,0.00 busy",  "0.00,0.00 busy",  "0.00,0.00 busy",  "0.00,0.00 idle",
        "0.00,0.00 busy", "0.00,20.00 busy", "0.00,40.00 busy", "0.00,60.00 idle", "0.00,60.00 idle",
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(c->currentRecord.animation, "idle");
    EXPECT_TRUE(tasks->running.empty());

    // Cancelling only the walks leaves the waits.
    c->addTask(boost::make_shared<Task>(100));
    c->addTask(boost::make_shared<WalkToTask>(Target::ofPoint({0.0f, 0.0f})));
    c->updateTasks(20);
    tasks->cancelAllTasksFor(c.get(), true);
    EXPECT_EQ(c->taskCount(), 1);
    EXPECT_TRUE(tasks->pending.empty());
    tasks->cancelAllTasksFor(c.get());
    EXPECT_EQ(c->taskCount(), 0);
}

}  // namespace
