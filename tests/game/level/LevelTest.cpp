// The running level: level scripts and their animation companions, the current level passing on,
// pause and story depth, what each frame advances, set-up keys, layers, the score counter, the
// resource index, the music's fades and the triggers that reach the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundStream.h"
#include "game/level/Grid.h"
#include "game/level/TaskSystem.h"
#include "game/feedback/HintManager.h"
#include "tests/engine/resources/ResourceTestSupport.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

using leveltest::LevelAppTest;

// Counts its unloads.
class CountingLevel : public Level {
public:
    // The counter belongs to the test and must outlive the level, because onUnload writes through
    // this pointer.
    explicit CountingLevel(int* unloads) : unloads(unloads) {}
    // Counts every unload, so the test can show the replaced level is unloaded exactly once and
    // never again by later releases.
    void onUnload() override { ++*unloads; }
    int* unloads;
};

using LevelScriptTest = LevelAppTest;

// The expected result of loading: levelDesc.levelFileName holds the script's stem, hero and tray
// are cleared, and animationsList is rebuilt from the companion's animationsDesc instead of the
// script's own list.
TEST_F(LevelScriptTest, AScriptLeavesItsDescriptionNamedAfterItsFileAndTheCompanionsAnimations) {
    write("script/levels/day_1.lua",
          "levelDesc = { class = 'KavLevel', music = 'shop' }\n"
          "animationsList = { { name = 'stale' } }\n");
    // The companion is found by name: the stem "day_1" plus "_animations.lua" under
    // script/animations.
    write("script/animations/day_1_animations.lua", "animationsDesc = { { name = 'wave' }, { name = 'bow' } }\n");
    // Whatever the previous level left behind is gone before the script runs.
    lua("hero = 'old hero'; tray = 'old tray'; levelDesc = { class = 'Level', stale = true }");

    ASSERT_TRUE(Level::loadScript("script/levels/day_1.lua"));
    EXPECT_EQ(lua("return levelDesc.levelFileName").toString(), "day_1");
    EXPECT_EQ(lua("return levelDesc.music").toString(), "shop");
    // Both globals were set just before the load, so nil here means they were cleared before the
    // level script ran.
    EXPECT_TRUE(lua("return hero == nil and tray == nil").toBool());
    // The count and both names are joined: 2 .. "wave" .. "bow" gives "2wavebow". The script's own
    // "stale" entry does not survive.
    EXPECT_EQ(lua("return #animationsList .. animationsList[1].name .. animationsList[2].name").toString(),
              "2wavebow");
}

// Without a companion file the list is emptied, even though the script filled it with two entries.
TEST_F(LevelScriptTest, WithoutACompanionTheListIsEmptyAndAScriptWithoutDescriptionFails) {
    write("script/levels/quiet.lua", "levelDesc = { class = 'Level' }\nanimationsList = { 1, 2 }\n");
    ASSERT_TRUE(Level::loadScript("script/levels/quiet.lua"));
    // The script's own { 1, 2 } is discarded, so the length is 0, not 2.
    EXPECT_EQ(lua("return #animationsList").toNumber(), 0);

    struct Case {
        const char* file;
        const char* text;
    };
    // Four ways to fail: a runtime error, no levelDesc at all, a levelDesc that is not a table,
    // and a file that does not exist.
    const Case cases[] = {
        // A failing script leaves unset what it did not reach.
        {"script/levels/broken.lua", "error('boom')\nlevelDesc = { class = 'Level' }\n"},
        {"script/levels/empty.lua", "x = 1\n"},
        {"script/levels/number.lua", "levelDesc = 5\n"},
        {"script/levels/missing.lua", nullptr},
    };
    for (const Case& c : cases) {
        // A null text means nothing is written, so loadScript meets a missing file.
        if (c.text) write(c.file, c.text);
        EXPECT_FALSE(Level::loadScript(c.file)) << c.file;
        // quiet.lua left a levelDesc carrying a file name. This passing for every case shows the
        // global is cleared before each run, and a failed load never stamps a name.
        EXPECT_TRUE(lua("return type(levelDesc) ~= 'table' or levelDesc.levelFileName == nil").toBool()) << c.file;
    }
}

// The stem is what follows the last folder separator, with everything from the last dot removed;
// an empty path gives an empty stem.
TEST(LevelFileStem, DropsFoldersAndTheLastExtension) {
    EXPECT_EQ(Level::fileStem("script/levels/day_1.lua"), "day_1");
    EXPECT_EQ(Level::fileStem("day.2.lua"), "day.2");
    // A backslash separates folders as well, and "c" has no dot, so nothing more is cut.
    EXPECT_EQ(Level::fileStem("a\\b\\c"), "c");
    EXPECT_EQ(Level::fileStem(""), "");
}

using CurrentLevelTest = LevelAppTest;

// A level becomes current when it is built: first is current without ever being added to the
// scene. Building the second ends the first (one unload, marked obsolete) and points the Lua
// global "level" at the new table.
TEST_F(CurrentLevelTest, ANewLevelEndsTheRunningOneAndBecomesTheGlobal) {
    int firstUnloads = 0;
    QV::SmartPtr<Level> first(new CountingLevel(&firstUnloads));
    EXPECT_EQ(Level::getCurrent(), first.get());
    QV::SmartPtr<Level> second = make("{ class = 'Level' }");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Level::getCurrent(), second.get());
    EXPECT_EQ(firstUnloads, 1);
    EXPECT_TRUE(first->isObsolete());
    EXPECT_FALSE(second->isObsolete());
    EXPECT_TRUE(lua("return level").isTable());
    // Lua tables are compared by their C++ pointers, which shows "level" is the very table of the
    // second level.
    EXPECT_EQ(lua("return level").getCppPointer(), second->getLuaTable().getCppPointer());

    // Releasing a level that is not current does nothing; the current one ends.
    Level::releaseCurrent(first.get());
    EXPECT_EQ(Level::getCurrent(), second.get());
    // Releasing the current level ends it and leaves no current level.
    Level::releaseCurrent(second.get());
    EXPECT_EQ(Level::getCurrent(), nullptr);
    EXPECT_TRUE(second->isObsolete());
    Level::unloadCurrent();  // none runs: nothing happens
    // The count stays at 1: neither the release nor unloadCurrent reaches the level that was
    // already replaced.
    EXPECT_EQ(firstUnloads, 1);
}

// The hints global is set from the current profile's hint manager when a level is made; with no
// profile at that moment it stays nil.
TEST_F(CurrentLevelTest, TheProfilesHintsAreAGlobalOfTheLevelsScripts) {
    QV::SmartPtr<Level> without = make("{ class = 'Level' }");
    EXPECT_TRUE(lua("return hints == nil").toBool());
    KavPlayer& player = addProfile();
    QV::SmartPtr<Level> with = make("{ class = 'Level' }");
    // Same table by pointer: the level's scripts see the profile's own hint manager.
    EXPECT_EQ(lua("return hints").getCppPointer(), player.hintManager->getLuaTable().getCppPointer());
}

// The level's animation root, named "Level Animation Root", survives purges while empty. It is
// gone one frame after the level is unloaded.
TEST_F(CurrentLevelTest, TheAnimationRootStaysInTheSceneWhileEmptyAndLeavesWithTheLevel) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < 3; ++i) frame();  // purges run: an ordinary empty group would be gone
    EXPECT_NE(scene->getAnimationRoot()->findByName("Level Animation Root"), nullptr);
    Level::unloadCurrent();
    // One frame after unloading is enough for the root to be gone.
    frame();
    EXPECT_EQ(scene->getAnimationRoot()->findByName("Level Animation Root"), nullptr);
}

using PauseTest = LevelAppTest;

// An increase always pauses, whatever the count becomes. After a decrease the level is paused only
// while the count is above 0. So inc from -1 gives 0 and pauses, while dec from 1 also gives 0 but
// resumes.
TEST_F(PauseTest, TheCountPausesAboveZeroAndIncreaseAlwaysPauses) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    // The animation root's pause flag must follow the level's in every step.
    const auto root = level->getAnimationRoot();
    struct Step {
        const char* call;
        int count;
        bool paused;
    };
    // A decrease without an increase leaves the level running at -1; the next increase pauses
    // it at 0, and the decrease after resumes it.
    const Step steps[] = {{"dec", -1, false}, {"inc", 0, true}, {"dec", -1, false},
                          {"inc", 0, true},   {"inc", 1, true}, {"dec", 0, false}};
    lua("theLevel = level");
    for (const Step& s : steps) {
        // Every call goes through the Lua binding, chosen by the step's first letter.
        lua(std::string("theLevel:") + (s.call[0] == 'i' ? "incPaused()" : "decPaused()"));
        EXPECT_EQ(level->getPauseCount(), s.count) << s.call;
        EXPECT_EQ(level->isPaused(), s.paused) << s.call;
        EXPECT_EQ(root->isPaused(), s.paused) << s.call;
        // The Lua field isPaused must mirror the C++ state after each call.
        EXPECT_EQ(lua("return theLevel.isPaused").toBool(), s.paused) << s.call;
    }
}

// update adds dt to elapsedTime only with a current profile, outside any story and with the timer
// on. endStory floors the story depth at 0.
TEST_F(PauseTest, StoryModeHoldsTheTimeAndTimeNeedsAProfile) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    // No profile yet, so the 100 ms are not counted.
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 0.0f) << "no current profile";

    addProfile();
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f);
    // Whatever their arguments, started stories stop play.
    level->startStory(true, true);
    level->startStory(false, false);
    EXPECT_FALSE(level->isPlaying());
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f) << "story mode";
    // Three ends after two starts: the third would go below 0 and is absorbed.
    for (int i = 0; i < 3; ++i) level->endStory(false);
    EXPECT_EQ(level->storyDepth, 0) << "not below 0";
    level->timerActive = false;
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f) << "timer off";
    level->timerActive = true;
    frame(40);  // the tree walk ticks the level
    EXPECT_EQ(level->elapsedTime, 140.0f);
    // Pausing the level stops the frame walk from ticking it, so the 40 ms are lost.
    level->incPaused();
    frame(40);
    EXPECT_EQ(level->elapsedTime, 140.0f) << "a paused level is not ticked";
}

// levelDuration is closeDelay, taken through the script's getDifficultyValue, cut to an integer
// and raised to at least 1.
TEST_F(PauseTest, TheDurationComesFromCloseDelayAndIsAtLeastOne) {
    // The level script's rule turns the tuning entry into its number.
    QV::SmartPtr<Level> level = make("{ class = 'Level', values = { closeDelay = 60000.7 }, "
                                     "getDifficultyValue = function(self, entry) return entry end }");
    ASSERT_NE(level, nullptr);
    // 60000.7 is truncated to 60000, not rounded to 60001.
    level->resetLevelDuration();
    EXPECT_EQ(level->levelDuration, 60000);
    lua("level.values = { closeDelay = -5 }");
    level->resetLevelDuration();
    // The negative delay -5 is raised to the floor of 1.
    EXPECT_EQ(level->levelDuration, 1);
    // Without a profile no time has been counted, so the published fraction is 0.
    EXPECT_FLOAT_EQ(static_cast<float>(lua("return level.elapsedTimeFraction").toNumber()), 0.0f);
}

using TriggerTest = LevelAppTest;

// Only "nextLevel" and "finalAnimEnd" reach the scene's handleCommand, with the level as sender.
// The extra argument 3 changes nothing, and other names return false without reaching the scene.
TEST_F(TriggerTest, OnlyTheSceneTriggersReachTheSceneWithTheLevel) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    QV::LuaVar sceneTable = scene->getLuaTable();
    // The scene's Lua handler is replaced to record each name, marked "+" when the sender is the
    // level's table.
    sceneTable.setNamedField(
        "handleCommand",
        lua("return function(self, name, sender) got = (got or '') .. name .. (sender == level and '+' or '-') .. ';' end"));
    lua("level:handleTrigger('nextLevel')");
    lua("level:handleTrigger('finalAnimEnd', 3)");
    // An unknown trigger is reported as not handled.
    EXPECT_FALSE(lua("return level:handleTrigger('somethingElse')").toBool());
    // Two entries in call order, both from the level: the third trigger never got there.
    EXPECT_EQ(lua("return got").toString(), "nextLevel+;finalAnimEnd+;");
}

// Music names in section "music" (probe resources without files: the choice only asks whether
// a name is there), episode 1 in room "shop".
class LevelMusicTest : public LevelAppTest {
protected:
    // The scripts are written before the base set-up, because it starts the app whose components
    // load them.
    void SetUp() override {
        write("script/resources.lua", "resourceList = {}\n"
                                      "for _, id in ipairs(musicIds) do\n"
                                      "  resourceList[id] = { class = 'Probe', id = id, file = 'none.ogg', sections = 'music' }\n"
                                      "end\n");
        write("script/music.lua", "musicIds = { 'MUSIC_menu', 'MUSIC_menu_shop', 'MUSIC_night', 'EVENT_sale', "
                                  "'MUSIC_menu_sale' }\n"
                                  "episodeLevels = { { room = 'shop', shifts = { { { 'a' } } } } }\n");
        LevelAppTest::SetUp();
        // The Probe class is registered only after start-up, so the resource lists are loaded
        // again once it can be built.
        app->getObjectFactory()->registerSharedFactory(
            "Probe", boost::make_shared<QV::ResourceFactory<testsupport::ProbeResource>>());
        app->getResourceManager()->loadResourceLists();
    }
    // The Lua component loads music.lua ahead of the resource manager, whose script loops over
    // musicIds.
    std::string extraComponents() const override {
        return ", { name = 'Lua', files = { { file = 'script/music.lua' } } }, "
               "{ name = 'ResourceManager', file = 'script/resources.lua' }";
    }
};

// Each case fixes music, mood and profile, and expects the first candidate that exists.
// "menu"/"sale" gives MUSIC_menu_sale although MUSIC_menu_shop exists, so the mood is tried before
// the room. "other"/"sale" falls back to EVENT_sale, "other"/"night" to MUSIC_night, and "other"
// alone finds nothing.
TEST_F(LevelMusicTest, TheFirstKnownCandidateIsChosen) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* music;
        const char* mood;
        bool profile;  // with one the room is "shop"
        const char* chosen;
    };
    const Case cases[] = {
        {"menu", "", true, "MUSIC_menu_shop"},     {"menu", "", false, "MUSIC_menu"},
        {"menu", "sale", true, "MUSIC_menu_sale"}, {"other", "sale", true, "EVENT_sale"},
        {"other", "night", true, "MUSIC_night"},   {"other", "", true, ""},
    };
    for (const Case& c : cases) {
        // The profile persists across cases, so one is added only when none is current.
        if (c.profile && !app->getPlayerManager()->current) addProfile();
        // Dropping the current profile removes the room, leaving the bare MUSIC_menu.
        if (!c.profile) app->getPlayerManager()->current.reset();
        level->music = c.music;
        level->musicMood = c.mood;
        EXPECT_EQ(level->chooseMusic(), c.chosen) << c.music << "/" << c.mood;
    }
}

// playingMusic is set only when a candidate exists, even if its file then fails to load. A change
// of music or of mood alone starts the choice again.
TEST_F(LevelMusicTest, OnlyAFoundMusicIsRememberedAndAChangeStartsAgain) {
    addProfile();
    QV::SmartPtr<Level> level = make("{ class = 'Level', music = 'other' }");
    ASSERT_NE(level, nullptr);
    level->playMusic();
    EXPECT_EQ(level->playingMusic, "") << "nothing found: the next call tries again";
    level->music = "menu";
    level->playMusic();  // the file does not load: logged, and not tried again for the same names
    EXPECT_EQ(level->playingMusic, "menu");
    // Only the mood changes here, and that alone is enough to play again and record the new mood.
    level->musicMood = "sale";
    level->playMusic();
    EXPECT_EQ(level->playingMood, "sale");
}

// ---- Per-frame gates

using UpdateGateTest = LevelAppTest;

// Each case sets one gate. Elapsed time needs play, the timer and a profile. The event's onTick
// needs only play, and gets the update's dt. The task system and the blink run regardless.
TEST_F(UpdateGateTest, TimeNeedsPlayTimerAndProfileWhileTheEventNeedsOnlyPlay) {
    struct Case {
        const char* name;
        int storyDepth;
        bool timerActive;
        bool profile;
        float elapsed;    // after one update of 100 ms
        int eventTicks;
    };
    const Case cases[] = {
        {"playing", 0, true, true, 100.0f, 1},
        {"in a story", 1, true, true, 0.0f, 0},
        {"timer off", 0, false, true, 0.0f, 1},
        {"no profile", 0, true, false, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without a profile, so one added by an earlier case cannot leak in.
        app->getPlayerManager()->current.reset();
        if (c.profile) addProfile();
        QV::SmartPtr<Level> level = make("{ class = 'Level' }");
        ASSERT_NE(level, nullptr);
        // The event counts its ticks and keeps the last dt in its own table, read back through the
        // event global.
        level->createEvent(lua("return { class = 'Event', ticks = 0, onTick = function(self, dt) "
                               "self.ticks = self.ticks + 1; self.dt = dt end }"),
                           false);
        ASSERT_NE(level->getEvent(), nullptr);
        level->createTaskSystem();
        // The taskSystem global's onTick is replaced to count how often the level ticks it.
        lua("taskSystem.onTick = function(self, dt) self.ticks = (self.ticks or 0) + 1 end");
        level->createBlink();
        // The gates are set after creation, so they decide this single update.
        level->storyDepth = c.storyDepth;
        level->timerActive = c.timerActive;
        level->update(100);
        EXPECT_EQ(level->elapsedTime, c.elapsed);
        EXPECT_EQ(lua("return event.ticks").toNumber(), c.eventTicks);
        if (c.eventTicks) {
            // The event receives the update's 100 ms unchanged.
            EXPECT_EQ(lua("return event.dt").toNumber(), 100);
        }
        // The task system and the blink run whatever the gates say.
        EXPECT_EQ(lua("return taskSystem.ticks").toNumber(), 1);
        // One update advances the blink by one half cycle here, whatever the gates say.
        EXPECT_EQ(level->getBlink()->getHalfCycles(), 1);
        // A suspended task system is not ticked.
        level->getTaskSystem()->setSuspended(true);
        level->update(100);
        // The count stays 1: a suspended task system is skipped.
        EXPECT_EQ(lua("return taskSystem.ticks").toNumber(), 1);
    }
}

// A Lua onTick on the level receives the frame's dt in place of the C++ update: elapsedTime stays
// 0 even with a profile and the timer on.
TEST_F(UpdateGateTest, ALuaOnTickReplacesTheLevelsUpdate) {
    addProfile();
    QV::SmartPtr<Level> level = make("{ class = 'Level', onTick = function(self, dt) self.seen = dt end }");
    ASSERT_NE(level, nullptr);
    frame(40);
    EXPECT_EQ(lua("return level.seen").toNumber(), 40);
    EXPECT_EQ(level->elapsedTime, 0.0f);
}

// The static accessors give null without a current level. animationRoot makes a named group in the
// scene only when no level runs; with a level it returns the level's root whatever the name.
TEST_F(UpdateGateTest, TheCurrentLevelsPartsAndAnimationRootAreReachedStatically) {
    EXPECT_EQ(Level::taskSystemOfCurrent(), nullptr);
    EXPECT_EQ(Level::heroOfCurrent(), nullptr);
    EXPECT_EQ(Level::gridOfCurrent(), nullptr);
    EXPECT_EQ(Level::currentGameLayer(), nullptr);
    // Without a level: a new group of that name in the current scene.
    boost::shared_ptr<QV::ModifierGroup> loose = Level::animationRoot("floaters");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getName(), "floaters");
    EXPECT_EQ(scene->getAnimationRoot()->findByName("floaters"), loose);

    QV::SmartPtr<Level> level = makeWithGameLayer();
    ASSERT_NE(level, nullptr);
    // With a level, the requested name is ignored.
    EXPECT_EQ(Level::animationRoot("floaters"), level->getAnimationRoot());
    EXPECT_EQ(Level::currentGameLayer(), level->getGameLayer());
    TaskSystem* tasks = level->createTaskSystem();
    EXPECT_EQ(Level::taskSystemOfCurrent(), tasks);
    // The task system is named "TASKSYSTEM" and published as the taskSystem global.
    EXPECT_EQ(tasks->getName(), "TASKSYSTEM");
    EXPECT_EQ(lua("return taskSystem").getCppPointer(), tasks->getLuaTable().getCppPointer());
    // The hero is made as a child of the game layer.
    QV::SmartPtr<Object> hero = makeNode<Object>("{ class = 'Object', name = 'hero' }", level->getGameLayer());
    level->setHero(hero.get());
    EXPECT_EQ(Level::heroOfCurrent(), hero.get());
    EXPECT_EQ(lua("return hero").getCppPointer(), hero->getLuaTable().getCppPointer());
    // No "heroWalkSpeed" anywhere: the default 0, whatever the value was.
    EXPECT_EQ(lua("return hero.walkSpeed").toNumber(), 0);
    level->setHero(nullptr);
    // Clearing the hero also clears the Lua global.
    EXPECT_TRUE(lua("return hero == nil").toBool());
}

// ---- Set-up

using LevelSetupTest = LevelAppTest;

// Keys of the wrong Lua type keep their defaults: the number 0 and the string 'yes' are not
// booleans, and 5 and 7 are not strings.
TEST_F(LevelSetupTest, WronglyTypedKeysKeepTheirDefaults) {
    QV::SmartPtr<Level> level = make("{ class = 'Level', music = 5, musicMood = {}, isGamePlayLevel = 'yes', "
                                     "timerActive = 0, quickFade = 1, layoutId = 7 }");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->music, "menu");
    EXPECT_EQ(level->musicMood, "");
    EXPECT_TRUE(level->isGamePlayLevel);
    EXPECT_TRUE(level->timerActive);
    EXPECT_FALSE(level->quickFade);
    EXPECT_EQ(level->layoutId, "");

    // Correctly typed keys are taken. The number is cut to an integer.
    QV::SmartPtr<Level> typed = make("{ class = 'Level', layoutId = 'wide', gridPathTuringPenalty = -3.9 }");
    EXPECT_EQ(typed->layoutId, "wide");
    // -3.9 becomes -3: truncation toward zero, not floor (-4).
    EXPECT_EQ(typed->gridPathTuringPenalty, -3);
}

// The current profile's level script contributes its stem as the first show-object keyword;
// addShowObjectKeyword appends more.
TEST_F(LevelSetupTest, TheProfilesLevelFileIsAShowObjectKeyword) {
    QV::SmartPtr<Level> without = make("{ class = 'Level' }");
    EXPECT_TRUE(without->showObjectKeywords.empty());
    KavPlayer& player = addProfile();
    // Folder and ".lua" are dropped by the stem rule, leaving "shift2_open".
    player.levelScript = "script/levels/shift2_open.lua";
    QV::SmartPtr<Level> with = make("{ class = 'Level' }");
    ASSERT_EQ(with->showObjectKeywords.size(), 1);
    EXPECT_EQ(with->showObjectKeywords[0], "shift2_open");
    lua("level:addShowObjectKeyword('sale')");
    ASSERT_EQ(with->showObjectKeywords.size(), 2);
    EXPECT_EQ(with->showObjectKeywords[1], "sale");
}

// ---- Layers

using LayerTest = LevelAppTest;

// createLayers(n) makes n children of the level, tagged 0 to n-1. Calling it again removes the old
// layers first.
TEST_F(LayerTest, LayersAreNumberedChildrenAndMakingThemAgainDropsTheOldOnes) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    level->createLayers(3);
    ASSERT_EQ(level->getLayers().size(), 3);
    // A copy of the list is kept so the old layers can be checked after they are dropped.
    const QV::QVVector<QV::SmartPtr<LevelLayer>> first = level->getLayers();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i]->getTag(), i);
        EXPECT_EQ(first[i]->getParent(), level.get());
    }
    EXPECT_EQ(first[1]->getSibling(), first[2].get()) << "later layers draw over earlier ones";
    // Roles are assigned so the clearing done by createLayers(0) can be checked.
    level->setGameLayer(first[0].get());
    level->setTopLayer(first[2].get());

    // A count of 0 only removes: no layers, no roles, the old ones obsolete.
    level->createLayers(0);
    EXPECT_TRUE(level->getLayers().empty());
    EXPECT_EQ(level->getGameLayer(), nullptr);
    EXPECT_EQ(level->topLayer, nullptr);
    for (const auto& layer : first) EXPECT_TRUE(layer->isObsolete());
    EXPECT_TRUE(lua("return level.gameLayer == nil").toBool());
}

// A grid made before any grid layer has no parent; setting the grid layer adopts it. A description
// of another class returns null and discards the previous grid.
TEST_F(LayerTest, TheGridLayerTakesTheGridWhenEitherComesSecond) {
    // The Grid class is registered only for this test.
    app->getObjectFactory()->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    level->createLayers(2);
    Grid* grid = level->createGrid(lua("return { class = 'Grid', name = 'walk' }"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getParent(), nullptr) << "no grid layer yet";
    level->setGridLayer(level->getLayers()[1].get());
    EXPECT_EQ(grid->getParent(), level->getLayers()[1].get());
    // The static accessor finds the grid through the current level.
    EXPECT_EQ(Level::gridOfCurrent(), grid);
    // A description of another class gives no grid; the old one is gone.
    EXPECT_EQ(level->createGrid(lua("return { class = 'Sprite' }")), nullptr);
    EXPECT_TRUE(grid->isObsolete());
    EXPECT_EQ(level->getGrid(), nullptr);
}

// ---- Score

using ScoreTest = LevelAppTest;

// addScoreUnits adds to score at once and queues one pending change of 1 per unit.
// applyScoreChange moves displayScore and removes one matching pending entry if there is one.
TEST_F(ScoreTest, UnitsCountAtOnceAndShowAsTheirChangesArrive) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    level->addScoreUnits(3);
    EXPECT_EQ(level->score, 3);
    EXPECT_EQ(level->displayScore, 0);
    EXPECT_EQ(level->getPendingScoreChanges().size(), 3);
    // Applying 1 removes one of the three pending entries of 1.
    level->applyScoreChange(1);
    EXPECT_EQ(level->displayScore, 1);
    EXPECT_EQ(level->getPendingScoreChanges().size(), 2);
    // No pending 5: shown anyway, the list stays.
    level->applyScoreChange(5);
    EXPECT_EQ(level->displayScore, 6);
    EXPECT_EQ(level->getPendingScoreChanges().size(), 2);
    // A negative count leaves the score at 3.
    level->addScoreUnits(-2);
    EXPECT_EQ(level->score, 3);
}

// Defaults are 0 and INT_MAX. Both score and displayScore stay within them while clampScore is on.
TEST_F(ScoreTest, BothScoresStayInsideTheirLimits) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->minScore, 0);
    EXPECT_EQ(level->maxScore, 2147483647);
    // 0 - 4 = -4 is raised to minScore 0.
    level->applyScoreChange(-4);
    EXPECT_EQ(level->displayScore, 0) << "not below 0";
    level->maxScore = 2;
    level->addScoreUnits(3);
    // Three units give 3, cut to maxScore 2.
    EXPECT_EQ(level->score, 2);
    EXPECT_EQ(level->getPendingScoreChanges().size(), 3) << "every unit is still shown";
    level->maxScore = 2147483647;
    level->displayScore = 2147483600;
    level->applyScoreChange(1000);
    // 2147483600 + 1000 = 2147484600 would pass INT_MAX by 953; the result stays at 2147483647
    // instead of wrapping.
    EXPECT_EQ(level->displayScore, 2147483647);
    level->clampScore = false;
    level->displayScore = 0;
    level->applyScoreChange(-4);
    // With clamping off, the display goes below minScore to -4.
    EXPECT_EQ(level->displayScore, -4);
}

// ---- Resource index

// Probe resources without files in two lists, the second filed after the first.
class ResourceIndexTest : public LevelAppTest {
protected:
    // Key c appears in both lists, as C=D first and C=E second, so the later alias can be checked.
    void SetUp() override {
        write("script/first.lua", "resourceList = {\n"
                                  "  a = { class = 'Probe', id = 'A=B', file = 'none', sections = 'shop' },\n"
                                  "  c = { class = 'Probe', id = 'C=D', file = 'none', sections = 'shop' },\n"
                                  "  plain = { class = 'Probe', id = 'plain', file = 'none', sections = 'shop' } }\n");
        write("script/second.lua", "resourceList = {\n"
                                   "  c = { class = 'Probe', id = 'C=E', file = 'none', sections = 'shop' },\n"
                                   "  tune = { class = 'Probe', id = 'tune', file = 'none', sections = 'music' } }\n");
        LevelAppTest::SetUp();
        // If the app did not start, nothing more can be set up.
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerSharedFactory(
            "Probe", boost::make_shared<QV::ResourceFactory<testsupport::ProbeResource>>());
        // The second list is added after start-up, so it is filed after the first.
        app->getResourceManager()->addResourceList("script/second.lua");
        app->getResourceManager()->loadResourceLists();
    }
    std::string extraComponents() const override { return ", { name = 'ResourceManager', file = 'script/first.lua' }"; }
};

// An id "A=B" is found by "A", not by its full text. Names are case-sensitive, and the section
// must match exactly; an empty section finds nothing. resolveResourceAlias returns the full id, or
// "" for names without '='.
TEST_F(ResourceIndexTest, NamesWithEqualsAreFoundByTheirFirstPartAndTheLaterAliasWins) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* name;
        const char* section;
        bool found;
    };
    const Case cases[] = {
        {"A", "shop", true},  {"A=B", "shop", false}, {"C", "shop", true},   {"plain", "shop", true},
        {"Plain", "shop", false}, {"plain", "music", false}, {"tune", "music", true}, {"tune", "", false},
        {"A", "", false},     {"A", "nowhere", false},
    };
    // The second round must answer the same from the names already used.
    for (int round = 0; round < 2; ++round) {  // the second round answers from the used names
        for (const Case& c : cases) {
            EXPECT_EQ(level->hasResource(c.name, c.section), c.found) << c.name << ":" << c.section;
        }
    }
    EXPECT_EQ(level->resolveResourceAlias("A"), "A=B");
    // C=E from the second list replaces C=D.
    EXPECT_EQ(level->resolveResourceAlias("C"), "C=E");
    // "plain" has no '=', so it has no alias.
    EXPECT_EQ(level->resolveResourceAlias("plain"), "");
    EXPECT_TRUE(lua("return level:hasResource('A', 'shop')").toBool());
}

// A level's index holds only what the manager knew when the level was built. A later list reaches
// only levels made afterwards.
TEST_F(ResourceIndexTest, OnlyWhatTheManagerKnewAtConstructionIsFound) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    write("script/third.lua",
          "resourceList = { late = { class = 'Probe', id = 'late', file = 'none', sections = 'shop' } }\n");
    app->getResourceManager()->addResourceList("script/third.lua");
    app->getResourceManager()->loadResourceLists();
    // The manager itself knows the entry under the form "id:section".
    ASSERT_TRUE(app->getResourceManager()->hasResource("late:shop"));
    EXPECT_FALSE(level->hasResource("late", "shop"));
    QV::SmartPtr<Level> next = make("{ class = 'Level' }");
    EXPECT_TRUE(next->hasResource("late", "shop"));
}

// ---- Music fades and the analytics of skipped stories

// Music streams over files that need not decode: the sound manager changes streams and fades
// whether or not a file plays.
class LevelMusicFadeTest : public leveltest::LevelServicesTest {
protected:
    // The files are not valid Ogg, which is enough: only the streams and fades are checked.
    void SetUp() override {
        write("music/a.ogg", "not an ogg file");
        write("music/b.ogg", "not an ogg file either");
        write("music/c.ogg", "nor this");
        write("script/res.lua",
              "resourceList = {\n"
              "  a = { class = 'Stream', id = 'MUSIC_a', file = 'music/a.ogg', sections = 'music' },\n"
              "  b = { class = 'Stream', id = 'MUSIC_b', file = 'music/b.ogg', sections = 'music' },\n"
              "  c = { class = 'Stream', id = 'MUSIC_c', file = 'music/c.ogg', sections = 'music' } }\n");
        LevelServicesTest::SetUp();
    }
    // The resource manager is appended after the services, so the sound manager exists before the
    // Stream resources load.
    std::string extraComponents() const override {
        return LevelServicesTest::extraComponents() + ", { name = 'ResourceManager', file = 'script/res.lua' }";
    }
};

// One change of music: the globals of its speed, as the sound manager must get them.
struct FadeCase {
    const char* name;
    const char* globals;
    bool quick;
    int fadeOut, fadeIn, delay;  // a missing global reads 0
};

class LevelMusicFadeCaseTest : public LevelMusicFadeTest, public testing::WithParamInterface<FadeCase> {};

// The first play starts at once at full volume with no switch pending. A change then queues the
// next stream with the case's delay. Each fade step is 1 over its time (at least 1), and the
// outgoing stream aims for silence.
TEST_P(LevelMusicFadeCaseTest, AChangeFadesWithTheGlobalsOfItsSpeed) {
    const FadeCase& c = GetParam();
    QV::SoundManager* sound = QV::SoundManager::instance();
    ASSERT_NE(sound, nullptr);
    // Without a working sound system there are no streams to inspect.
    if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound kit (SDL_AUDIODRIVER=dummy)";
    // The speed globals are set before the level is made.
    lua(c.globals);
    QV::SmartPtr<Level> level = make("{ class = 'Level', music = 'a' }");
    ASSERT_NE(level, nullptr);
    level->playMusic();  // nothing played before: started at once, at full volume
    const boost::shared_ptr<QV::SoundStream> first = sound->getCurrentStream();
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(sound->isSwitchPending());
    ASSERT_EQ(first->volume, 1.0f);

    level->music = "b";
    level->quickFade = c.quick;
    level->playMusic();
    ASSERT_TRUE(sound->isSwitchPending());
    ASSERT_NE(sound->getNextStream(), nullptr);
    EXPECT_EQ(sound->getCurrentStream(), first);
    EXPECT_EQ(sound->getSwitchDelay(), c.delay);
    // For example, a fade-in of 400 gives a step of 1/400 = 0.0025. A missing global, read as 0,
    // is raised to 1 and gives a step of 1.
    EXPECT_FLOAT_EQ(sound->getNextStream()->fadeStep, 1.0f / static_cast<float>(std::max(c.fadeIn, 1)));
    EXPECT_FLOAT_EQ(first->fadeStep, 1.0f / static_cast<float>(std::max(c.fadeOut, 1)));
    EXPECT_EQ(first->targetVolume, 0.0f);
    EXPECT_EQ(level->playingMusic, "b");
}

const FadeCase kFadeCases[] = {
    {"slow", "musicFadeOut_slow = 800; musicFadeIn_slow = 400; musicFadeDelay_slow = 250.9; musicFadeOut_quick = 1",
     false, 800, 400, 250},
    {"quick", "musicFadeOut_quick = 120; musicFadeIn_quick = 60; musicFadeDelay_quick = 30; musicFadeOut_slow = 1",
     true, 120, 60, 30},
    {"quickWithoutGlobals", "musicFadeOut_slow = 800; musicFadeIn_slow = 400", true, 0, 0, 0},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Speeds, LevelMusicFadeCaseTest, testing::ValuesIn(kFadeCases),
                         [](const testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

// Each skip queues a custom event "SkipStory" with an empty second part, with or without a task
// system.
TEST_F(LevelMusicFadeTest, SkippingAStoryIsReported) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    level->skipStory();
    level->createTaskSystem();
    level->skipStory();
    EXPECT_EQ(trackedEvents(), "SkipStory/ SkipStory/");
}

}  // namespace
