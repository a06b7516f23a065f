// Level scripts and the level's creation steps: the loader's order and its companion, the paths
// it refuses, scripts that fail; the grid, view, event, trigger system, bars and areas made from
// descriptions, with the bad descriptions each step meets; objects added with their hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "game/level/Event.h"
#include "game/level/LevelLayer.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;
using LevelScriptLoadTest = LevelContentTest;

// The globals a level script finds cleared.
constexpr const char* kCleared = "'levelDesc', 'level', 'animationsList', 'taskSystem', 'event', 'hints', 'eventBar', "
                                 "'hero', 'cleaner', 'entertainer', 'tray'";

TEST_F(LevelScriptLoadTest, RunsTheRememberedScriptsTheScriptThenTheCompanionAndNamesTheDescription) {
    write("script/remembered.lua", "order = (order or '') .. 'R'\n");
    // Passing true lets loadScript run this file again before the level script. Without that,
    // order would read RSC.
    app->getLuaState()->runFile("script/remembered.lua", true);
    // At its first line the script records the type of each name in kCleared. It also leaves
    // behind a stale animationsList, which the loader must drop before the companion runs.
    write("script/levels/day_1.lua",
          "seen = {}\n"
          "for _, name in ipairs({" + std::string(kCleared) + "}) do seen[#seen + 1] = type(_G[name]) end\n"
          "order = order .. 'S'\n"
          "levelDesc = { class = 'Level' }\n"
          "animationsList = { { name = 'stale' } }\n");
    // The companion sits under "animations" instead of "levels", with "_animations" added to the
    // stem. It records what it sees of animationsList and animationsDesc, then supplies two
    // descriptions that become the final list.
    write("script/animations/day_1_animations.lua",
          "order = order .. 'C'\n"
          "listAtCompanion = #animationsList\n"
          "descAtCompanion = type(animationsDesc)\n"
          "animationsDesc = { { name = 'wave' }, { name = 'bow' } }\n");
    // Beside the script, where no companion belongs: never run.
    write("script/levels/day_1_animations.lua", "order = order .. 'X'\n");
    // Every cleared global gets a non-nil value first, along with an old animationsDesc. The nils
    // that follow can only come from the loader clearing them.
    lua("levelDesc = { class = 'Level', stale = true }; level = 1; animationsList = {1}; taskSystem = 1; event = 1;"
        "hints = 1; eventBar = 1; hero = 1; cleaner = 1; entertainer = 1; tray = 1; animationsDesc = { 'old' }");

    ASSERT_TRUE(Level::loadScript("script/levels/day_1.lua"));
    // No X appears, so the file beside the level script is never taken for the companion.
    EXPECT_EQ(lua("return order").toString(), "RRSC");
    // There is one nil for each of the eleven names in kCleared, so every one of them is cleared
    // before the script's first line.
    EXPECT_EQ(lua("return table.concat(seen, ',')").toString(), "nil,nil,nil,nil,nil,nil,nil,nil,nil,nil,nil");
    EXPECT_EQ(lua("return listAtCompanion").toNumber(), 0) << "the script's own list is dropped first";
    EXPECT_EQ(lua("return descAtCompanion").toString(), "nil");
    // The length 2 followed by wave and bow shows the list is rebuilt from animationsDesc, entry
    // by entry and in order.
    EXPECT_EQ(lua("return #animationsList .. animationsList[1].name .. animationsList[2].name").toString(),
              "2wavebow");
    // The level's file name is the script's last path segment without its ".lua".
    EXPECT_EQ(lua("return levelDesc.levelFileName").toString(), "day_1");
}

// Checks how the companion path and the stem are derived from a range of script paths.
TEST_F(LevelScriptLoadTest, TheCompanionIsFoundBesideTheScriptWithAnimationsInPlaceOfLevels) {
    struct Case {
        const char* script;
        const char* companion;
        const char* stem;
    };
    // The fifth case shows that every "levels" segment becomes "animations". Paths with no such
    // segment keep their directory. "plain" has no extension and still gains "_animations.lua". In
    // "day.2", only a final ".lua" is removed.
    const Case cases[] = {
        {"script/levels/day_1.lua", "script/animations/day_1_animations.lua", "day_1"},
        {"script/levels/day.2.lua", "script/animations/day.2_animations.lua", "day.2"},
        {"script/levels/plain", "script/animations/plain_animations.lua", "plain"},
        {"extra/day_3.lua", "extra/day_3_animations.lua", "day_3"},
        {"a/levels/b/levels/day_4.lua", "a/animations/b/animations/day_4_animations.lua", "day_4"},
        {"day_5.lua", "day_5_animations.lua", "day_5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        write(c.script, "levelDesc = { class = 'Level' }\n");
        write(c.companion, std::string("companion = '") + c.companion + "'; animationsDesc = { 1 }\n");
        // Clears the marker, so a companion run for an earlier case cannot satisfy this one.
        lua("companion = nil");
        ASSERT_TRUE(Level::loadScript(c.script));
        EXPECT_EQ(lua("return companion").toString(), c.companion);
        EXPECT_EQ(lua("return levelDesc.levelFileName").toString(), c.stem);
        // A one-entry animationsDesc yields a one-entry list.
        EXPECT_EQ(lua("return #animationsList").toNumber(), 1);
    }
}

// The script's own list of two entries is replaced by a fresh empty table. The animationsDesc left
// by an earlier level is not used.
TEST_F(LevelScriptLoadTest, WithoutACompanionTheListIsNewAndEmptyAndOldAnimationsStayOut) {
    write("script/levels/quiet.lua", "levelDesc = { class = 'Level' }\nanimationsList = { 1, 2 }\n");
    lua("animationsDesc = { { name = 'from an earlier level' } }");
    ASSERT_TRUE(Level::loadScript("script/levels/quiet.lua"));
    EXPECT_TRUE(lua("return type(animationsList) == 'table' and next(animationsList) == nil").toBool());

    // A companion that replaces the list still has its animations listed.
    write("script/levels/odd.lua", "levelDesc = { class = 'Level' }\n");
    // Here the companion overwrites animationsList with a number. The expected "ab" shows the list
    // is still built as a table from the companion's animationsDesc.
    write("script/animations/odd_animations.lua", "animationsList = 7; animationsDesc = { 'a', 'b' }\n");
    ASSERT_TRUE(Level::loadScript("script/levels/odd.lua"));
    EXPECT_EQ(lua("return type(animationsList) == 'table' and table.concat(animationsList)").toString(), "ab");
}

// Runs a set of bad paths through loadScript. Each must be refused, logged with its reason, and
// must not run.
TEST_F(LevelScriptLoadTest, PathsOutsideTheDataOrNotInItAreRefusedAndNothingRuns) {
    const std::string script = "ran = true\nlevelDesc = { class = 'Level' }\n";
    write("script/levels/ok.lua", script);
    write("script/levels/a..b.lua", script);
    // This absolute path points at a file that really exists, so its refusal comes from the path's
    // form alone.
    const std::string absolute = (std::filesystem::current_path() / "script/levels/ok.lua").string();
    struct Case {
        std::string path;
        const char* why;
    };
    // Each "why" must appear in the log together with "refused". For example, "script/levels"
    // names a folder, not a file that a mount holds.
    const Case refused[] = {
        {absolute, "absolute"},
        {"/script/levels/ok.lua", "absolute"},
        {"C:/script/levels/ok.lua", "absolute"},
        {"script/../script/levels/ok.lua", "\"..\" segment"},
        {"../" + std::filesystem::current_path().filename().string() + "/script/levels/ok.lua", "\"..\" segment"},
        {"script\\levels\\ok.lua", "backslash"},
        {"script/levels/nowhere.lua", "no mounted archive or folder holds it"},
        {"script/levels", "no mounted archive or folder holds it"},
        {"", "empty"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        // Stale globals go in before each attempt. A refused load must still leave levelDesc and
        // hero nil.
        lua("ran = nil; levelDesc = { class = 'Level', stale = true }; hero = 'old'");
        // The capture collects log text only while it is in scope, one case at a time.
        platform::sys::ScopedLogCapture log;
        EXPECT_FALSE(Level::loadScript(c.path));
        EXPECT_NE(log.text().find("refused"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(c.why), std::string::npos) << log.text();
        EXPECT_TRUE(lua("return ran == nil").toBool()) << "the script must not run";
        // An earlier level's description is not made again by the scene.
        EXPECT_TRUE(lua("return levelDesc == nil and hero == nil").toBool());
    }
    // Dots inside a name are no segment of their own.
    EXPECT_TRUE(Level::loadScript("script/levels/a..b.lua"));
    // The script at "a..b.lua" really ran, so that name passes the ".." check.
    EXPECT_TRUE(lua("return ran").toBool());
}

// Covers three kinds of failure and what each leaves behind.
TEST_F(LevelScriptLoadTest, AFailingScriptIsLoggedAndLeavesWhatItDidNotSet) {
    struct Case {
        const char* name;
        const char* text;
        const char* expectedDesc;  // type(levelDesc) afterwards
    };
    // A syntax error runs nothing, so levelDesc ends nil. A runtime error comes after the
    // assignment, so the table survives. A script that never sets a description ends with nil.
    const Case cases[] = {
        {"syntax", "levelDesc = { class = 'Level' \nhero = ", "nil"},
        {"runtime", "levelDesc = { class = 'Level' }\nerror('boom')\n", "table"},
        {"no description", "x = 1\n", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("script/levels/") + c.name + ".lua";
        write(path, c.text);
        // A string levelDesc lets the "nil" cases show the loader cleared it and the "table" case
        // show the script set it. hero must be cleared in every case.
        lua("hero = 'old'; levelDesc = 'old'");
        platform::sys::ScopedLogCapture log;
        const bool loaded = Level::loadScript(path);
        EXPECT_FALSE(log.text().empty());
        EXPECT_EQ(lua("return type(levelDesc)").toString(), c.expectedDesc);
        EXPECT_TRUE(lua("return hero == nil").toBool());
        // A description set before the failure still names its file: the scene makes that level.
        EXPECT_EQ(loaded, std::string(c.expectedDesc) == "table");
    }
}

// ---- Creation steps

using LevelCreationTest = LevelContentTest;

// A good description makes the grid and hangs it in the grid layer. Each failed description
// returns null, clears the level's grid and leaves no live node in that layer.
TEST_F(LevelCreationTest, TheGridIsKeptOnlyWhenTheDescriptionMakesOne) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    LevelLayer* gridLayer = level->getLayers()[kGrid].get();
    Grid* first = level->createGrid(lua("return { class = 'Grid', gridWidth = 4, gridHeight = 3, cellWidth = 10, "
                                        "cellHeight = 10 }"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(level->getGrid(), first);
    EXPECT_EQ(first->getParent(), gridLayer);
    EXPECT_EQ(first->getLevel(), level.get()) << "the grid knows its level";
    // The static lookup answers the current level's grid, which is the one just made.
    EXPECT_EQ(Level::gridOfCurrent(), first);
    QV::SmartPtr<Grid> kept(first);

    struct Case {
        const char* name;
        const char* desc;
        const char* logged;
    };
    const Case cases[] = {
        {"a sprite", "{ class = 'SpriteExt' }", "makes no grid"},
        {"no class", "{ gridWidth = 4 }", "names no class"},
        {"an unknown class", "{ class = 'NoSuchGrid' }", "NoSuchGrid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        // A failed call clears getGrid as well as returning null. The first case is the one that
        // removes the grid made above.
        EXPECT_EQ(level->createGrid(lua(std::string("return ") + c.desc)), nullptr);
        EXPECT_EQ(level->getGrid(), nullptr);
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        // Nothing new hangs in the grid layer; the old grid went.
        int live = 0;
        // Nodes sent away can stay in the layer marked obsolete, so only live siblings are
        // counted.
        for (QV::GameNode::SiblingIterator it(gridLayer); *it; it.next()) live += it->isObsolete() ? 0 : 1;
        EXPECT_EQ(live, 0);
    }
    EXPECT_TRUE(kept->isObsolete());
}

// A description of class Event always makes the event. With false, onInitialized is not called and
// the steps stay empty. With true, it runs once and numEventSteps yields 3 steps.
TEST_F(LevelCreationTest, AnEventIsMadeOnlyFromAnEventDescriptionAndInitialisedOnRequest) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    const std::string desc = "return { class = 'Event', numEventSteps = 3, "
                             "onInitialized = function(self) inits = (inits or 0) + 1 end }";
    level->createEvent(lua(desc), false);
    ASSERT_NE(level->getEvent(), nullptr);
    EXPECT_TRUE(lua("return inits == nil").toBool());
    EXPECT_TRUE(level->getEvent()->getSteps().empty());
    // The global "event" is the event's own Lua table.
    EXPECT_EQ(lua("return event").getCppPointer(), level->getEvent()->getLuaTable().getCppPointer());
    level->createEvent(lua(desc), true);
    EXPECT_EQ(lua("return inits").toNumber(), 1);
    EXPECT_EQ(level->getEvent()->getSteps().size(), 3);

    struct Case {
        const char* name;
        const char* desc;
        const char* logged;
    };
    // Timer is a known class but not an event, and a bare string has no class field. Each case
    // must clear both the level's event and the global.
    const Case cases[] = {
        {"no class", "{ numEventSteps = 2, onInitialized = function() inits = inits + 1 end }", "names no class"},
        {"another shared class", "{ class = 'Timer' }", "makes no event"},
        {"an unknown class", "{ class = 'NoSuchEvent' }", "NoSuchEvent"},
        {"no table", "'Event'", "names no class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        level->createEvent(lua(std::string("return ") + c.desc), true);
        EXPECT_EQ(level->getEvent(), nullptr);
        EXPECT_TRUE(lua("return event == nil").toBool());
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    // Still 1: no failing description had its onInitialized called, not even the classless one
    // that defines it.
    EXPECT_EQ(lua("return inits").toNumber(), 1);
}

// The trigger system hangs in the system layer, knows its level, and is named "TRIGGERSYSTEM". Its
// last trigger time is the single delay, 500. Lua sees it as level.triggerSystem.
TEST_F(LevelCreationTest, TheTriggerSystemJoinsTheSystemLayerWithItsLevelAndTriggers) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    TriggerSystem* first = level->createTriggerSystem(
        lua("return { class = 'TriggerSystem', triggers = { { trigger = 'a', delay = 500 } } }"));
    ASSERT_NE(first, nullptr);
    QV::SmartPtr<TriggerSystem> kept(first);
    EXPECT_EQ(first->getParent(), level->getLayers()[kSystem].get());
    EXPECT_EQ(first->getLevel(), level.get());
    EXPECT_EQ(first->getName(), "TRIGGERSYSTEM");
    EXPECT_EQ(first->lastTriggerTime(), 500);
    EXPECT_EQ(lua("return level.triggerSystem").getCppPointer(), first->getLuaTable().getCppPointer());

    // A replacement sends the old one away; a description of another class leaves none.
    TriggerSystem* second = level->createTriggerSystem(lua("return { class = 'TriggerSystem', triggers = {} }"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(kept->isObsolete());
    platform::sys::ScopedLogCapture log;
    // A SpriteExt description makes no trigger system. It also clears the level's pointer and the
    // Lua field, and logs its reason.
    EXPECT_EQ(level->createTriggerSystem(lua("return { class = 'SpriteExt' }")), nullptr);
    EXPECT_EQ(level->getTriggerSystem(), nullptr);
    EXPECT_TRUE(lua("return level.triggerSystem == nil").toBool());
    EXPECT_NE(log.text().find("makes no trigger system"), std::string::npos) << log.text();
}

TEST_F(LevelCreationTest, BarsJoinTheirLayersAndEveryNodeHearsTheScenesName) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    // bar(name) builds a SpriteExt with one child. Both the bar and the child record
    // "name:command" for every command they receive.
    lua("heard = {}\n"
        "function listen(self, command) heard[#heard + 1] = self.name .. ':' .. command end\n"
        "function bar(name) return { class = 'SpriteExt', name = name, handleCommand = listen,\n"
        "    children = { { class = 'SpriteExt', name = name .. '.child', handleCommand = listen } } } end");
    level->createShopBar(lua("return bar('shop')"));
    ASSERT_NE(level->shopBar, nullptr);
    EXPECT_EQ(level->shopBar->getParent(), level->getLayers()[kShop].get());
    level->createGuiBars(lua("return bar('hud')"), lua("return bar('side')"));
    ASSERT_NE(level->firstGuiBar, nullptr);
    ASSERT_NE(level->secondGuiBar, nullptr);
    EXPECT_EQ(level->firstGuiBar->getParent(), level->getLayers()[kGui].get());
    EXPECT_EQ(level->secondGuiBar->getParent(), level->getLayers()[kGui].get());
    // Tags follow argument order: 0 for the first GUI bar, 1 for the second.
    EXPECT_EQ(level->firstGuiBar->getTag(), 0);
    EXPECT_EQ(level->secondGuiBar->getTag(), 1);
    // Each bar and then its child heard "game", in creation order: shop, then hud, then side.
    EXPECT_EQ(lua("return table.concat(heard, ' ')").toString(),
              "shop:game shop.child:game hud:game hud.child:game side:game side.child:game");

    // New bars replace the old ones; a missing second description leaves that bar out.
    QV::SmartPtr<QV::Sprite> oldHud = level->firstGuiBar;
    QV::SmartPtr<QV::Sprite> oldSide = level->secondGuiBar;
    QV::SmartPtr<QV::GameNode> oldShop = level->shopBar;
    // An empty LuaVar stands for no second description. Both old GUI bars are sent away, and only
    // the first is replaced.
    level->createGuiBars(lua("return bar('hud2')"), QV::LuaVar(app->getLuaState()));
    // The unknown class makes no shop bar, yet the old shop bar still goes.
    level->createShopBar(lua("return { class = 'NoSuchBar' }"));
    EXPECT_TRUE(oldHud->isObsolete());
    EXPECT_TRUE(oldSide->isObsolete());
    EXPECT_TRUE(oldShop->isObsolete());
    EXPECT_EQ(level->secondGuiBar, nullptr);
    EXPECT_EQ(level->shopBar, nullptr);
}

TEST_F(LevelCreationTest, AreasAreKeptInOrderWhenTheyAreAreas) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    platform::sys::ScopedLogCapture log;
    // Of the four entries, the Room and the Area are kept in the order given. The SpriteExt is
    // skipped with a log line, and the bare string is skipped.
    level->createAreas(lua("return { { class = 'Room', name = 'shop', exitList = { { 5, 6 } } },\n"
                           "  { class = 'SpriteExt', name = 'not an area' }, 'no table',\n"
                           "  { class = 'Area', name = 'street' } }"));
    ASSERT_EQ(level->areas.size(), 2);
    EXPECT_EQ(level->areas[0]->getName(), "shop");
    EXPECT_NE(dynamic_cast<Room*>(level->areas[0].get()), nullptr);
    // The first exit is the first pair in exitList, giving (5, 6).
    EXPECT_EQ(level->areas[0]->firstExit(), (QV::Point_t<float>{5.0f, 6.0f}));
    EXPECT_EQ(level->areas[1]->getName(), "street");
    // Areas belong to no layer of the plain level.
    EXPECT_EQ(level->areas[0]->getParent(), nullptr);
    EXPECT_NE(log.text().find("makes no area"), std::string::npos) << log.text();

    // createArea appends to the same vector, and removeAreas empties it.
    level->createArea(lua("return { class = 'Area', name = 'back' }"));
    EXPECT_EQ(level->areas.size(), 3);
    level->removeAreas();
    EXPECT_TRUE(level->areas.empty());
}

TEST_F(LevelCreationTest, AnAddedObjectHearsOnCreateBeforeItJoinsTheGameLayerAndOnLinkAfter) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    // step records the hook's name with the number of objects found at that moment. "create:0"
    // therefore shows the node was not yet in the game layer, and "link:1" shows it had joined.
    lua("steps = {}\n"
        "function step(self, what) steps[#steps + 1] = what .. ':' .. #level:getObjects() end");
    SpriteExt* made = level->add(lua("return { class = 'Object', name = 'till',\n"
                                     "  onCreate = function(self) step(self, 'create') end,\n"
                                     "  onLink = function(self) step(self, 'link') end }"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParent(), level->getGameLayer());
    EXPECT_EQ(lua("return table.concat(steps, ' ')").toString(), "create:0 link:1");
    // Through Lua, the same: "add" answers the object's table.
    EXPECT_EQ(lua("local o = level:add({ class = 'Object', name = 'bell' }); return o.name").toString(), "bell");
}

TEST_F(LevelCreationTest, AddMakesNothingFromBadDescriptionsAndKeepsNothingWithoutAGameLayer) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* name;
        const char* desc;
    };
    // An Area is a known class but not something add accepts. A bare string has no class.
    const Case cases[] = {
        {"no class", "{ name = 'x' }"},
        {"an unknown class", "{ class = 'NoSuchThing' }"},
        {"no level sprite", "{ class = 'Area' }"},
        {"no table", "'Object'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(level->add(lua(std::string("return ") + c.desc)), nullptr);
    }
    // None of the refused descriptions left a child in the game layer.
    EXPECT_EQ(level->getGameLayer()->getFirstChild(), nullptr);

    // A level made without layout has no game layer. add returns null for it and logs why.
    QV::SmartPtr<Level> bare = make("{ class = 'Level' }");
    ASSERT_NE(bare, nullptr);
    platform::sys::ScopedLogCapture log;
    EXPECT_EQ(bare->add(lua("return { class = 'Object', name = 'lost' }")), nullptr);
    EXPECT_NE(log.text().find("no game layer"), std::string::npos) << log.text();
}

TEST_F(LevelCreationTest, TheLevelDurationAddsTheLastTriggersTime) {
    // getDifficultyValue returns its argument unchanged, so closeDelay reaches the duration as
    // written.
    level = laidOut("{ class = 'Level', values = {}, "
                                        "getDifficultyValue = function(self, v) return v end }");
    ASSERT_NE(level, nullptr);
    struct Case {
        const char* name;
        int closeDelay;
        const char* triggers;  // nullptr: no trigger system
        int duration;
    };
    // The triggers' delays add up, so 2000 and 3000 put the last trigger at 5000, and 60000 + 5000
    // gives 65000. An empty system with 60000 gives 59999, and both cases with no close delay give
    // 1.
    const Case cases[] = {
        {"nothing", 0, nullptr, 1},
        {"a last trigger at 5000", 60000, "{ { delay = 2000 }, { delay = 3000 } }", 65000},
        {"an empty trigger system", 60000, "{}", 59999},
        {"an empty system and no close delay", 0, "{}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the case's close delay into level.values through Lua before recomputing.
        lua("level.values.closeDelay = " + std::to_string(c.closeDelay));
        if (c.triggers) {
            const std::string desc = std::string("return { class = 'TriggerSystem', triggers = ") + c.triggers + " }";
            level->createTriggerSystem(lua(desc));
        } else if (level->triggerSystem) {
            level->triggerSystem->setObsolete(true);
            level->triggerSystem = nullptr;
        }
        // Recomputes from the current close delay and trigger system, so a result from the
        // previous case cannot carry over.
        level->resetLevelDuration();
        EXPECT_EQ(level->levelDuration, c.duration);
    }
}

}  // namespace
