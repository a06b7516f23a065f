// What the running shift takes from the player and the scene: the pointer while it plays, clicks
// on the shop floor, the "createEvent" trigger, and the introductions at its start.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/ui/Dialog.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/level/Event.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

class ShiftInput : public shifttest::ShiftFrameDriver {
protected:
    // Drops the shift still held at the end of a test, so a failed assertion inside a test does
    // not leave a level behind.
    void TearDown() override {
        if (level) dropShift(level);
        shifttest::ShiftFrameDriver::TearDown();
    }
    // Every shop gets a long close delay and a getDifficultyValue that returns its argument
    // unchanged, so values that depend on difficulty come out as written; the caller's fields are
    // appended to these.
    QV::SmartPtr<KavLevel> shop(const std::string& fields = "") {
        level = shiftOf("values = { closeDelay = 60000 }, getDifficultyValue = function(self, e) return e end, " + fields);
        return level;
    }
    // The tasks given to the actor and not yet over, in the task system's order.
    std::vector<boost::shared_ptr<Task>> tasksOf(Object* actor) const {
        std::vector<boost::shared_ptr<Task>> given;
        TaskSystem* tasks = level->getTaskSystem();
        // The running list is read before the pending one, so running tasks come first in the
        // result; a task counts only when its actor is the very object passed in.
        for (const auto* list : {&tasks->getRunning(), &tasks->getPending()}) {
            for (const boost::shared_ptr<Task>& task : *list) {
                if (task->getActor() == static_cast<Actor*>(actor)) given.push_back(task);
            }
        }
        return given;
    }

    QV::SmartPtr<KavLevel> level;
};

TEST_F(ShiftInput, ThePointerIsTakenWhileTheShiftPlaysAndNoDialogBlocksIt) {
    addCountingProfile();
    lua("dialogs = { DIALOG_HINT = { class = 'Dialog' }, shift_close = { class = 'Dialog' }, "
        "            other = { class = 'Dialog' } }");
    shop("objects = { { class = 'Character', name = 'hero' } }");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->hero, nullptr);
    QV::SmartPtr<Object> hero = level->hero;
    // One row of the table: start a story first, give the level its hero or none, set
    // inputAlwaysEnabled, run or finish the shift, pause once, open the named dialogs, then what
    // acceptsMouseOver should answer.
    struct Case {
        const char* name;
        bool story, withHero, always, playing, paused;
        std::vector<const char*> dialogs;
        bool accepted;
    };
    // The rows pin these rules: inputAlwaysEnabled makes up for a missing hero or a finished shift
    // but not for a story; a pause refuses unless a hint dialog is open; the closing banner lets
    // input through only while not paused; any other open dialog refuses, even beside a hint.
    const Case cases[] = {
        {"a hero, playing", false, true, false, true, false, {}, true},
        {"a story", false, true, true, true, false, {}, true},
        {"in a story", true, true, true, true, false, {}, false},
        {"no hero", false, false, false, true, false, {}, false},
        {"no hero, always enabled", false, false, true, true, false, {}, true},
        {"the shift over", false, true, false, false, false, {}, false},
        {"over, always enabled", false, true, true, false, false, {}, true},
        {"paused", false, true, false, true, true, {}, false},
        {"a hint dialog", false, true, false, true, false, {"DIALOG_HINT"}, true},
        {"a hint dialog, paused", false, true, false, true, true, {"DIALOG_HINT"}, true},
        {"the closing banner", false, true, false, true, false, {"shift_close"}, true},
        {"the closing banner, paused", false, true, false, true, true, {"shift_close"}, false},
        {"another dialog", false, true, false, true, false, {"other"}, false},
        {"a hint and another dialog", false, true, false, true, false, {"DIALOG_HINT", "other"}, false},
    };
    // Each case undoes its own pause and story at its end, and sets hero, flag and state anew, so
    // no case inherits the last one's blockers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.story) level->startStory(false, false);
        level->setHero(c.withHero ? hero.get() : nullptr);
        level->inputAlwaysEnabled = c.always;
        level->shiftState = c.playing ? ShiftState::ShiftRunning : ShiftState::ShiftFinished;
        if (c.paused) level->incPaused();
        std::vector<QV::SmartPtr<QV::Dialog>> opened;
        for (const char* name : c.dialogs) {
            // A dialog already in the scene is reused; otherwise it is built from the "dialogs"
            // table set up above.
            QV::SmartPtr<QV::Dialog> dialog = scene->findDialog(name);
            if (!dialog) dialog = scene->createDialogByName(name);
            ASSERT_NE(dialog, nullptr) << name;
            scene->openDialog(dialog);
            opened.push_back(dialog);
        }
        EXPECT_EQ(level->acceptsMouseOver(), c.accepted);
        EXPECT_EQ(lua("return level.inputEnabled").toBool(), c.accepted) << "as Lua reads it";
        for (const QV::SmartPtr<QV::Dialog>& dialog : opened) scene->closeDialog(dialog.get());
        // Once its dialogs are closed, a case must accept again unless one of the blockers that
        // are not dialogs still holds.
        EXPECT_TRUE(level->acceptsMouseOver() || !c.withHero || !c.playing || c.story || c.paused)
            << "a closed dialog no longer counts";
        if (c.paused) level->decPaused();
        if (c.story) level->endStory(false);
    }
}

TEST_F(ShiftInput, AClickOnTheFloorSendsTheHeroToItsPlace) {
    addCountingProfile();
    const std::string floor =
        "objects = { { class = 'Character', name = 'hero', x = 50, y = 50 } }, "
        "kitchenAreaTopLeft = { 0, 0 }, kitchenAreaBottomRight = { 400, 400 }, heroPosition = { x = 200, y = 300 }, ";
    struct Case {
        const char* name;
        const char* fields;
        float x, y;
        bool finished;
        bool walks;
    };
    // The kitchen area takes its corners inclusively: (400, 400) walks and (401, 100) does not. A
    // script hook that returns true takes the click over, one that returns false leaves it to the
    // hero; a heroPosition that is no table, a shift already finishing and a level that is not
    // gameplay each give no walk.
    const Case cases[] = {
        {"inside the kitchen", "", 100, 100, false, true},
        {"on its edge", "", 400, 400, false, true},
        {"outside it", "", 401, 100, false, false},
        {"the script takes it", "beforeAddWorkTaskOnClick = function(level, none, hero) "
                                "  asked = tostring(none) .. ' ' .. hero.name return true end",
         100, 100, false, false},
        {"the script lets it be", "beforeAddWorkTaskOnClick = function() asked = 'yes' return false end", 100, 100,
         false, true},
        {"no place for the hero", "heroPosition = 5", 100, 100, false, false},
        {"after the shift", "", 100, 100, true, false},
        {"a story level", "isGamePlayLevel = false", 100, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua("asked = nil");
        // A fresh shift for each case, with "asked" cleared first so one case's script result is
        // never read by the next.
        shop(floor + c.fields);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->hero, nullptr);
        if (c.finished) level->shiftState = ShiftState::ShiftStaffFinishing;
        level->onLeftDown(at(c.x, c.y, 1));
        level->onLeftUp(at(c.x, c.y));
        const std::vector<boost::shared_ptr<Task>> given = tasksOf(level->hero.get());
        ASSERT_EQ(given.size(), c.walks ? 1 : 0);
        if (c.walks) {
            auto* walk = dynamic_cast<WalkToTask*>(given[0].get());
            ASSERT_NE(walk, nullptr);
            // The hero walks to heroPosition, not to the clicked point, and on arrival plays its
            // default animation facing down.
            EXPECT_EQ(walk->getTarget().worldPosition(), (QV::Point_t<float>{200, 300}));
            EXPECT_TRUE(walk->playDefaultOnFinish);
            EXPECT_EQ(walk->directionOnFinish, Character::kDown);
        }
        // The hook receives the level, nil and the hero, so its text reads "nil hero".
        if (std::string(c.name) == "the script takes it") {
            EXPECT_EQ(lua("return asked").toString(), "nil hero");
        }
        dropShift(level);
    }
}

TEST_F(ShiftInput, TheCreateEventTriggerMakesTheEventOfTheStoredChoice) {
    KavPlayer& player = addCountingProfile();
    const std::string events =
        "events = { red = { class = 'Event', colour = 'red' }, blue = { class = 'Event', colour = 'blue' } }, ";
    struct Case {
        const char* name;
        const char* fields;
        const char* choice;  // null: none stored
        const char* made;    // the event's colour, or "" for none
    };
    // An event is made only when optionId is text, the profile holds an upgrade of that id, and
    // its selection names an entry of "events".
    const Case cases[] = {
        {"the stored choice", "optionId = 'window'", "blue", "blue"},
        {"nothing stored", "optionId = 'window'", nullptr, ""},
        {"a choice without an event", "optionId = 'window'", "green", ""},
        {"an id that is no text", "optionId = 7", "blue", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Upgrades are cleared in each case so that a choice stored by an earlier case cannot make
        // this one's event.
        player.upgrades.clear();
        if (c.choice) player.upgrade("window").selection = c.choice;
        shop(events + c.fields);
        ASSERT_NE(level, nullptr);
        // The trigger returns false in every case, whether or not an event was made.
        EXPECT_FALSE(lua("return level:handleTrigger('createEvent')").toBool()) << "never taken";
        const boost::shared_ptr<Event>& event = level->getEvent();
        EXPECT_EQ(event ? event->getLuaTable().getField("colour").toString().str() : "", c.made);
        dropShift(level);
    }
}

TEST_F(ShiftInput, NewThingsAreKeptAsSeenOnceAndIntroducedFromTheSecondShiftOn) {
    KavPlayer& player = addCountingProfile(1);
    lua("FeedData = { feed_day_1_1_start = {}, feed_day_1_2_start = {} }");
    player.feedManager->loadFeedData();
    const std::string pieces =
        "objects = { { class = 'SpriteExt', name = 'lamp', introductionTextId = 'NEW_LAMP' }, "
        "            { class = 'SpriteExt', name = 'rug' }, "
        "            { class = 'SpriteExt', name = 'mirror', introductionTextId = 'NEW_MIRROR' } }";
    shop(pieces);
    ASSERT_NE(level, nullptr);
    const QV::utf8string room = player.currentRoomName();
    // Seen pieces are stored as the room's name, "_" and the object's name; a piece without
    // introductionTextId is never added.
    EXPECT_EQ(player.seenIntroductionObjects, (std::set<QV::utf8string>{room + "_lamp", room + "_mirror"}))
        << "a piece without a text is never introduced";
    EXPECT_TRUE(player.feedManager->isPosted("feed_day_1_1_start"));
    dropShift(level);
    // Seen once: the second day adds only what is new to it.
    player.shift = 2;
    shop("objects = { { class = 'SpriteExt', name = 'lamp', introductionTextId = 'NEW_LAMP' }, "
         "            { class = 'SpriteExt', name = 'vase', introductionTextId = 'NEW_VASE' } }");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(player.seenIntroductionObjects,
              (std::set<QV::utf8string>{room + "_lamp", room + "_mirror", room + "_vase"}));
    EXPECT_TRUE(player.feedManager->isPosted("feed_day_1_2_start"));

    // The order of the introductions: rows 25 units high by y, left to right within a row.
    struct Case {
        QV::Point_t<float> a, b;
        bool aFirst;
    };
    // Worked numbers: 100 and 124 share a row, so the smaller x (50) goes first; 100 and 125 fall
    // in different rows, so the smaller y goes first whatever x is. Equal points answer false both
    // ways.
    const Case cases[] = {
        {{100, 100}, {50, 124}, false},  // one row: the one further left
        {{50, 124}, {100, 100}, true},
        {{100, 100}, {50, 125}, true},   // 25 apart: the higher one
        {{50, 125}, {100, 100}, false},
        {{10, 10}, {10, 10}, false},     // the same place: neither goes first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KavLevel::introducedBefore(c.a, c.b), c.aFirst)
            << "(" << c.a.x << ", " << c.a.y << ") before (" << c.b.x << ", " << c.b.y << ")";
    }
}

TEST_F(ShiftInput, ScriptsReadAndWriteTheShiftsPropertiesAsTheClassGivesThem) {
    addCountingProfile();
    shop();
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* name;
        bool readable, writable;
    };
    // The class's own rows; "score" and "levelDuration" are also Level's.
    const Case cases[] = {
        {"autoStartShift", true, true},   {"addLevelTime", true, true},
        {"endLevelDelay", true, true},    {"cleaner", true, true},
        {"entertainer", true, true},      {"inputEnabled", true, false},
        {"hasShiftFinished", true, false}, {"isShiftClosed", true, false},
        {"star1Score", true, false},      {"shiftstateShiftFinished", true, false},
        {"shiftstateShiftFinishing", true, false}, {"isGuiAtSide", true, false},
        {"inputAlwaysEnabled", false, true}, {"maximumScore", false, true},
        {"playEndLevelSound", false, true}, {"showGuiBarsAfterShiftFinish", false, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        // rawget reads only the class's own getter and setter tables, which is why names KavLevel
        // inherits from Level are left out of the rows.
        EXPECT_EQ(lua("return rawget(getClass('KavLevel').__getters, '" + name + "') ~= nil").toBool(), c.readable)
            << name;
        EXPECT_EQ(lua("return rawget(getClass('KavLevel').__setters, '" + name + "') ~= nil").toBool(), c.writable)
            << name;
    }
    // Writes reach the fields; the two spellings of the introductions' hook are one operation.
    lua("level.endLevelDelay = 250; level.autoStartShift = false; level.inputAlwaysEnabled = true");
    EXPECT_EQ(level->endLevelDelay, 250);
    EXPECT_FALSE(level->autoStartShift);
    EXPECT_TRUE(level->inputAlwaysEnabled);
    EXPECT_EQ(lua("return level.endLevelDelay").toNumber(), 250);
    // Both finished getters read false before the state changes and true after it is set to
    // ShiftFinished.
    EXPECT_TRUE(lua("return level.shiftstateShiftFinished == false and level.hasShiftFinished == false").toBool());
    level->shiftState = ShiftState::ShiftFinished;
    EXPECT_TRUE(lua("return level.shiftstateShiftFinished and level.hasShiftFinished").toBool());
    // The current profile is the one added at the start of the test; its seen set is emptied so
    // that only what the hook adds is counted.
    KavPlayer& player = *dynamic_cast<KavPlayer*>(app->getPlayerManager()->current.get());
    player.seenIntroductionObjects.clear();
    level->addTray(true, 9);
    lua("level:OnShiftStartEnd()");
    EXPECT_EQ(player.seenIntroductionObjects.size(), 1) << "the bigger tray, seen through the capitalised name";
}

}  // namespace
