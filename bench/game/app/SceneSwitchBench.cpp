// The way into a level.
//
// menuToGame: one switch from the menu to the in-level scene whose level holds 2,000 nodes (100
// groups of a sprite and 19 sprites below it), at 16 ms frames from the request until the level
// scene is current: the level script run, the level built from its description below its
// backdrop, the scene shown. Going back to the menu (and the old level's release) is not timed.
// The application runs without a window in a private work folder with its own small scripts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/TaskManager.h"
#include "engine/saves/PlayerManager.h"
#include "engine/scene/GameNode.h"
#include "engine/ui/SceneManager.h"
#include "game/app/GameScene.h"
#include "game/app/KavApp.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "tests/support/NodeCount.h"

namespace {

namespace fs = std::filesystem;

fs::path dataFolder() { return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "data"; }

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const char* kScenes = R"(
scenes.splash = { class = "Scene" }
scenes.menu = { class = "MenuScene" }
scenes.game = { class = "GameScene" }
dialogs.dialog_day_browser = { class = "Dialog", width = 600, height = 300 }
episodeLevels = { { room = "shop", shifts = { { { "big.lua" } } } } }
)";

// 100 groups of 20 nodes: 2,000 nodes below the level.
const char* kLevel = R"(
local groups = {}
for g = 1, 100 do
    local children = {}
    for i = 1, 19 do
        children[i] = { class = "Sprite", name = "part" .. i, x = i * 4, y = (i % 5) * 6, width = 4, height = 4 }
    end
    groups[g] = { class = "Sprite", name = "group" .. g, x = (g % 10) * 90, y = math.floor(g / 10) * 70,
                  children = children }
end
-- The two hooks the level calls whether they exist or not: a missing one would log on every switch.
levelDesc = { class = "KavLevel", values = { closeDelay = 60000 }, children = groups,
              onLevelInitialized = function() end, onProductsInitialized = function() end }
)";

const char* kApplication =
    "return { { name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/scenes.lua' } } }, "
    "{ name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'SceneManager' }, { name = 'PlayerManager' } }";

// Frames of 16 ms until the scene is the one running, at most `limit`.
bool runUntilCurrent(KavApp& app, QV::Scene* scene, int limit) {
    QV::SceneManager* scenes = app.getSceneManager();
    for (int i = 0; i < limit; ++i) {
        if (scenes->getRunningScene() == scene && !scenes->getPendingScene()) return true;
        app.getTaskManager()->updateTasks(16);
    }
    return scenes->getRunningScene() == scene;
}

void menuToGame(benchmark::State& state) {
    char folder[] = "/tmp/qv-switch-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no private work folder");
        return;
    }
    const fs::path work(folder);
    {
        std::ifstream core(dataFolder() / "engine" / "core.lua", std::ios::binary);
        std::ostringstream text;
        text << core.rdbuf();
        writeText(work / "engine" / "core.lua", text.str());
    }
    writeText(work / "script" / "scenes.lua", kScenes);
    writeText(work / "script" / "levels" / "big.lua", kLevel);
    writeText(work / "script" / "Application.lua", kApplication);
    fs::create_directories(work / "data-home");
    setenv("XDG_DATA_HOME", (work / "data-home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const fs::path start = fs::current_path();
    fs::current_path(work);
    {
        auto app = std::make_unique<KavApp>();
        app->init();
        QV::SceneManager* scenes = app->isRunning() ? app->getSceneManager() : nullptr;
        QV::PlayerManager* players = app->getPlayerManager();
        if (!scenes || !players) {
            state.SkipWithError("the application did not start");
        } else {
            auto player = boost::make_shared<KavPlayer>("Bench");
            players->addPlayer(player, true);
            for (auto _ : state) {
                state.PauseTiming();
                player->selectLevel(1, 1, 1);
                QV::SmartPtr<QV::Scene> menu(scenes->addScene("menu"));
                scenes->gotoScene(menu);
                const bool inMenu = menu && runUntilCurrent(*app, menu.get(), 20);
                // The previous level scene goes in these frames, not in the timed switch.
                for (int i = 0; i < 3; ++i) app->getTaskManager()->updateTasks(16);
                state.ResumeTiming();
                QV::SmartPtr<QV::Scene> game(scenes->addScene("game"));
                scenes->gotoScene(game);
                const bool inGame = game && runUntilCurrent(*app, game.get(), 20);
                state.PauseTiming();
                auto* level = dynamic_cast<GameScene*>(game.get());
                if (!inMenu || !inGame || !level || !level->getLevel()) {
                    state.SkipWithError("the level scene did not come up with its level");
                    break;
                }
                state.counters["levelNodes"] = static_cast<double>(testsupport::countNodes(level->getLevel()) - 1);
                state.ResumeTiming();
            }
        }
        app.reset();
    }
    fs::current_path(start);
    std::error_code ignored;
    fs::remove_all(work, ignored);
}
BENCHMARK(menuToGame)->Unit(benchmark::kMillisecond);

}  // namespace
