// Going from the menu into a level and back many times leaves nothing behind: after a warm-up
// visit, a hundred more at a fixed frame time end with the same number of nodes in the game
// tree, Lua registry references, live textures, loaded sounds, listed sound loops and scenes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <lua.hpp>
#include <stdlib.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceSection.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/SceneManager.h"
#include "game/app/GameScene.h"
#include "game/app/MenuScene.h"
#include "game/dialogs/DialogDayBrowser.h"
#include "game/dialogs/GameFlow.h"
#include "game/progress/KavPlayer.h"
#include "support/NodeCount.h"
#include "tests/game/app/KavSceneTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The menu with its day browser (image buttons) and the level scene; both switches pass through
// a fade, as in the game. The level holds image sprites and a sound node; its script starts a
// loop.
const char* kCycleScript = R"(
scenes.menu = { class = "MenuScene" }
scenes.game = { class = "GameScene" }
scenes.defaultTransition = { class = "FadeBlackTransition", name = "defaultTransition", time = 160 }
dialogs.dialog_day_browser = { class = "DialogDayBrowser", width = 600, height = 300,
    dayButton = { class = "Button", width = 80, height = 30, image = "button", section = "ui" } }
dialogs.main_menu = { class = "MenuDialog" }
texts.DAY = "Day %d"
episodeLevels = { { room = "shop", shifts = { { { "cycle.lua" } } } } }
)";

const char* kLevelScript = R"(
QV.loopSound("chime")
levelDesc = { class = "KavLevel", values = { closeDelay = 60000 },
    getDifficultyValue = function(self, e) return e end, children = {
    { class = "Sprite", name = "lamp", x = 10, y = 10, image = "lamp:shop" },
    { class = "Sprite", name = "rug", x = 100, y = 10, image = "rug:shop" },
    { class = "SoundNode", name = "blip", sound = "blip" },
} }
)";

const char* kResourceList = R"(resourceList = {
    { class = "Image", id = "button", file = "images/button.png", sections = "ui", cols = 4, frames = 4 },
    { class = "Image", id = "lamp", file = "images/lamp.png", sections = "shop", cols = 4, frames = 4 },
    { class = "Image", id = "rug", file = "images/rug.jpg", sections = "shop" },
    { class = "Sound", id = "chime", file = "sounds/chime.ogg", sections = "sounds" },
    { class = "Sound", id = "blip", file = "sounds/blip.ogg", sections = "sounds" },
    { class = "Stream", id = "MUSIC_menu", file = "sounds/music-loop.ogg", sections = "music" },
})";

const char* kComponents =
    "{ name = 'GameWindow', width = 320, height = 240, fullScreen = false }, { name = 'Renderer' }, "
    "{ name = 'SettingsManager' }, { name = 'SoundManager' }, { name = 'ResourceManager', file = 'list.lua' }, ";

// What a visit could leave behind.
struct Counts {
    size_t nodes = 0;
    size_t registryRefs = 0;
    size_t textures = 0;
    size_t loadedSounds = 0;
    size_t soundLoops = 0;  // channels the sound manager lists as loops, under any name
    size_t scenes = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{ nodes " << c.nodes << ", registry references " << c.registryRefs << ", textures " << c.textures
               << ", loaded sounds " << c.loadedSounds << ", sound loops " << c.soundLoops << ", scenes " << c.scenes << " }";
}

// Lua 5.1 keeps released reference slots on a free list that starts at slot 0; the references
// in use are the array part less that list.
size_t countRegistryRefs(lua_State* L) {
    const size_t length = lua_objlen(L, LUA_REGISTRYINDEX);
    size_t free = 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, 0);
    int slot = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    while (slot > 0 && free <= length) {
        ++free;
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
        slot = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
        lua_pop(L, 1);
    }
    return length - free;
}

class SceneCycleTest : public kavtest::SceneVisitTest {
protected:
    void SetUp() override {
        // The renderer needs a display mode, which SDL's offscreen driver does not report.
        const bool display = std::getenv("DISPLAY") != nullptr;
        if (display && SDL_WasInit(SDL_INIT_VIDEO) == 0) setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        kavtest::SceneVisitTest::SetUp();
        if (!display) GTEST_SKIP() << "needs a display";
        const fs::path data = fs::path(QV_SOURCE_DIR) / "data";
        for (const char* file : {"images/button.png", "images/lamp.png", "images/rug.jpg", "sounds/chime.ogg",
                                 "sounds/blip.ogg", "sounds/music-loop.ogg"}) {
            if (!fs::exists(data / file)) GTEST_SKIP() << "the demo's art and sounds are not built";
            fs::create_directories((fs::path(dir.path()) / file).parent_path());
            fs::copy_file(data / file, fs::path(dir.path()) / file);
        }
        write("script/scenes.lua", std::string(kavtest::kScenesScript) + kCycleScript);
        write("script/levels/cycle.lua", kLevelScript);
        write("list.lua", kResourceList);
        startWith(std::string(kComponents) + kavtest::kSceneComponents + ", { name = 'PlayerManager' }");
        ASSERT_TRUE(app->isRunning());
        if (!app->getRenderer()) GTEST_SKIP() << "no renderer on this display";
        player = boost::make_shared<KavPlayer>("Ann");
        app->getPlayerManager()->addPlayer(player, true);
        visit("menu");
    }
    void TearDown() override {
        player.reset();
        kavtest::SceneVisitTest::TearDown();
    }

    // Frames of 16 ms until the named scene is current with no switch or fade under way, then a
    // few more so that what the switch left goes.
    void settleIn(const std::string& name) {
        QV::SceneManager* scenes = app->getSceneManager();
        for (int i = 0; i < 600; ++i) {
            QV::Scene* current = scenes->getCurrentScene();
            if (current && current->getName().str() == name && !scenes->getTransition() && !scenes->getPendingScene() &&
                scenes->getRunningScene() == current) {
                frames(3);
                return;
            }
            frames(1);
        }
        FAIL() << "\"" << name << "\" never became current";
    }
    // Day 1 through the menu's day browser, then back through the game's own way out.
    void cycle() {
        auto* browser =
            dynamic_cast<DialogDayBrowser*>(currentScene()->findDialog(MenuScene::kDayBrowser).get());
        ASSERT_NE(browser, nullptr);
        ASSERT_FALSE(browser->getDayButtons().empty());
        browser->startLevel(1, 1);
        settleIn("game");
        if (HasFatalFailure()) return;
        auto* game = dynamic_cast<GameScene*>(currentScene());
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->getLevel(), nullptr);
        // A loop the level starts while it plays (the one its script starts ends with the switch).
        lua("QV.loopSound('chime')");
        inGame = count();
        getGameFlow()->returnToMenu(game);
        settleIn("menu");
    }

    Counts count() {
        Counts c;
        c.nodes = testsupport::countNodes(app->getGameTree());
        c.registryRefs = countRegistryRefs(QV::LuaState::getRawState(app->getLuaState()));
        for (const auto& image : app->getRenderer()->registry) c.textures += image.expired() ? 0 : 1;
        std::set<const QV::ResourceObject*> seen;
        QV::ResourceManager* resources = app->getResourceManager();
        for (const QV::utf8string& name : resources->sectionNames()) {
            for (const auto& resource : resources->findSection(name)->getResources()) {
                const bool sound = dynamic_cast<QV::iSoundResource*>(resource.get()) ||
                                   dynamic_cast<QV::iStreamResource*>(resource.get());
                if (sound && resource->isLoaded() && seen.insert(resource.get()).second) ++c.loadedSounds;
            }
        }
        for (const auto& [name, channels] : app->getSoundManager()->getLoops()) c.soundLoops += channels.size();
        c.scenes = app->getSceneManager()->getScenes().size();
        return c;
    }

    boost::shared_ptr<KavPlayer> player;
    Counts inGame;  // counted in the level scene of the latest visit
};

TEST_F(SceneCycleTest, AHundredVisitsOfALevelFromTheMenuLeaveNothingBehind) {
    cycle();  // the warm-up: first loads, caches and lazily made state
    if (HasFatalFailure()) return;
    const Counts before = count();
    EXPECT_GT(before.textures, 0u) << "the menu's buttons are drawn from textures";
    // What is counted does come and go with the level.
    EXPECT_GT(inGame.nodes, before.nodes);
    EXPECT_GT(inGame.textures, before.textures);
    EXPECT_GT(inGame.loadedSounds, before.loadedSounds);
    EXPECT_GT(inGame.soundLoops, before.soundLoops) << "the level's loop";

    for (int i = 0; i < 100; ++i) {
        cycle();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "in visit " << i + 2;
            return;
        }
    }
    EXPECT_EQ(count(), before);
}

}  // namespace
