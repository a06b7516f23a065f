// The Lua class "Level" as scripts see it: every name in its place (reads, writes, methods, and
// the names that are written only), the story and time reads, the music values, the searches by
// kind, the walk questions, positions of targets, masks, and calls that have no level to work on.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Rand.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundStream.h"
#include "game/level/Grid.h"
#include "game/level/Object.h"
#include "platform/system/Log.h"
#include "tests/game/level/GridTestSupport.h"
#include "tests/support/PngWriter.h"

namespace {

// An object that answers as a station, a queue station or a character as the test says.
class KindObject : public Object {
public:
    KindObject(const char* name, bool station, bool queueStation, bool character)
        : station(station), queueStation(queueStation), character(character) {
        // The kind flags are set before any search runs and never change, so each object answers
        // the same kind throughout.
        setName(name);
    }
    bool isStation() const override { return station; }
    bool isQueueStation() const override { return queueStation; }
    bool isCharacter() const override { return character; }

    bool station, queueStation, character;
};

// GridLevelTest supplies the level, its grid builder makeGrid and addSprite used below.
class LevelLuaTest : public gridtest::GridLevelTest {
protected:
    // How many values the Lua expression gives back.
    int valueCount(const std::string& call) {
        // select('#', ...) also counts nil results, so 0 means the call gave back nothing at all.
        return static_cast<int>(lua("return select('#', " + call + ")").toNumber());
    }
};

TEST_F(LevelLuaTest, EveryNameIsBoundInItsTableAndTheWriteOnlyNamesHaveNoRead) {
    struct Row {
        const char* name;
        const char* kinds;  // g: read, s: write, m: method
    };
    const Row rows[] = {
        // The input listener's names.
        {"selfInputActive", "gs"}, {"childrenInputActive", "gs"}, {"inputActive", "s"}, {"resetInputState", "m"},
        // Reads, the five that are also written, and the three written only.
        {"gameLayer", "g"}, {"event", "g"}, {"isGamePlayLevel", "gs"}, {"selectedObject", "gs"},
        {"elapsedTime", "g"}, {"levelDuration", "g"}, {"elapsedTimeFraction", "g"}, {"music", "gs"},
        {"musicMood", "gs"}, {"quickFade", "gs"}, {"guiLayer", "g"}, {"systemLayer", "g"}, {"topLayer", "g"},
        {"fadeLayer", "g"}, {"needsToAddLevelTime", "g"}, {"inStoryMode", "g"}, {"isPlaying", "g"},
        {"defaultSection", "g"}, {"iconSection", "g"}, {"mouseOverObject", "g"}, {"triggerSystem", "g"},
        {"isPaused", "g"}, {"timerActive", "s"}, {"allowSkipButton", "s"}, {"gridPathTuringPenalty", "s"},
        // Methods.
        {"setMusicAndMood", "m"}, {"fadeMusic", "m"}, {"pauseMusic", "m"}, {"incPaused", "m"}, {"decPaused", "m"},
        {"onMouseDown", "m"}, {"onMouseUp", "m"}, {"onClick", "m"}, {"onMessageClick", "m"}, {"handleTrigger", "m"},
        {"resetSelectedObject", "m"}, {"cancelSelectedObject", "m"}, {"addShowObjectKeyword", "m"},
        {"getObject", "m"}, {"getStation", "m"}, {"getSpriteExt", "m"}, {"getCharacter", "m"},
        {"getQueueStation", "m"}, {"add", "m"}, {"startStory", "m"}, {"endStory", "m"}, {"getPointInMask", "m"},
        {"getCharacters", "m"}, {"getObjects", "m"}, {"canWalkFromTo", "m"}, {"canWalkTo", "m"},
        {"calcValue", "m"}, {"calcValueI", "m"}, {"targetToWorldPos", "m"}, {"hasResource", "m"},
        // Names of no table: the stand-ins the scripts no longer call.
        {"score", ""}, {"playMusic", ""}, {"resetLevelDuration", ""},
    };
    // Cls is the class table; its __getters and __setters hold the reads and writes.
    lua("Cls = getClass('Level')");
    int reads = 0, writes = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string kinds = row.kinds;
        const std::string name = std::string("'") + row.name + "'";
        // rawget looks only at the class's own tables, so names inherited through metatables do
        // not count.
        EXPECT_EQ(lua("return type(rawget(Cls.__getters, " + name + "))").toString(),
                  kinds.find('g') != std::string::npos ? "function" : "nil");
        EXPECT_EQ(lua("return type(rawget(Cls.__setters, " + name + "))").toString(),
                  kinds.find('s') != std::string::npos ? "function" : "nil");
        EXPECT_EQ(lua("return type(rawget(Cls, " + name + "))").toString(),
                  kinds.find('m') != std::string::npos ? "function" : "nil");
        // A bool adds 0 or 1, so the totals count the rows with a read and with a write.
        reads += kinds.find('g') != std::string::npos;
        writes += kinds.find('s') != std::string::npos;
    }
    // 24 rows contain g and 11 contain s; the pairs counts below then catch any read or write
    // missing from the table.
    EXPECT_EQ(reads, 24);
    EXPECT_EQ(writes, 11);
    // Nothing else is read or written on a level itself.
    EXPECT_EQ(lua("local n = 0 for _ in pairs(Cls.__getters) do n = n + 1 end return n").toNumber(), reads);
    EXPECT_EQ(lua("local n = 0 for _ in pairs(Cls.__setters) do n = n + 1 end return n").toNumber(), writes);
}

TEST_F(LevelLuaTest, StoryTimeAndPenaltyReads) {
    lua("L = level");
    auto story = [&] { return lua("return tostring(L.isPlaying) .. ' ' .. tostring(L.inStoryMode)").toString(); };
    EXPECT_EQ(story(), "true false");
    // startStory raises the story depth, which switches isPlaying off and inStoryMode on.
    lua("L:startStory()");
    EXPECT_EQ(story(), "false true");
    lua("L:endStory()");
    EXPECT_EQ(story(), "true false");
    // A second endStory at depth 0 leaves the depth at 0 instead of going negative.
    lua("L:endStory()");
    EXPECT_EQ(level->storyDepth, 0);
    EXPECT_EQ(story(), "true false");

    // With a level duration of 0 the fraction is given as 1.
    EXPECT_EQ(lua("return L.elapsedTimeFraction").toNumber(), 1.0) << "a duration of 0";
    level->levelDuration = 1000;
    level->elapsedTime = 1500.0f;
    // 1500 / 1000 = 1.5, returned as is.
    EXPECT_EQ(lua("return L.elapsedTimeFraction").toNumber(), 1.5) << "not clamped";

    struct Case {
        const char* value;
        int32_t stored;
    };
    // Numbers are cut toward zero (3.9 to 3, -3.9 to -3), a numeric string is converted, and a
    // table stores 0.
    for (const Case& c : {Case{"3.9", 3}, Case{"-3.9", -3}, Case{"'12'", 12}, Case{"{}", 0}}) {
        lua(std::string("L.gridPathTuringPenalty = ") + c.value);
        EXPECT_EQ(level->gridPathTuringPenalty, c.stored) << c.value;
    }
    lua("L.timerActive = false; L.allowSkipButton = false");
    EXPECT_FALSE(level->timerActive);
    EXPECT_FALSE(level->allowSkipButton);
}

TEST_F(LevelLuaTest, MusicAndMoodComeFromAStringOrATable) {
    struct Case {
        const char* value;
        const char* music;
        const char* mood;
        bool quick;
    };
    // Each starts from music "menu", mood "calm", no quick fade.
    const Case cases[] = {
        {"'sad'", "menu", "sad", false},
        {"{ 'shop', 'busy', true }", "shop", "busy", true},
        {"{ 'shop', true }", "shop", "calm", true},
        {"{ music = 'street', mood = 'rain', quickFade = true, 'shop', 'busy', false }", "street", "rain", true},
        {"{ music = 5, mood = false }", "menu", "calm", false},
        {"{ quickFade = 1, [3] = true }", "menu", "calm", true},
        {"7", "menu", "calm", false},
    };
    // Traced: "'sad'" only sets the mood; "{ 'shop', true }" puts a boolean in the second slot,
    // which sets the quick fade and keeps "calm"; named keys beat the positional ones; values of
    // the wrong type, and a plain number, change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        level->music = "menu";
        level->musicMood = "calm";
        level->quickFade = false;
        lua(std::string("level:setMusicAndMood(") + c.value + ")");
        EXPECT_EQ(level->music, c.music);
        EXPECT_EQ(level->musicMood, c.mood);
        EXPECT_EQ(level->quickFade, c.quick);
        // Setting the music never starts it: playingMusic stays empty.
        EXPECT_EQ(level->playingMusic, "") << "nothing is played";
    }
}

TEST_F(LevelLuaTest, NameSearchesByKindPassOverOtherKinds) {
    // Earlier nodes of the same name but another kind come first in search order.
    QV::GameNode* layer = level->getGameLayer();
    QV::SmartPtr<KindObject> plainFirst(new KindObject("till", false, false, false));
    QV::SmartPtr<KindObject> station(new KindObject("till", true, false, false));
    QV::SmartPtr<KindObject> queue(new KindObject("till", true, true, false));
    QV::SmartPtr<KindObject> walker(new KindObject("till", false, false, true));
    // All four share the name "till" and are added in this order, so a search by name alone finds
    // plainFirst.
    for (KindObject* o : {plainFirst.get(), station.get(), queue.get(), walker.get()}) layer->addChild(o);
    auto answer = [&](const char* method, const char* name) {
        // getCppPointer identifies the Lua table, so the answers are compared by table identity.
        return lua(std::string("return level:") + method + "('" + name + "')").getCppPointer();
    };
    auto table = [](const Object* o) { return o->getLuaTable().getCppPointer(); };
    // getObject ignores kind; the kind searches skip the earlier objects that do not answer as
    // their kind.
    EXPECT_EQ(answer("getObject", "till"), table(plainFirst.get()));
    EXPECT_EQ(answer("getStation", "till"), table(station.get()));
    EXPECT_EQ(answer("getQueueStation", "till"), table(queue.get()));
    EXPECT_EQ(answer("getCharacter", "till"), table(walker.get()));
    for (const char* method : {"getStation", "getQueueStation", "getCharacter"}) {
        // Names are matched by case: "Till" finds nothing.
        EXPECT_EQ(answer(method, "Till"), nullptr) << method;
    }
    walker->setObsolete(true);
    // An obsolete character is skipped, and no other "till" answers as a character.
    EXPECT_EQ(answer("getCharacter", "till"), nullptr);
}

TEST_F(LevelLuaTest, SelectionIsDroppedAndCancellingMakesTheGroupClickable) {
    QV::SmartPtr<Object> first(new Object());
    QV::SmartPtr<Object> second(new Object());
    // second joins first's controller, so acting on the selected first reaches second too.
    second->joinController(first->getController());
    for (Object* o : {first.get(), second.get()}) {
        level->getGameLayer()->addChild(o);
        o->setSelected(true);
        o->clickable = false;
    }
    level->setSelectedObject(first.get());
    // Resetting clears the level's selection and the selected flag of every object in the group,
    // but keeps clickable false.
    lua("level:resetSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(second->clickable) << "resetting leaves the clickability";

    for (Object* o : {first.get(), second.get()}) o->setSelected(true);
    level->setSelectedObject(first.get());
    // Cancelling clears the selection as resetting does and also makes the whole group clickable.
    lua("level:cancelSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_FALSE(second->isSelected());
    EXPECT_TRUE(first->clickable);
    EXPECT_TRUE(second->clickable);
    // Without a selection both do nothing.
    lua("level:resetSelectedObject(); level:cancelSelectedObject()");
}

TEST_F(LevelLuaTest, WalkQuestionsConvertTheTargetsAndRoundTheGoal) {
    // Four by three cells of 20 × 20: x 0 to 80, y 0 to 60.
    ASSERT_NE(makeGrid("gridWidth = 4, gridHeight = 3, cellWidth = 20, cellHeight = 20"), nullptr);
    GridNode* blocked = level->getGrid()->getNode(1, 0);
    // Blocks cell (1, 0), x 20 to 40 and y 0 to 20, for the rest of the test.
    GridNodeLock lock(GridNodeLock::kObstruction, 1, 0, blocked);
    ASSERT_EQ(blocked->obstructionLocks, 1);
    addSprite("{ class = 'SpriteExt', name = 'door', x = 50, y = 50 }");
    addSprite("{ class = 'SpriteExt', name = 'wall', x = 25, y = 5 }");

    // Without "validPosition" every target can be reached, even a blocked one.
    EXPECT_TRUE(lua("return level:canWalkTo({ x = 25, y = 5 })").toBool());
    struct Case {
        const char* from;
        const char* to;
        bool walks;
    };
    // The start (5, 5) is in cell (0, 0), (5, 45) in cell (0, 2); door at (50, 50) is in cell (2,
    // 2), wall at (25, 5) in the blocked cell; rounding follows round-half-to-even, so 19.5
    // becomes 20.
    const Case cases[] = {
        {"{ x = 5, y = 5 }", "{ x = 65, y = 45 }", true},
        {"{ x = 5, y = 5 }", "'wall'", false},       // a sprite's name, in the blocked cell
        {"{ x = 5, y = 5 }", "'door'", true},
        {"{ x = 5, y = 45 }", "{ 19.4, 5 }", true},   // rounds to 19: cell 0
        {"{ x = 5, y = 45 }", "{ 19.6, 5 }", false},  // rounds to 20: the blocked cell 1
        {"{ x = 5, y = 45 }", "{ 19.5, 5 }", false},  // a half goes to the even 20
        {"{ x = 5, y = 45 }", "{ 18.5, 5 }", true},   // and to the even 18
        {"{ x = 5, y = 5 }", "{ 19.4, 5 }", false},   // the start's own cell: no route
        {"'door'", "{ x = 5, y = 5 }", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        EXPECT_EQ(lua(std::string("return level:canWalkFromTo(") + c.from + ", " + c.to + ")").toBool(), c.walks);
    }
    // With "validPosition" the walk starts there.
    lua("level.validPosition = { x = 5, y = 45 }");
    // From (5, 45) the door is reachable and the wall is not; setting validPosition to false
    // brings back the rule that every target is reachable.
    EXPECT_TRUE(lua("return level:canWalkTo('door')").toBool());
    EXPECT_FALSE(lua("return level:canWalkTo('wall')").toBool());
    lua("level.validPosition = false");
    EXPECT_TRUE(lua("return level:canWalkTo('wall')").toBool());
}

TEST_F(LevelLuaTest, TargetToWorldPosIsCalledWithADotAndGivesANewTable) {
    addSprite("{ class = 'SpriteExt', name = 'door', x = 50, y = 60 }");
    // Called with a dot: the first argument is the target, not a level.
    lua("p = { x = 3.5, y = -4 }; q = level.targetToWorldPos(p)");
    EXPECT_TRUE(lua("return q ~= p and q.x == 3.5 and q.y == -4").toBool());
    EXPECT_TRUE(lua("local d = level.targetToWorldPos('door') return d.x == 50 and d.y == 60").toBool());
    // A nil target gives the origin.
    EXPECT_TRUE(lua("local z = level.targetToWorldPos(nil) return z.x == 0 and z.y == 0").toBool());
}

TEST_F(LevelLuaTest, BadValuesAreRefusedWithALogLine) {
    platform::sys::ScopedLogCapture log;
    // Each bad value gives 0, or nothing for fadeMusic, and writes its own log line.
    EXPECT_EQ(lua("return level:calcValue(true)").toNumber(), 0.0);
    EXPECT_EQ(lua("return level:calcValueI(12)").toNumber(), 0.0);
    EXPECT_EQ(valueCount("level:fadeMusic(0.5)"), 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("calcValue takes a name"), std::string::npos) << text;
    EXPECT_NE(text.find("fadeMusic takes a volume"), std::string::npos) << text;
}

TEST_F(LevelLuaTest, CallsWithoutALevelDoNothingAndSaySo) {
    const std::string getters = "getClass('Level').__getters";
    struct Case {
        const char* call;
    };
    const Case cases[] = {
        {"level.incPaused()"},                                 // a dot call
        {"getClass('Level').incPaused({})"},                  // another table
        {"getClass('Level').getObjects(getClass('Level'))"},  // the class itself
        {"getClass('Level').__getters.isPlaying({})"},       // a read on another table
        {"getClass('Level').__setters.music({}, 'x')"},
        {"level:canWalkFromTo({ x = 1, y = 1 })"},             // three arguments declared, two given
        {"level:hasResource('a')"},
        {"level:onMessageClick('a', 'b')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        platform::sys::ScopedLogCapture log;
        // Every one gives back nothing rather than a default value.
        EXPECT_EQ(valueCount(c.call), 0);
        const std::string text = log.text();
        EXPECT_NE(text.find("a bound function of \"Level\" was called without a live object"), std::string::npos)
            << text;
    }
    // The pause count and music show no case reached the level.
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_EQ(level->music, "menu");

    // A level that has gone: a copy of its "__cpp" is stale.
    lua("live = level");
    // Making a Level here rebinds the global level, so its __cpp is copied and the global restored
    // before that level is released and destroyed.
    QV::SmartPtr<Level> gone(new Level());
    lua("stale = { __cpp = level.__cpp }; level = live");
    Level::releaseCurrent(gone.get());
    gone.reset();
    platform::sys::ScopedLogCapture log;
    // The copied __cpp now names a destroyed level, and both the method and the read refuse it.
    EXPECT_EQ(valueCount("getClass('Level').incPaused(stale)"), 0);
    EXPECT_EQ(valueCount("getClass('Level').__getters.isPlaying(stale)"), 0);
    EXPECT_NE(log.text().find("\"Level\""), std::string::npos) << log.text();
}

// ---- Music

// Music streams over files that need not decode: the sound manager fades whether or not a file
// plays.
class LevelLuaMusicTest : public leveltest::LevelServicesTest {
protected:
    void SetUp() override {
        // The files must exist before the base SetUp, which starts the application and its
        // resource manager reading script/res.lua.
        write("music/a.ogg", "not an ogg file");
        write("script/res.lua",
              "resourceList = { a = { class = 'Stream', id = 'MUSIC_a', file = 'music/a.ogg', sections = 'music' } }\n");
        LevelServicesTest::SetUp();
    }
    void TearDown() override {
        level = nullptr;
        LevelServicesTest::TearDown();
    }
    std::string extraComponents() const override {
        // Adds the resource manager that loads the music list; the base components stay first.
        return LevelServicesTest::extraComponents() + ", { name = 'ResourceManager', file = 'script/res.lua' }";
    }

    // A level whose music "a" plays at full volume; skipped without a sound kit.
    void startMusic() {
        sound = QV::SoundManager::instance();
        ASSERT_NE(sound, nullptr);
        // Without sound output there is no stream to inspect, so the test is skipped rather than
        // failed.
        if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound kit (SDL_AUDIODRIVER=dummy)";
        level = make("{ class = 'Level', music = 'a' }");
        ASSERT_NE(level, nullptr);
        level->playMusic();
        // The stream started by playMusic is the one every later fade is checked on.
        stream = sound->getCurrentStream();
        ASSERT_NE(stream, nullptr);
    }

    QV::SoundManager* sound = nullptr;
    QV::SmartPtr<Level> level;
    boost::shared_ptr<QV::SoundStream> stream;
};

TEST_F(LevelLuaMusicTest, FadeMusicTakesPackedValuesOrTables) {
    startMusic();
    if (HasFatalFailure() || IsSkipped()) return;
    struct Case {
        const char* args;
        float volume;
        int32_t ms;
    };
    const Case cases[] = {
        {"0.5, 2000", 0.5f, 2000},
        {"{ volume = 0.5, duration = 2000 }", 0.5f, 2000},
        {"{ duration = 300 }", 0.0f, 300},
        {"{}", 0.0f, 1000},
        {"{ 0.25, 400, volume = 0.9, duration = 10 }", 0.25f, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The volume is reset to 1 so the step is (1 - target) / ms: "0.5, 2000" gives 0.5 / 2000
        // = 0.00025 per ms, and "{}" fades to 0 over 1000 ms.
        stream->volume = 1.0f;
        lua(std::string("level:fadeMusic(") + c.args + ")");
        EXPECT_FLOAT_EQ(stream->targetVolume, c.volume);
        EXPECT_FLOAT_EQ(stream->fadeStep, (1.0f - c.volume) / static_cast<float>(c.ms));
    }
}

TEST_F(LevelLuaMusicTest, PauseMusicFadesOutOnceAndResumingStartsTheLevelMusicAgain) {
    startMusic();
    if (HasFatalFailure() || IsSkipped()) return;
    // The music is already playing, so resuming changes neither the pausing flag nor the target
    // volume.
    lua("level:pauseMusic(false)");  // already playing: nothing
    EXPECT_FALSE(sound->isPausing());
    EXPECT_EQ(stream->targetVolume, 1.0f);

    lua("level:pauseMusic(true)");
    EXPECT_TRUE(sound->isPausing());
    EXPECT_EQ(stream->targetVolume, 0.0f);
    // Pausing fades from 1 to 0 over 1000 ms.
    EXPECT_FLOAT_EQ(stream->fadeStep, 1.0f / 1000.0f);
    // A marker step: a second pause that restarted the fade would overwrite it.
    stream->fadeStep = 0.5f;
    lua("level:pauseMusic(true)");  // already pausing: nothing
    EXPECT_EQ(stream->fadeStep, 0.5f);

    // Resuming forgets what was started, so the level music starts again: here a music of no
    // resource, which leaves nothing remembered.
    level->music = "gone";
    level->playingMusic = "gone";
    lua("level:pauseMusic(false)");
    // Resuming cleared playingMusic, and with no "gone" resource nothing was remembered in its
    // place.
    EXPECT_EQ(level->playingMusic, "");
}

// ---- Masks

class LevelMaskTest : public leveltest::LevelAppTest {
protected:
    // One seed feeds both the Random component and the mirror generator in the test.
    static constexpr int64_t kSeed = 99;
    void SetUp() override {
        const uint32_t clear = 0x00000000u, solid = 0xFF000000u;
        std::vector<uint32_t> none(6 * 4, clear);
        std::vector<uint32_t> one(6 * 4, clear);
        // Rows are stored one after another, so pixel (5, 2) is at 2 × 6 + 5 = 17 of the 6 × 4
        // image.
        one[2 * 6 + 5] = solid;  // x 5, y 2
        testsupport::writePng(path("masks/none.png"), none, 6, 4);
        testsupport::writePng(path("masks/one.png"), one, 6, 4);
        write("script/res.lua",
              "resourceList = {\n"
              "  { id = 'none', class = 'Mask', bitMask = 'masks/none.png', sections = 'masks' },\n"
              "  { id = 'one', class = 'Mask', bitMask = 'masks/one.png', sections = 'masks' } }\n");
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        level = makeWithGameLayer();
        ASSERT_NE(level, nullptr);
    }
    void TearDown() override {
        level = nullptr;
        LevelAppTest::TearDown();
    }
    std::string extraComponents() const override {
        return ", { name = 'ResourceManager', file = 'script/res.lua' }, { name = 'Random', seed = { value = " +
               std::to_string(kSeed) + " } }";
    }
    std::string path(const std::string& relative) {
        // Writing an empty file first creates the folders; the PNG writer then overwrites that
        // file.
        write(relative, "");  // makes the folder
        return dir.path() + "/" + relative;
    }

    QV::SmartPtr<Level> level;
};

TEST_F(LevelMaskTest, ASetPixelIsFoundAndAnEmptyMaskGivesNilAfterAThousandDraws) {
    QV::Random* random = QV::Application::getRandom();
    ASSERT_NE(random, nullptr);
    *random = QV::Random(kSeed);
    EXPECT_TRUE(lua("return level:getPointInMask('none') == nil").toBool());
    QV::Rand mirror(kSeed);
    for (int i = 0; i < 2000; ++i) mirror.next(32);
    // The mirror made 2000 draws; if the empty mask made exactly as many, the next draws of both
    // are equal.
    EXPECT_EQ(random->next(32), mirror.next(32)) << "two draws for each of 1000 tries";

    // Only pixel (5, 2) is solid, so every found point must be that one.
    EXPECT_TRUE(lua("local p = level:getPointInMask('one') return p.x == 5 and p.y == 2").toBool());
    // An unknown mask name gives nil instead of failing.
    EXPECT_TRUE(lua("return level:getPointInMask('absent') == nil").toBool());
}

}  // namespace
