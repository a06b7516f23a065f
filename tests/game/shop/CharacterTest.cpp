// The shop's walking figure: its facing from Lua and in its images, the pace of its walk strips,
// its emotion, its queue place with the two signals, the station and queue modifiers on its
// values, its work place, and its set-up from the level's character types.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/GraphicsSettings.h"
#include "game/level/Actor.h"
#include "game/level/Target.h"
#include "game/shop/Character.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"
#include "game/shop/QueueStation.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Station.h"
#include "platform/system/Log.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// A running level whose section "people" holds one figure's strips: walking down (8 frames) and
// left (6), standing down (3) and left (2); its tuning entries are plain numbers.
class CharacterTest : public looks::LooksTest {
protected:
    // Builds the level and its figure before any test runs. The Character factory is registered
    // first, because character() hands shop->add a description whose class is 'Character'. The Lua
    // override returns each tuning entry unchanged, so numbers written in descriptions reach the
    // values as written.
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
        // Each strip is given as name, section, frame count and two sizes; the last two decide
        // where the figure stands, an idle anchor of (5, 20) as checked below.
        shop = start({{"guy_walk_down", "people", 8, 10, 20},
                      {"guy_walk_left", "people", 6, 10, 20},
                      {"guy_idle_down", "people", 3, 10, 20},
                      {"guy_idle_left", "people", 2, 10, 20}});
        // Every test uses shop, so a failed start stops here instead of crashing in the test body.
        ASSERT_NE(shop, nullptr);
        // Tuning entries count as they are written.
        lua("level.getDifficultyValue = function(self, entry) return entry end");
    }
    void TearDown() override {
        // The pointer is cleared before the base tears the level down, so nothing can reach it
        // afterwards.
        shop = nullptr;
        LooksTest::TearDown();
    }

    // A character made from the description's fields and added to the level.
    QV::SmartPtr<Character> character(const std::string& fields = "") {
        // The fields are pasted as Lua text into the table constructor, so they must be valid
        // table fields; they go through the same path the level uses for its own objects.
        SpriteExt* made = shop->add(lua("return { class = 'Character', " + fields + " }"));
        // The cast yields null when add made nothing or made something other than a Character;
        // callers assert on that.
        return QV::SmartPtr<Character>(dynamic_cast<Character*>(made));
    }
    // The figure of section "people", as the global "guy".
    QV::SmartPtr<Character> guy(const std::string& fields = "") {
        // The trailing comma after baseAnimation is legal in a Lua table constructor, so guy()
        // with no extra fields still parses.
        QV::SmartPtr<Character> made =
            character("name = 'guy', defaultSection = 'people', baseAnimation = 'guy', " + fields);
        // The Lua global is only set for a figure that was made, so the Lua-side checks below
        // never index a missing "guy".
        if (made) setGlobal("guy", made.get());
        return made;
    }
    // A queue of one line, its places at the points, front first.
    static boost::shared_ptr<Queue> lineOf(std::initializer_list<QV::Point_t<float>> points) {
        // One line is appended, so getPosition(0, i) is the i-th point given, with (0, 0) the
        // front.
        boost::shared_ptr<Queue> queue = boost::make_shared<Queue>();
        QV::QVVector<Target> targets;
        for (const QV::Point_t<float>& p : points) targets.push_back(Target::ofPoint(p));
        queue->appendLine(targets);
        return queue;
    }

    // Set by start() in SetUp and cleared in TearDown; tests add stations and props to its game
    // layer.
    looks::AnsweringLevel* shop = nullptr;
};

// ---- Facing

TEST_F(CharacterTest, DirectionTakesTheFourNamesAndNumbersCutTowardZero) {
    QV::SmartPtr<Character> c = guy();
    ASSERT_NE(c, nullptr);
    // A new figure faces down before any facing is set.
    EXPECT_EQ(c->getDirection(), Character::kDown);
    EXPECT_EQ(lua("return guy.direction").toString(), "down");

    // Applied one after the other: an ignored value leaves the facing before it.
    struct Case {
        const char* value;
        int32_t expected;
    };
    // The cases run one after another, so a refused value expects the facing left by the case
    // before it. '3.7' cuts to 3, which is right; '-0.5' cuts to 0, which is up. 'Left' shows that
    // names are matched case-sensitively. -1, 5, 4, NaN, 1e300 and a table are all refused.
    const Case cases[] = {
        {"'left'", Character::kLeft}, {"3.7", Character::kRight}, {"'Left'", Character::kRight},
        {"-1", Character::kRight},    {"5", Character::kRight},   {"'up'", Character::kUp},
        {"4", Character::kUp},        {"0/0", Character::kUp},    {"1e300", Character::kUp},
        {"{}", Character::kUp},       {"1", Character::kDown},    {"-0.5", Character::kUp},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.value);
        lua(std::string("guy.direction = ") + c2.value);
        EXPECT_EQ(c->getDirection(), c2.expected);
        // The name read back from Lua comes from kDirectionNames at the facing's index, even when
        // a number was written.
        EXPECT_EQ(lua("return guy.direction").toString(), Character::kDirectionNames[c2.expected]);
    }
    // C++ callers get the same refusal.
    c->setDirection(4);
    c->setDirection(-1);
    EXPECT_EQ(c->getDirection(), Character::kUp);
}

TEST_F(CharacterTest, TheFacingPicksTheStripAndATurnKeepsTheStep) {
    QV::SmartPtr<Character> c = guy();
    ASSERT_NE(c, nullptr);
    // The strip name is built from the base animation, the animation and the facing name: "guy" +
    // "walk" + "down" gives guy_walk_down.
    c->playAnimation("walk", -1, 0, 40, false);
    EXPECT_EQ(c->animationFull, "guy_walk_down");
    ASSERT_EQ(c->getFrameCount(), 8);
    c->setFrame(3);

    // Frame 3 of 8 is 3/7 of the way; 3/7 of 5 is 2.14.
    lua("guy.direction = 'left'");
    EXPECT_EQ(c->animationFull, "guy_walk_left");
    EXPECT_EQ(c->getFrameCount(), 6);
    EXPECT_EQ(c->getFrame(), 2);
    // The endless cycle count passed to playAnimation survives the swap to the left strip.
    EXPECT_EQ(c->currentRecord.cycles, -1) << "the walk goes on";

    // The last frame stays the last; a turn to the same facing changes nothing.
    c->setFrame(5);
    lua("guy.direction = 'down'");
    // Frame 5 is the last of 6, the full way along, so it maps to frame 7, the last of 8.
    EXPECT_EQ(c->getFrame(), 7);
    c->setDirection(Character::kDown);
    // Turning to the facing already held does not rescale the frame.
    EXPECT_EQ(c->getFrame(), 7);

    // Another animation starts its new strip from its beginning.
    c->playAnimation("idle", -1, 0, 40, false);
    c->setFrame(1);
    lua("guy.direction = 'left'");
    EXPECT_EQ(c->animationFull, "guy_idle_left");
    EXPECT_EQ(c->getFrame(), 0);
}

// ---- Pace

TEST_F(CharacterTest, AWalkFrameLastsItsDistanceAtTheWalkSpeed) {
    QV::SmartPtr<Character> c = guy();
    ASSERT_NE(c, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        int32_t direction;
        float distance;      // both walk frame distances
        float multiplier;    // verticalWalkMultiplier
        const char* speed;   // the character's valueMultipliers.walkSpeed on 600, or nil
        const char* animation;
        int32_t expected;
    };
    // Frame time is distance divided by speed, in milliseconds. At 600, 15 gives 15000 / 600 = 25.
    // Up with multiplier 0.5 halves the speed: 15000 / 300 = 50. A speed of 0 or below is taken as
    // 1, so 15000. Twice as fast gives 12.5, cut to 12. "walk" matches anywhere in the name, but
    // only in lower case; others get 100. Results are clamped to 1 through 2147483520, the largest
    // float below 2^31, and NaN gives 1.
    const Case cases[] = {
        {"sideways at 600", Character::kRight, 15.0f, 0.5f, "nil", "walk", 25},
        {"up at half speed", Character::kUp, 15.0f, 0.5f, "nil", "walk", 50},
        {"speed 0 counts as 1", Character::kUp, 15.0f, 1.0f, "0", "walk", 15000},
        {"a negative speed too", Character::kLeft, 15.0f, 1.0f, "-2", "walk", 15000},
        {"twice as fast", Character::kLeft, 15.0f, 1.0f, "2", "walk", 12},
        {"a prefix", Character::kRight, 15.0f, 1.0f, "nil", "slowwalk", 25},
        {"a suffix", Character::kRight, 15.0f, 1.0f, "nil", "walk_angry", 25},
        {"a capital W is no walk", Character::kRight, 15.0f, 1.0f, "nil", "Walk", 100},
        {"under a millisecond", Character::kRight, 0.0001f, 1.0f, "nil", "walk", 1},
        {"no distance", Character::kRight, 0.0f, 1.0f, "nil", "walk", 1},
        {"a huge distance", Character::kRight, 1e30f, 1.0f, "nil", "walk", 2147483520},
        {"not a number", Character::kRight, nan, 1.0f, "nil", "walk", 1},
        {"for ever", Character::kRight, std::numeric_limits<float>::infinity(), 1.0f, "nil", "walk", 2147483520},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        c->setDirection(k.direction);
        // Both distances are set, so only the facing decides which one counts.
        c->walkFrameDistanceHor = c->walkFrameDistanceVer = k.distance;
        c->verticalWalkMultiplier = k.multiplier;
        // A fresh table is set for each case; "nil" leaves walkSpeed out, so the base speed of 600
        // applies.
        lua(std::string("guy.valueMultipliers = { walkSpeed = ") + k.speed + " }");
        EXPECT_EQ(c->getAnimationFrameTime(k.animation), k.expected);
    }
}

TEST_F(CharacterTest, AnEmotionMayHaveItsOwnSidewaysDistance) {
    QV::SmartPtr<Character> c = guy("walkFrameDistanceHor = 15, walkFrameDistanceVer = 30, "
                                    "walkFrameDistanceList = { angry = 20, sad = 'far' }");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->walkFrameDistanceHor, 15.0f) << "the description's keys go through the setters";
    c->setDirection(Character::kRight);
    // With no emotion, facing right uses the horizontal 15: 15000 / 600 = 25.
    EXPECT_EQ(c->getAnimationFrameTime("walk"), 25);
    lua("guy.emotion = 'angry'");
    EXPECT_EQ(c->getEmotion(), "angry");
    EXPECT_EQ(c->getAnimationFrameTime("walk"), 33);  // 20 000 / 600
    c->setDirection(Character::kUp);
    // Facing up uses the vertical 30 even while angry: 30000 / 600 = 50.
    EXPECT_EQ(c->getAnimationFrameTime("walk"), 50) << "up and down use the vertical distance";
    c->setDirection(Character::kLeft);
    lua("guy.emotion = 'sad'");
    // 'far' is no number, so the plain horizontal 15 is used again, giving 25.
    EXPECT_EQ(c->getAnimationFrameTime("walk"), 25) << "an entry that is no number is passed over";

    // Running: the base animation's "_RUN" is the emotion, but the part stays as it was.
    lua("guy.walkFrameDistanceList.RUN = 60");
    // Facing left, the RUN entry of 60 gives 60000 / 600 = 100. Lua's emotion still reads 'sad',
    // because only getEmotion takes the base animation's suffix.
    c->setBaseAnimation("guy_RUN");
    EXPECT_EQ(c->getEmotion(), "RUN");
    EXPECT_EQ(lua("return guy.emotion").toString(), "sad");
    EXPECT_EQ(c->getAnimationFrameTime("walk"), 100);
}

// ---- Queue place

TEST_F(CharacterTest, TheQueueSignalsComeOncePerPlaceAndReachedOncePerLink) {
    QV::SmartPtr<Character> c = guy();
    ASSERT_NE(c, nullptr);
    boost::shared_ptr<Queue> queue = lineOf({{100, 100}, {100, 150}});
    boost::shared_ptr<QueuePosition> front = queue->getPosition(0, 0);
    boost::shared_ptr<QueuePosition> back = queue->getPosition(0, 1);
    int links = 0;
    int reached = 0;
    const Queue* reachedQueue = nullptr;
    // The scoped connections cut the signals when the test ends, before the counters they capture
    // by reference go away.
    boost::signals2::scoped_connection linkConnection = c->connectQueueLinkChanged([&links] { ++links; });
    boost::signals2::scoped_connection reachedConnection = c->connectQueueReached([&](const Queue& q) {
        ++reached;
        reachedQueue = &q;
    });

    // Without a place neither call does anything.
    c->onQueueReached();
    c->setQueueLink({});
    EXPECT_EQ(reached, 0);
    EXPECT_FALSE(c->isQueueReached());
    EXPECT_EQ(links, 0);

    c->setQueueLink(back);
    // Setting the same place a second time fires no second link change.
    c->setQueueLink(back);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(back->getCharacter(), c);
    c->onQueueReached();
    // The arrival fires once per link, however often it is reported.
    c->onQueueReached();
    EXPECT_EQ(reached, 1);
    // The reached signal passes the queue that owns the place.
    EXPECT_EQ(reachedQueue, queue.get());

    // Moving up: a new link, the old place free, and no second arrival.
    c->setQueueLink(front);
    EXPECT_EQ(links, 2);
    EXPECT_FALSE(back->isOccupied());
    EXPECT_EQ(front->getCharacter(), c);
    // The reached state carries over to the new place, which is why the next report fires nothing.
    EXPECT_TRUE(c->isQueueReached());
    c->onQueueReached();
    EXPECT_EQ(reached, 1);

    // Leaving re-arms it.
    lua("guy:resetQueueLink()");
    EXPECT_FALSE(c->isQueueReached());
    EXPECT_EQ(c->getQueueLink(), nullptr);
    EXPECT_FALSE(front->isOccupied());
    c->setQueueLink(back);
    c->onQueueReached();
    EXPECT_EQ(links, 3);
    EXPECT_EQ(reached, 2);
}

// Only a place that still names this character loses it when the character moves on.
TEST_F(CharacterTest, MovingOnFreesTheOldPlaceOnlyWhenItHeldThisCharacter) {
    QV::SmartPtr<Character> anna = character("name = 'anna'");
    QV::SmartPtr<Character> ben = character("name = 'ben'");
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    boost::shared_ptr<Queue> queue = lineOf({{0, 0}, {0, 50}, {0, 100}});
    anna->setQueueLink(queue->getPosition(0, 0));
    // The place is handed to ben directly, without going through anna's link.
    queue->getPosition(0, 0)->setOccupant(ben.get());  // the place was given to ben meanwhile
    anna->setQueueLink(queue->getPosition(0, 1));
    // anna's move does not free a place that now names ben.
    EXPECT_EQ(queue->getPosition(0, 0)->getCharacter(), ben);
    EXPECT_EQ(queue->getPosition(0, 1)->getCharacter(), anna);
}

// ---- Values and work place

TEST_F(CharacterTest, AStationsModifiersHoldWhileTheCharacterIsThere) {
    QV::SmartPtr<Character> c = guy();
    QV::SmartPtr<Station> counter(new Station());
    ASSERT_NE(c, nullptr);
    counter->setName("counter");
    counter->workPos = {300, 400};
    shop->getGameLayer()->addChild(counter.get());
    setGlobal("counter", counter.get());
    lua("counter.valueMultipliers = { walkSpeed = 2 }");

    // With no station the speed is the base 600.
    c->updateWalkSpeed();
    EXPECT_EQ(c->walkSpeed, 600.0f);
    counter->place(c.get());
    EXPECT_TRUE(lua("return guy.station == counter").toBool());
    c->updateWalkSpeed();
    // At the station its multiplier of 2 applies: 600 × 2 = 1200.
    EXPECT_EQ(c->walkSpeed, 1200.0f);
    EXPECT_EQ(c->getTarget().getPoint(), (QV::Point_t<float>{300, 400})) << "work happens at the station";

    // leave returns true for a character that was placed there, and the station link is cleared.
    EXPECT_TRUE(counter->leave(c.get()));
    EXPECT_TRUE(lua("return guy.station == nil").toBool());
    c->updateWalkSpeed();
    EXPECT_EQ(c->walkSpeed, 600.0f);
    // Without a station, the target falls back to the character's own work place.
    EXPECT_EQ(c->getTarget().getPoint(), c->workPos);

    // While a scripted animation holds it, the animation's speed counts.
    lua("guy.valueAdders = { animationWalkSpeed = 50 }");
    // The handle keeps the tasks locked while it lives, so the animation adder of 50 counts: 600 +
    // 50 = 650.
    ActorLockHandle hold = c->lockTasks();
    c->updateWalkSpeed();
    EXPECT_EQ(c->walkSpeed, 650.0f);
}

// The queue place's object first, then the queue station: (600 + 50) × 2.
TEST_F(CharacterTest, AQueuesObjectAndStationApplyInThatOrder) {
    QV::SmartPtr<Character> c = guy();
    QV::SmartPtr<Object> mat(new Object());
    QV::SmartPtr<QueueStation> desk(new QueueStation());
    ASSERT_NE(c, nullptr);
    mat->workPos = {40, 60};
    shop->getGameLayer()->addChild(mat.get());
    shop->getGameLayer()->addChild(desk.get());
    setGlobal("mat", mat.get());
    setGlobal("desk", desk.get());
    lua("mat.valueAdders = { walkSpeed = 50 }; desk.valueMultipliers = { walkSpeed = 2 }");
    desk->setQueue(boost::make_shared<Queue>());
    // The queue's only place targets the mat sprite, which links the place to that object's
    // modifiers and work place.
    desk->getQueue()->appendLine({Target::ofSprite(mat.get())});
    const boost::shared_ptr<QueuePosition> place = desk->getQueue()->getPosition(0, 0);

    // The level is searched for the queue station that owns this place.
    EXPECT_EQ(findQueueStationOf(shop, place.get()), desk.get());
    c->setQueueLink(place);
    c->updateWalkSpeed();
    EXPECT_EQ(c->walkSpeed, 1300.0f);
    EXPECT_EQ(c->getTarget().getPoint(), (QV::Point_t<float>{40, 60})) << "work happens at the place's object";

    // Dropping the link drops both the mat's and the desk's modifiers, so the speed is back to
    // 600.
    c->resetQueueLink();
    c->updateWalkSpeed();
    EXPECT_EQ(c->walkSpeed, 600.0f);
}

// ---- Set-up

TEST_F(CharacterTest, TypesApplyDefaultThenTraitsThenTheDescription) {
    // Each level's "trace" is written through a setter that records it.
    lua("trace = {} "
        "getClass('Character').__setters.trace = function(self, v) trace[#trace + 1] = v end "
        "levelDesc = { characterTypes = { "
        "  default = { trace = 'default', walkFrameDistanceHor = 3, walkFrameDistanceVer = 3, "
        "              valueMultipliers = { walkSpeed = 1 } }, "
        "  customer = { trace = 'customer', walkFrameDistanceVer = 4 } } }");
    // The expected trace runs the default type's setter twice, then the customer type's, then the
    // description's own value last.
    QV::SmartPtr<Character> c = character("traits = 'customer', trace = 'desc', verticalWalkMultiplier = 0.25");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lua("return table.concat(trace, ' ')").toString(), "default default customer desc");
    // With no name in the description, the traits name becomes the character's name.
    EXPECT_EQ(c->getName(), "customer");
    EXPECT_EQ(c->walkFrameDistanceHor, 3.0f);
    // The customer type overrides the vertical distance; the horizontal 3 comes from the default
    // type.
    EXPECT_EQ(c->walkFrameDistanceVer, 4.0f);
    EXPECT_EQ(c->verticalWalkMultiplier, 0.25f);

    // A name of its own stays; characters of one type share no modifier table.
    QV::SmartPtr<Character> named = character("name = 'carla', traits = 'customer'");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getName(), "carla");
    setGlobal("one", c.get());
    setGlobal("two", named.get());
    // Each character gets its own modifier table, so the change below to one leaves the other at
    // 1.
    EXPECT_TRUE(lua("return one.valueMultipliers ~= two.valueMultipliers").toBool());
    lua("one.valueMultipliers.walkSpeed = 3");
    EXPECT_EQ(lua("return two.valueMultipliers.walkSpeed").toNumber(), 1.0);
}

TEST_F(CharacterTest, TypesThatAreNoTablesOrLoopAreSkippedWithAMessage) {
    // "seven" is a number and "loop" names itself as its own traits, so both exercise the refusal
    // paths.
    lua("levelDesc = { characterTypes = { default = { selfish = true }, seven = 7, "
        "  loop = { traits = 'loop', walkFrameDistanceVer = 9 } } }");
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<Character> seven = character("traits = 'seven', walkFrameDistanceHor = 2");
    ASSERT_NE(seven, nullptr);
    // The refused type still gives the name, and the description's values still apply.
    EXPECT_EQ(seven->getName(), "seven");
    EXPECT_EQ(seven->walkFrameDistanceHor, 2.0f);
    EXPECT_NE(log.text().find("\"seven\" is a number, not a table"), std::string::npos) << log.text();

    log.clear();
    QV::SmartPtr<Character> looping = character("traits = 'loop'");
    ASSERT_NE(looping, nullptr);
    // The looping type's own values are applied, and the self-reference is reported instead of
    // being followed further.
    EXPECT_EQ(looping->walkFrameDistanceVer, 9.0f);
    EXPECT_NE(log.text().find("nest deeper"), std::string::npos) << log.text();
}

TEST_F(CharacterTest, WithoutCharacterTypesTheDescriptionStillAppliesAndTheLevelSaysSoOnce) {
    platform::sys::ScopedLogCapture log;
    lua("levelDesc = {}");
    QV::SmartPtr<Character> first = character("traits = 'customer', walkFrameDistanceHor = 7");
    QV::SmartPtr<Character> second = character("name = 'second'");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getName(), "customer") << "a traits name that names nothing still names";
    EXPECT_EQ(first->walkFrameDistanceHor, 7.0f);
    const std::string text = log.text();
    const std::string line = "has no table \"characterTypes\"";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // A second search starting past the first hit finds nothing, so two characters log the missing
    // table only once.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "one line per level:\n" << text;
}

TEST_F(CharacterTest, TheLevelFindsItsCharactersByType) {
    QV::SmartPtr<Character> c = guy();
    QV::SmartPtr<Object> prop(new Object());
    ASSERT_NE(c, nullptr);
    prop->setName("prop");
    shop->getGameLayer()->addChild(prop.get());
    EXPECT_EQ(getCharacter(shop, "guy"), c.get());
    EXPECT_EQ(getCharacter(shop, "prop"), nullptr);
    // A null level finds nothing and does not fail.
    EXPECT_EQ(getCharacter(nullptr, "guy"), nullptr);
    QV::QVVector<Character*> all;
    // The prop is no Character, so only the figure is collected and counted.
    EXPECT_EQ(collectCharacters(shop, all), 1);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], c.get());
    EXPECT_EQ(getHeroCharacter(shop), nullptr);
    shop->setHero(prop.get());
    // A hero that is no Character reads as no hero.
    EXPECT_EQ(getHeroCharacter(shop), nullptr) << "a hero that is no Character";
    shop->setHero(c.get());
    EXPECT_EQ(getHeroCharacter(shop), c.get());
    EXPECT_EQ(getShopShift(), nullptr) << "this level is no shift";
    EXPECT_EQ(Character::castToCharacter(prop.get()), nullptr);
    EXPECT_EQ(Character::castToCharacter(c.get()), c);
}

TEST_F(CharacterTest, ACharacterStandsOnItsFeetRaisedByItsFloor) {
    QV::SmartPtr<Character> c = guy();
    ASSERT_NE(c, nullptr);
    c->playAnimation("idle", -1, 0, 40, false);
    // The idle strip's sizes of 10 and 20 put the anchor at half the width and the full height, at
    // the feet.
    EXPECT_EQ(c->anchor.x, 5.0f);
    EXPECT_EQ(c->anchor.y, 20.0f);
    c->setFloor(6.0f);
    // The floor raises the anchor's y by its height: 20 + 6 = 26.
    EXPECT_EQ(c->anchor.y, 26.0f);
    EXPECT_TRUE(c->hasFlag(QV::kRoundPos));

    // A copy, as clones are made: the values without the queue's arrival or the signals.
    boost::shared_ptr<Queue> queue = lineOf({{0, 0}});
    c->setQueueLink(queue->getPosition(0, 0));
    c->onQueueReached();
    c->walkFrameDistanceHor = 12.0f;
    // The copy keeps plain values such as the walk distance, but it has not reached a queue and
    // carries no connected signals.
    QV::SmartPtr<Character> copy(new Character(*c));
    EXPECT_EQ(copy->walkFrameDistanceHor, 12.0f);
    EXPECT_FALSE(copy->isQueueReached());
    EXPECT_TRUE(copy->queueReachedSignal.empty());
}

}  // namespace
