// The stations, queues and production objects as far as the characters use them: a station's
// hooks and its refusal while locked, a queue's places as targets with their occupants and the
// closing up of a line, and the signals of the tray, its queues, the dispensers and the sewing
// machine.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "engine/scene/Sprite.h"
#include "game/level/Actor.h"
#include "game/level/Target.h"
#include "game/shop/Character.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"
#include "game/shop/QueueStation.h"
#include "game/shop/SewingMachine.h"
#include "game/shop/SewingTemplate.h"
#include "game/shop/Station.h"
#include "game/shop/Tray.h"
#include "game/shop/TrayQueue.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

// Each test gets characters whose station hooks record their calls into the Lua global "calls",
// and bare Stations attached to the game layer.
class StationTest : public shoptest::ShopAppTest {
protected:
    // A character added to the level whose station hooks append "hook:station" to the global
    // "calls" before the native hook runs.
    QV::SmartPtr<Character> visitor(const std::string& name) {
        // A failed add returns early, before the Lua chunk tries to use the character.
        QV::SmartPtr<Character> made = add<Character>("Character", "name = '" + name + "'");
        if (!made) return made;
        // Setting the global lets the chunk below put hooks on this one character's table; "calls
        // = calls or {}" keeps what earlier visitors recorded.
        setGlobal(name.c_str(), made.get());
        lua("calls = calls or {} "
            "for _, hook in ipairs({ 'onComeToStation', 'onEnterStation', 'onLeaveStation' }) do "
            "  " + name + "[hook] = function(self, station) "
            "    calls[#calls + 1] = hook .. ':' .. station.name "
            "    return getClass('Character')[hook](self, station) "
            "  end "
            "end");
        return made;
    }
    QV::SmartPtr<Station> station(const std::string& name) {
        // The station is made directly instead of through a factory and is still placed on the
        // game layer like the level's objects.
        QV::SmartPtr<Station> made(new Station());
        made->setName(name);
        shop->getGameLayer()->addChild(made.get());
        return made;
    }
    // With no hook run yet the result is the empty string.
    std::string calls() { return lua("return table.concat(calls or {}, ' ')").toString().str(); }
};

TEST_F(StationTest, AStationTellsTheCharacterEachStepOnce) {
    QV::SmartPtr<Character> anna = visitor("anna");
    QV::SmartPtr<Station> counter = station("counter");
    ASSERT_NE(anna, nullptr);
    // A station refuses tasks for itself.
    EXPECT_FALSE(counter->isAcceptingTasks()) << "a station takes no tasks of its own";

    counter->comeIn(anna.get());
    // A second comeIn for the same character does not count it again, so incoming stays at one.
    counter->comeIn(anna.get());
    EXPECT_EQ(counter->incoming.size(), 1);
    counter->place(anna.get());
    // place moves the character from incoming to occupants, and repeating it adds no second
    // occupant, so slot 1 stays empty.
    counter->place(anna.get());
    EXPECT_EQ(counter->incoming.size(), 0);
    EXPECT_EQ(counter->getOccupant(0), anna.get());
    EXPECT_EQ(counter->getOccupant(1), nullptr);
    EXPECT_EQ(anna->getStation(), counter.get());
    EXPECT_TRUE(counter->leave(anna.get()));
    // leave reports true only while the character is still there; a second call gives false.
    EXPECT_FALSE(counter->leave(anna.get()));
    EXPECT_EQ(anna->getStation(), nullptr);
    // Each hook ran exactly once and in order, even though every step was called twice.
    EXPECT_EQ(calls(), "onComeToStation:counter onEnterStation:counter onLeaveStation:counter");

    // Null is nobody.
    counter->comeIn(nullptr);
    // Null is ignored by all three steps, so no occupant appears and no hook runs.
    counter->place(nullptr);
    EXPECT_FALSE(counter->leave(nullptr));
    EXPECT_EQ(counter->occupants.size(), 0);
}

TEST_F(StationTest, CanPlaceRefusesWhileTheStationIsLockedOrFull) {
    QV::SmartPtr<Character> anna = visitor("anna");
    QV::SmartPtr<Character> ben = visitor("ben");
    QV::SmartPtr<Station> counter = station("counter");
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    // An empty station accepts anyone.
    EXPECT_TRUE(counter->canPlace(anna.get()));
    counter->comeIn(anna.get());
    EXPECT_TRUE(counter->canPlace(anna.get())) << "one already counted is never refused";
    // With anna already counted as incoming, this station has no room for ben.
    EXPECT_FALSE(counter->canPlace(ben.get()));
    {
        // While the lock handle lives, even the character already counted is refused; the lock is
        // released when the handle leaves scope.
        ActorLockHandle hold = counter->lockTasks();
        EXPECT_FALSE(counter->canPlace(anna.get()));
    }
    EXPECT_TRUE(counter->canPlace(anna.get()));
}

// Closing up moves the occupants to the front in their order, keeping their arrival.
TEST_F(StationTest, AQueueClosesUpItsLinesOnlyWithCollapse) {
    boost::shared_ptr<Queue> queue = boost::make_shared<Queue>();
    queue->appendLine({Target::ofPoint({0, 0}), Target::ofPoint({0, 40}), Target::ofPoint({0, 80}),
                       Target::ofPoint({0, 120})});
    queue->appendLine({Target::ofPoint({50, 0})});
    QV::SmartPtr<Character> anna = visitor("anna");
    QV::SmartPtr<Character> ben = visitor("ben");
    ASSERT_NE(anna, nullptr);
    ASSERT_NE(ben, nullptr);
    // anna holds place 1 and has arrived there, while ben holds place 3 and is still on his way.
    anna->setQueueLink(queue->getPosition(0, 1));
    anna->onQueueReached();
    ben->setQueueLink(queue->getPosition(0, 3));

    EXPECT_EQ(queue->getLineIndex(queue->getPosition(1, 0).get()), 1);
    EXPECT_EQ(queue->getPositionIndex(queue->getPosition(0, 3).get()), 3);
    QueuePosition stranger(queue.get(), Target());
    // A place built for this queue but never appended to it is not found, so both lookups answer
    // -1.
    EXPECT_EQ(queue->getLineIndex(&stranger), -1);
    EXPECT_EQ(queue->getPositionIndex(&stranger), -1);
    // An out-of-range line (2) or place index (-1) gives null rather than failing.
    EXPECT_EQ(queue->getPosition(2, 0), nullptr);
    EXPECT_EQ(queue->getPosition(0, -1), nullptr);

    queue->collapseLines();
    EXPECT_EQ(anna->getQueueLink(), queue->getPosition(0, 1)) << "without the flag nothing moves";
    queue->collapse = true;
    // With the flag set, anna moves from place 1 to 0 and ben from 3 to 1, and places 2 and 3 are
    // freed.
    queue->collapseLines();
    EXPECT_EQ(anna->getQueueLink(), queue->getPosition(0, 0));
    EXPECT_EQ(ben->getQueueLink(), queue->getPosition(0, 1));
    EXPECT_FALSE(queue->getPosition(0, 2)->isOccupied());
    EXPECT_FALSE(queue->getPosition(0, 3)->isOccupied());
    // Each character keeps its arrival state across the move: anna still counts as arrived and ben
    // still does not.
    EXPECT_TRUE(anna->isQueueReached());
    EXPECT_FALSE(ben->isQueueReached());

    // A destroyed occupant leaves its place free.
    anna->resetQueueLink();
    // A character that is not on the level takes the freed front place and is then destroyed.
    QV::SmartPtr<Character> ghost(new Character());
    ghost->setQueueLink(queue->getPosition(0, 0));
    ghost = nullptr;
    // The place does not keep its occupant alive, and it reports free once that occupant is gone.
    EXPECT_FALSE(queue->getPosition(0, 0)->isOccupied());
    queue->collapseLines();
    // The next collapse moves ben from place 1 into the front place left by the destroyed
    // character.
    EXPECT_EQ(ben->getQueueLink(), queue->getPosition(0, 0));
}

TEST_F(StationTest, ClearingAPlaceResetsTheCharacterOnlyWhenItsLinkPointsBack) {
    boost::shared_ptr<Queue> queue = boost::make_shared<Queue>();
    queue->appendLine({Target::ofPoint({0, 0}), Target::ofPoint({0, 40})});
    QV::SmartPtr<Character> anna = visitor("anna");
    ASSERT_NE(anna, nullptr);
    const boost::shared_ptr<QueuePosition> front = queue->getPosition(0, 0);
    const boost::shared_ptr<QueuePosition> back = queue->getPosition(0, 1);

    // The link points back: both sides forget, and the arrival goes.
    anna->setQueueLink(front);
    anna->onQueueReached();
    // Clearing the place her link points to resets her link and her arrival as well.
    front->clearOccupant();
    EXPECT_FALSE(front->isOccupied());
    EXPECT_EQ(anna->getQueueLink(), nullptr);
    EXPECT_FALSE(anna->isQueueReached());

    // The place still names her, but she holds another: only the place forgets.
    anna->setQueueLink(back);
    anna->onQueueReached();
    // The front place names anna while her own link is to the back place.
    front->setOccupant(anna.get());
    front->clearOccupant();
    EXPECT_FALSE(front->isOccupied());
    EXPECT_EQ(anna->getQueueLink(), back);
    EXPECT_TRUE(anna->isQueueReached());
    // The back place still holds her.
    EXPECT_EQ(back->getCharacter(), anna);

    // A free place has nothing to clear.
    front->clearOccupant();
    // Clearing a place that is already free leaves her link unchanged.
    EXPECT_EQ(anna->getQueueLink(), back);
}

// A place names itself as a target of kind 3 while its queue holds it, and answers its spot.
TEST_F(StationTest, AQueuePlaceIsATargetWhileItsQueueLives) {
    // The mat's work position (35, 75) differs from its position (30, 70), so the check below can
    // tell which one a place uses.
    QV::SmartPtr<Object> mat = add<Object>("Object", "name = 'mat', x = 30, y = 70, workPos = { 35, 75 }");
    ASSERT_NE(mat, nullptr);
    boost::shared_ptr<Queue> queue = boost::make_shared<Queue>();
    queue->appendLine({Target::ofPoint({12.5f, 40}), Target::ofSprite(mat.get())});

    Target atPoint = Target::ofQueuePlace(queue->getPosition(0, 0).get());
    Target atMat = Target::ofQueuePlace(queue->getPosition(0, 1).get());
    ASSERT_EQ(atPoint.getKind(), Target::kQueuePlace);
    EXPECT_EQ(atPoint.getQueuePlace(), queue->getPosition(0, 0).get());
    EXPECT_EQ(atPoint.worldPosition(), (QV::Point_t<float>{12.5f, 40}));
    // Rounding the world position turns 12.5 into 12.
    EXPECT_EQ(atPoint.roundedWorldPosition(), (QV::Point_t<float>{12, 40}));
    EXPECT_EQ(atMat.worldPosition(), (QV::Point_t<float>{35, 75})) << "an object's place is its work place";

    // A place no shared pointer owns names nothing; a place whose queue went is gone.
    QueuePosition loose(queue.get(), Target::ofPoint({1, 1}));
    // A place that no shared pointer owns cannot be named, so the target is none at once.
    EXPECT_TRUE(Target::ofQueuePlace(&loose).isNone());
    // Dropping the test's only pointer to the queue destroys it together with its places.
    queue.reset();
    EXPECT_TRUE(atPoint.isNone());
    // The target does not keep its place alive: once the place is gone it is none, and its world
    // position is (0, 0).
    EXPECT_EQ(atPoint.worldPosition(), (QV::Point_t<float>{0, 0}));
}

// The tray's bool signals stop at the first handler that takes the event.
TEST_F(StationTest, TheTraysSignalsStopAtTheFirstHandlerThatTakesTheEvent) {
    QV::SmartPtr<Tray> tray = add<Tray>("Tray", "name = 'tray'");
    ASSERT_NE(tray, nullptr);
    std::vector<std::string> heard;
    bool secondTakes = true;
    // The first handler never takes the event, the second takes it while secondTakes is true, and
    // the third always does.
    boost::signals2::scoped_connection a = tray->connectProductAdded([&](QV::Sprite* entry) {
        heard.push_back("first " + entry->getName().str());
        return false;
    });
    boost::signals2::scoped_connection b = tray->connectProductAdded([&](QV::Sprite* entry) {
        heard.push_back("second " + entry->getName().str());
        return secondTakes;
    });
    boost::signals2::scoped_connection c = tray->connectProductAdded([&](QV::Sprite* entry) {
        heard.push_back("third " + entry->getName().str());
        return true;
    });
    QV::SmartPtr<QV::Sprite> shirt(new QV::Sprite());
    shirt->setName("#shirt");
    QV::SmartPtr<QV::Sprite> hat(new QV::Sprite());
    hat->setName("#hat");
    // For the shirt the second handler takes the event, so the third never hears it; for the hat
    // the second declines and the third is reached.
    tray->appendProduct(shirt.get());
    secondTakes = false;
    tray->appendProduct(hat.get());
    EXPECT_EQ(heard, (std::vector<std::string>{"first #shirt", "second #shirt", "first #hat", "second #hat",
                                                "third #hat"}));
    // Both products are added whatever the handlers answered.
    ASSERT_EQ(tray->getProducts().size(), 2);

    // Removal towards a target, in the given order; the caller's connection ends with it.
    std::vector<std::string> removed;
    QV::SmartPtr<Character> anna = visitor("anna");
    {
        boost::signals2::scoped_connection r = tray->connectProductRemoved([&](QV::Sprite* entry, QV::GameNode* to) {
            removed.push_back(entry->getName().str() + ">" + (to ? to->getName().str() : "none"));
            return true;
        });
        // Products are announced in the order given, hat before shirt, each with anna as the
        // target.
        tray->removeProductsToTarget({hat, shirt}, anna.get());
        tray->removeProduct(shirt.get(), nullptr);  // no longer there, still announced
    }
    // The removal connection ended with its block, so this removal is not recorded.
    tray->removeProduct(hat.get(), nullptr);
    EXPECT_EQ(removed, (std::vector<std::string>{"#hat>anna", "#shirt>anna", "#shirt>none"}));
    EXPECT_TRUE(tray->getProducts().empty());
    // With no handler connected, the signal answers false.
    EXPECT_FALSE(tray->productRemoved(hat.get(), nullptr)) << "nobody took it";

    // The tray's queues have the same kind of signal.
    TrayQueue* queue = tray->getQueue(anna.get());
    int cleared = 0;
    // Both handlers take the event, so only the first runs and cleared reaches 1.
    boost::signals2::scoped_connection q1 = queue->connectIngredientsCleared([&](bool) { return ++cleared > 0; });
    boost::signals2::scoped_connection q2 = queue->connectIngredientsCleared([&](bool) { return ++cleared > 0; });
    EXPECT_TRUE(queue->ingredientsCleared(true));
    EXPECT_EQ(cleared, 1);
    QV::utf8string committed;
    boost::signals2::scoped_connection q3 = queue->connectIngredientCommitted([&](const QV::utf8string& name) {
        committed = name;
        return false;
    });
    // The handler runs and sees the name, but because it declines, the signal answers false.
    EXPECT_FALSE(queue->ingredientCommitted("cotton"));
    EXPECT_EQ(committed, "cotton");
}

TEST_F(StationTest, ADispenserTellsItsStockAndAMachineItsTemplate) {
    IngredientButton::registerLuaClass(app->getLuaState());
    QV::SmartPtr<IngredientButton> custom(new IngredientButton());
    std::vector<std::pair<int32_t, int32_t>> changes;
    boost::signals2::scoped_connection s =
        custom->connectStockChanged([&](int32_t from, int32_t to) { changes.emplace_back(from, to); });
    custom->changeStock(2);
    custom->reduceStock(1);
    custom->reduceStock(0);
    // The signal passes the old and new stock: changeStock(2) gives (0, 2), reduceStock(1) gives
    // (2, 1), and reduceStock(0) still fires with (1, 1).
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 1}, {1, 1}}));

    QV::SmartPtr<SewingMachine> machine(new SewingMachine());
    QV::SmartPtr<SewingTemplate> dress(new SewingTemplate());
    QV::SmartPtr<SewingTemplate> coat(new SewingTemplate());
    dress->setProduct("dress");
    coat->setProduct("coat");
    machine->addTemplate(dress.get());
    machine->addTemplate(coat.get());
    machine->addTemplate(dress.get());
    // Adding the dress a second time is ignored, so two templates remain.
    EXPECT_EQ(machine->templates.size(), 2);
    EXPECT_EQ(machine->findTemplate("coat"), coat.get());
    EXPECT_EQ(machine->findTemplate("hat"), nullptr);

    std::vector<SewingTemplate*> selected;
    boost::signals2::scoped_connection t =
        machine->connectTemplateChanged([&](SewingTemplate* value) { selected.push_back(value); });
    machine->setCurrentTemplate(coat.get());
    // Selecting the current template again fires nothing, while switching to null does fire.
    machine->setCurrentTemplate(coat.get());
    machine->setCurrentTemplate(nullptr);
    EXPECT_EQ(selected, (std::vector<SewingTemplate*>{coat.get(), nullptr}));

    coat = nullptr;  // a template that went is no longer found
    // The machine's template list does not keep a template alive, so once the test's pointer is
    // cleared the lookup by product name fails.
    EXPECT_EQ(machine->findTemplate("coat"), nullptr);
}

}  // namespace
