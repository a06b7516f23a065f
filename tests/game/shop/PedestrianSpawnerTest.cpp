// Passers-by: when they come (first after 1000 ms, the delay formula, one per tick, frozen in a
// story), what they are made of (the type tables, "gender", the walk speed), where they go, the
// order of the draws, their vanishing, the lists a description appends to and the lists that
// cannot work, and ten minutes of street in which they come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/core/WeakPtr.h"
#include "game/level/Actor.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/PedestrianSpawner.h"
#include "tests/game/shop/StreetSupport.h"

namespace {

class PedestrianSpawnerTest : public streettest::StreetTest {
protected:
    void SetUp() override {
        StreetTest::SetUp();
        if (HasFatalFailure()) return;
        lua("levelDesc = { characterTypes = { default = { hat = 'plain', walkSpeed = 42 }, "
            "girl = { hat = 'red', gender = 'male' }, boy = { hat = 'blue' } } }");
    }
    // A spawner of the level with the two types and two routes, plus the fields given.
    QV::SmartPtr<PedestrianSpawner> spawner(const std::string& fields = "") {
        return add<PedestrianSpawner>(
            "PedestrianSpawner", "characters = { 'girl', 'boy' }, spawnPositions = { { 0, 100 }, { x = 10, y = 200 } }, "
                                 "endPositions = { { 900, 100 }, { 910, 200 } }" +
                                     (fields.empty() ? std::string() : ", " + fields));
    }
    // The tasks the task system holds for the actor, in order.
    std::vector<boost::shared_ptr<Task>> pendingOf(Actor* actor) const {
        std::vector<boost::shared_ptr<Task>> found;
        for (const auto& task : tasks->pending) {
            if (task && task->getActor() == actor) found.push_back(task);
        }
        return found;
    }
    // Marked for removal, or already taken out of the tree.
    static bool gone(const QV::GameNode& node) { return node.isObsolete() || !node.getParent(); }
    int pedestrians() const { return int(named(PedestrianSpawner::kPedestrianName).size()); }
    KavCharacter* newest() const {
        const auto all = named(PedestrianSpawner::kPedestrianName);
        return all.empty() ? nullptr : dynamic_cast<KavCharacter*>(all.back());
    }
    // The ticks of `ms` it takes until one more pedestrian comes (0 when none comes in limit).
    int ticksUntilNext(PedestrianSpawner& s, int32_t ms, int limit = 100000) {
        const int before = pedestrians();
        for (int i = 1; i <= limit; ++i) {
            s.tick(ms);
            if (pedestrians() > before) return i;
        }
        return 0;
    }
};

TEST_F(PedestrianSpawnerTest, TheFirstComesAfterASecondThenEveryDelayRoundedUpToFrames) {
    QV::SmartPtr<PedestrianSpawner> s = spawner("minSpawnDelay = 3000, randomSpawnDelay = -1");
    ASSERT_NE(s, nullptr);
    s->tick(999);
    EXPECT_EQ(pedestrians(), 0);
    s->tick(1);
    EXPECT_EQ(pedestrians(), 1);
    EXPECT_EQ(s->getCountdown(), 3000);
    // 3000 ms in frames of 16: the 188th frame (3008 ms); the overshoot is not carried over.
    EXPECT_EQ(ticksUntilNext(*s, 16), 188);
    EXPECT_EQ(ticksUntilNext(*s, 16), 188);
}

TEST_F(PedestrianSpawnerTest, OneLongFrameSpawnsOneAndTheNextDelayStartsAfresh) {
    QV::SmartPtr<PedestrianSpawner> s = spawner("minSpawnDelay = 700, randomSpawnDelay = -1");
    s->tick(900);  // 100 left
    s->tick(5000);
    EXPECT_EQ(pedestrians(), 1);
    EXPECT_EQ(s->getCountdown(), 700);
}

// The draws of a spawn, mirrored on a generator of the same seed: type, speed, route, delay.
TEST_F(PedestrianSpawnerTest, TheDrawsComeInTheOrderTypeSpeedRouteDelay) {
    struct Case {
        const char* name;
        std::string fields;
        bool speedDrawn;
        bool delayDrawn;
    };
    const Case cases[] = {
        {"defaults", "", true, true},
        {"a random delay of 0 still draws", "randomSpawnDelay = 0", true, true},
        {"no random delay", "randomSpawnDelay = -1", true, false},
        {"no walk speed: no draw", "minWalkSpeed = 0", false, true},
        {"no random speed", "randomWalkSpeed = -1", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<PedestrianSpawner> s = spawner(c.fields);
        reseed();
        QV::Rand mirror(streettest::kSeed);
        auto below = [&](int32_t n) { return QV::positiveModulo(mirror.next(32), n); };
        s->tick(1000);
        KavCharacter* made = newest();
        ASSERT_NE(made, nullptr);
        const char* types[] = {"girl", "boy"};
        const std::string type = types[below(2)];
        int32_t speed = 42;  // the default table's
        if (c.fields != "minWalkSpeed = 0") speed = c.speedDrawn ? 500 + below(201) : 500;
        const int32_t route = below(2);
        const int32_t delay = c.delayDrawn ? 1000 + below(c.fields == "randomSpawnDelay = 0" ? 1 : 1001) : 1000;

        QV::LuaVar own = made->getLuaTable();
        EXPECT_EQ(own.getField("hat").toString(), type == "girl" ? "red" : "blue");
        EXPECT_EQ(own.getField("walkSpeed").toNumber(), speed);
        EXPECT_EQ(made->getX(), route == 0 ? 0.0f : 10.0f);
        EXPECT_EQ(made->getY(), route == 0 ? 100.0f : 200.0f);
        EXPECT_EQ(s->getCountdown(), delay);
        // Nothing else was drawn.
        EXPECT_EQ(QV::Application::getRandom()->next(32), mirror.next(32));
        s->setObsolete(true);
        made->setObsolete(true);
    }
}

TEST_F(PedestrianSpawnerTest, APedestrianIsAFemalePasserByThatWalksToItsEndAndVanishes) {
    QV::SmartPtr<PedestrianSpawner> s = spawner("randomWalkSpeed = -1");
    app->getLuaState()->getGlobals()["spawner"] = s->getLuaTable();
    lua("spawner.characters = { 'girl' }");
    s->tick(1000);
    QV::SmartPtr<KavCharacter> made(newest());
    ASSERT_NE(made, nullptr);
    QV::LuaVar own = made->getLuaTable();
    EXPECT_EQ(own.getField("gender").toString(), "female") << "over the type's own";
    EXPECT_FALSE(made->needsToExitForLevelEnd);
    // "characters" written twice holds both lists, in order: girl, boy, girl.
    EXPECT_EQ(s->characters.size(), 3);
    EXPECT_EQ(s->characters[2], "girl");
    EXPECT_EQ(s->spawnPositions.size(), 2);

    const std::vector<boost::shared_ptr<Task>> queued = pendingOf(made.get());
    ASSERT_EQ(queued.size(), 2u);
    auto* walk = dynamic_cast<WalkToTask*>(queued[0].get());
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->playDefaultOnFinish);
    EXPECT_NE(dynamic_cast<CallTask*>(queued[1].get()), nullptr);

    for (int i = 0; i < 400 && !gone(*made); ++i) frame(16);
    EXPECT_TRUE(gone(*made)) << "vanished at the end of its walk";
}

TEST_F(PedestrianSpawnerTest, ACancelledWalkStillEndsInTheRemovalAndAGoneOneIsLeftAlone) {
    QV::SmartPtr<PedestrianSpawner> s = spawner();
    s->tick(1000);
    QV::SmartPtr<KavCharacter> made(newest());
    ASSERT_NE(made, nullptr);
    tasks->cancelSingleTask(pendingOf(made.get())[0].get(), made.get());
    for (int i = 0; i < 20 && !gone(*made); ++i) frame(16);
    EXPECT_TRUE(gone(*made));

    // The removal of one destroyed before its turn does nothing.
    s->tick(2000);
    QV::SmartPtr<KavCharacter> second(newest());
    ASSERT_NE(second, nullptr);
    const boost::shared_ptr<Task> removal = pendingOf(second.get())[1];
    ASSERT_NE(removal, nullptr);
    QV::LuaVar func = removal->getLuaTable().getField("func");
    ASSERT_TRUE(func.isCallable());
    QV::WeakPtr<KavCharacter> watch(second);
    second->cancelTasks();
    second->setObsolete(true);
    second.reset();
    frame(16);  // the purge lets it go
    EXPECT_EQ(watch.lock(), nullptr);
    func.call();  // nothing to do, nothing broken
}

TEST_F(PedestrianSpawnerTest, InAStoryTheCountdownRestsUnlessTold) {
    QV::SmartPtr<PedestrianSpawner> s = spawner();
    s->tick(400);
    street->startStory(false, false);
    s->tick(5000);
    EXPECT_EQ(s->getCountdown(), 600);
    EXPECT_EQ(pedestrians(), 0);
    street->endStory(false);
    s->tick(600);
    EXPECT_EQ(pedestrians(), 1);

    QV::SmartPtr<PedestrianSpawner> told = spawner("spawnInStory = true");
    street->startStory(false, false);
    told->tick(1000);
    EXPECT_EQ(pedestrians(), 2);
    street->endStory(false);
}

TEST_F(PedestrianSpawnerTest, ListsThatCannotWorkSkipTheSpawnAndTheCountdownGoesOn) {
    const std::string cases[] = {
        "characters = {}, spawnPositions = { { 0, 0 } }, endPositions = { { 1, 1 } }",
        "characters = { 'girl' }, spawnPositions = { { 0, 0 } }, endPositions = {}",
        "characters = { 'girl' }, spawnPositions = { { 0, 0 } }, endPositions = { { 1, 1 }, { 2, 2 } }",
    };
    for (const std::string& fields : cases) {
        SCOPED_TRACE(fields);
        QV::SmartPtr<PedestrianSpawner> s =
            add<PedestrianSpawner>("PedestrianSpawner", fields + ", randomSpawnDelay = -1, minSpawnDelay = 500");
        ASSERT_NE(s, nullptr);
        s->tick(1000);
        s->tick(500);
        EXPECT_EQ(pedestrians(), 0);
        EXPECT_EQ(s->getCountdown(), 500) << "restarted as usual";
        s->setObsolete(true);
    }
    // Without "characterTypes" nothing is copied, and the rest goes on.
    lua("levelDesc = {}");
    QV::SmartPtr<PedestrianSpawner> s = spawner("minWalkSpeed = 0");
    s->tick(1000);
    ASSERT_NE(newest(), nullptr);
    EXPECT_TRUE(newest()->getLuaTable().getField("hat").isNil());
    EXPECT_EQ(newest()->getLuaTable().getField("gender").toString(), "female");
}

TEST_F(PedestrianSpawnerTest, RangesBeyondTheIntRangeAreClampedBeforeTheDraw) {
    QV::SmartPtr<PedestrianSpawner> s = spawner("minSpawnDelay = 2147483647, randomSpawnDelay = 2147483647, "
                                                "minWalkSpeed = 2147483647, randomWalkSpeed = -7");
    s->tick(1000);
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(s->getCountdown(), 2147483647);
    EXPECT_EQ(newest()->getLuaTable().getField("walkSpeed").toNumber(), 2147483647.0);
}

// Ten minutes of street: passers-by keep coming and going, and the layer does not grow.
TEST_F(PedestrianSpawnerTest, TenMinutesOfStreetStayBounded) {
    QV::SmartPtr<PedestrianSpawner> s = spawner();
    const int start = childCount();
    int most = 0;
    int seen = 0;
    QV::GameNode* last = nullptr;
    for (int i = 0; i < 6000; ++i) {
        frame(100);
        most = std::max(most, childCount() - start);
        if (KavCharacter* n = newest(); n && n != last) {
            last = n;
            ++seen;
        }
    }
    EXPECT_GT(seen, 250);
    EXPECT_LE(most, 8) << "passers-by pile up";
}

}  // namespace
