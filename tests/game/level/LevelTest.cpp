// The running level: level scripts and their animation companions, the current level passing on,
// pause and story depth, elapsed time, and the triggers that reach the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/feedback/HintManager.h"
#include "tests/engine/resources/ResourceTestSupport.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

using leveltest::LevelAppTest;

// Counts its unloads.
class CountingLevel : public Level {
public:
    explicit CountingLevel(int* unloads) : unloads(unloads) {}
    void onUnload() override { ++*unloads; }
    int* unloads;
};

using LevelScriptTest = LevelAppTest;

TEST_F(LevelScriptTest, AScriptLeavesItsDescriptionNamedAfterItsFileAndTheCompanionsAnimations) {
    write("script/levels/day_1.lua",
          "levelDesc = { class = 'KavLevel', music = 'shop' }\n"
          "animationsList = { { name = 'stale' } }\n");
    write("script/animations/day_1_animations.lua", "animationsDesc = { { name = 'wave' }, { name = 'bow' } }\n");
    // Whatever the previous level left behind is gone before the script runs.
    lua("hero = 'old hero'; tray = 'old tray'; levelDesc = { class = 'Level', stale = true }");

    ASSERT_TRUE(Level::loadScript("script/levels/day_1.lua"));
    EXPECT_EQ(lua("return levelDesc.levelFileName").toString(), "day_1");
    EXPECT_EQ(lua("return levelDesc.music").toString(), "shop");
    EXPECT_TRUE(lua("return hero == nil and tray == nil").toBool());
    EXPECT_EQ(lua("return #animationsList .. animationsList[1].name .. animationsList[2].name").toString(),
              "2wavebow");
}

TEST_F(LevelScriptTest, WithoutACompanionTheListIsEmptyAndAScriptWithoutDescriptionFails) {
    write("script/levels/quiet.lua", "levelDesc = { class = 'Level' }\nanimationsList = { 1, 2 }\n");
    ASSERT_TRUE(Level::loadScript("script/levels/quiet.lua"));
    EXPECT_EQ(lua("return #animationsList").toNumber(), 0);

    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        // A failing script leaves unset what it did not reach.
        {"script/levels/broken.lua", "error('boom')\nlevelDesc = { class = 'Level' }\n"},
        {"script/levels/empty.lua", "x = 1\n"},
        {"script/levels/number.lua", "levelDesc = 5\n"},
        {"script/levels/missing.lua", nullptr},
    };
    for (const Case& c : cases) {
        if (c.text) write(c.file, c.text);
        EXPECT_FALSE(Level::loadScript(c.file)) << c.file;
        EXPECT_TRUE(lua("return type(levelDesc) ~= 'table' or levelDesc.levelFileName == nil").toBool()) << c.file;
    }
}

TEST(LevelFileStem, DropsFoldersAndTheLastExtension) {
    EXPECT_EQ(Level::fileStem("script/levels/day_1.lua"), "day_1");
    EXPECT_EQ(Level::fileStem("day.2.lua"), "day.2");
    EXPECT_EQ(Level::fileStem("a\\b\\c"), "c");
    EXPECT_EQ(Level::fileStem(""), "");
}

using CurrentLevelTest = LevelAppTest;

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
    EXPECT_EQ(lua("return level").getCppPointer(), second->getLuaTable().getCppPointer());

    // Releasing a level that is not current does nothing; the current one ends.
    Level::releaseCurrent(first.get());
    EXPECT_EQ(Level::getCurrent(), second.get());
    Level::releaseCurrent(second.get());
    EXPECT_EQ(Level::getCurrent(), nullptr);
    EXPECT_TRUE(second->isObsolete());
    Level::unloadCurrent();  // none runs: nothing happens
    EXPECT_EQ(firstUnloads, 1);
}

TEST_F(CurrentLevelTest, TheProfilesHintsAreAGlobalOfTheLevelsScripts) {
    QV::SmartPtr<Level> without = make("{ class = 'Level' }");
    EXPECT_TRUE(lua("return hints == nil").toBool());
    KavPlayer& player = addProfile();
    QV::SmartPtr<Level> with = make("{ class = 'Level' }");
    EXPECT_EQ(lua("return hints").getCppPointer(), player.hintManager->getLuaTable().getCppPointer());
}

TEST_F(CurrentLevelTest, TheAnimationRootStaysInTheSceneWhileEmptyAndLeavesWithTheLevel) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < 3; ++i) frame();  // purges run: an ordinary empty group would be gone
    EXPECT_NE(scene->getAnimationRoot()->findByName("Level Animation Root"), nullptr);
    Level::unloadCurrent();
    frame();
    EXPECT_EQ(scene->getAnimationRoot()->findByName("Level Animation Root"), nullptr);
}

using PauseTest = LevelAppTest;

TEST_F(PauseTest, TheCountPausesAboveZeroAndIncreaseAlwaysPauses) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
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
        lua(std::string("theLevel:") + (s.call[0] == 'i' ? "incPaused()" : "decPaused()"));
        EXPECT_EQ(level->getPauseCount(), s.count) << s.call;
        EXPECT_EQ(level->isPaused(), s.paused) << s.call;
        EXPECT_EQ(root->isPaused(), s.paused) << s.call;
        EXPECT_EQ(lua("return theLevel:isPaused()").toBool(), s.paused) << s.call;
    }
}

TEST_F(PauseTest, StoryModeHoldsTheTimeAndTimeNeedsAProfile) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 0.0f) << "no current profile";

    addProfile();
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f);
    level->startStory(true, true);
    level->startStory(false, false);
    EXPECT_FALSE(level->isPlaying());
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f) << "story mode";
    for (int i = 0; i < 3; ++i) level->endStory(false);
    EXPECT_EQ(level->storyDepth, 0) << "not below 0";
    level->timerActive = false;
    level->update(100);
    EXPECT_EQ(level->elapsedTime, 100.0f) << "timer off";
    level->timerActive = true;
    frame(40);  // the tree walk ticks the level
    EXPECT_EQ(level->elapsedTime, 140.0f);
    level->incPaused();
    frame(40);
    EXPECT_EQ(level->elapsedTime, 140.0f) << "a paused level is not ticked";
}

TEST_F(PauseTest, TheDurationComesFromCloseDelayAndIsAtLeastOne) {
    QV::SmartPtr<Level> level = make("{ class = 'Level', values = { closeDelay = 60000.7 } }");
    ASSERT_NE(level, nullptr);
    level->resetLevelDuration();
    EXPECT_EQ(level->levelDuration, 60000);
    lua("level.values = { closeDelay = -5 }");
    level->resetLevelDuration();
    EXPECT_EQ(level->levelDuration, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(lua("return level.elapsedTimeFraction").toNumber()), 0.0f);
}

using TriggerTest = LevelAppTest;

TEST_F(TriggerTest, OnlyTheSceneTriggersReachTheSceneWithTheLevel) {
    QV::SmartPtr<Level> level = make("{ class = 'Level' }");
    ASSERT_NE(level, nullptr);
    QV::LuaVar sceneTable = scene->getLuaTable();
    sceneTable.setNamedField(
        "handleCommand",
        lua("return function(self, name, sender) got = (got or '') .. name .. (sender == level and '+' or '-') .. ';' end"));
    lua("level:handleTrigger('nextLevel')");
    lua("level:handleTrigger('finalAnimEnd', 3)");
    EXPECT_FALSE(lua("return level:handleTrigger('somethingElse')").toBool());
    EXPECT_EQ(lua("return got").toString(), "nextLevel+;finalAnimEnd+;");
}

// Music names in section "music" (probe resources without files: the choice only asks whether
// a name is there), episode 1 in room "shop".
class LevelMusicTest : public LevelAppTest {
protected:
    void SetUp() override {
        write("script/resources.lua", "resourceList = {}\n"
                                      "for _, id in ipairs(musicIds) do\n"
                                      "  resourceList[id] = { class = 'Probe', id = id, file = 'none.ogg', sections = 'music' }\n"
                                      "end\n");
        write("script/music.lua", "musicIds = { 'MUSIC_menu', 'MUSIC_menu_shop', 'MUSIC_night', 'EVENT_sale', "
                                  "'MUSIC_menu_sale' }\n"
                                  "episodeLevels = { { room = 'shop', shifts = { { { 'a' } } } } }\n");
        LevelAppTest::SetUp();
        app->getObjectFactory()->registerSharedFactory(
            "Probe", boost::make_shared<QV::ResourceFactory<testsupport::ProbeResource>>());
        app->getResourceManager()->loadResourceLists();
    }
    std::string extraComponents() const override {
        return ", { name = 'Lua', files = { { file = 'script/music.lua' } } }, "
               "{ name = 'ResourceManager', file = 'script/resources.lua' }";
    }
};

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
        if (c.profile && !app->getPlayerManager()->current) addProfile();
        if (!c.profile) app->getPlayerManager()->current.reset();
        level->music = c.music;
        level->musicMood = c.mood;
        EXPECT_EQ(level->chooseMusic(), c.chosen) << c.music << "/" << c.mood;
    }
}

TEST_F(LevelMusicTest, OnlyAFoundMusicIsRememberedAndAChangeStartsAgain) {
    addProfile();
    QV::SmartPtr<Level> level = make("{ class = 'Level', music = 'other' }");
    ASSERT_NE(level, nullptr);
    level->playMusic();
    EXPECT_EQ(level->playingMusic, "") << "nothing found: the next call tries again";
    level->music = "menu";
    level->playMusic();  // the file does not load: logged, and not tried again for the same names
    EXPECT_EQ(level->playingMusic, "menu");
    level->musicMood = "sale";
    level->playMusic();
    EXPECT_EQ(level->playingMood, "sale");
}

}  // namespace
