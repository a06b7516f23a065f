// The game's start.
//
// startupToFirstFrame: the program's start on the demo data, from the application's construction
// through its whole start-up (scripts, window, renderer, resources, the first scene requested) to
// the end of its first frame, then its release. Needs a display (xvfb-run -a
// build/bin/game_app_bench); without one it is skipped with an error line. The saved data goes to
// a private folder.
//
// registerClasses: the engine's classes, then the game's rows, into a new registry on a new Lua
// state that has run the engine's class machinery, their Lua classes included (the state's set-up
// is not timed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "game/app/GameClasses.h"
#include "game/app/KavApp.h"

namespace {

namespace fs = std::filesystem;

// The demo data beside this file's sources.
fs::path dataFolder() { return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "data"; }

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void startupToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display");
        return;
    }
    char folder[] = "/tmp/qv-startup-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no private folder for the saved data");
        return;
    }
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path start = fs::current_path();
    fs::current_path(dataFolder());
    for (auto _ : state) {
        auto app = std::make_unique<KavApp>();
        app->init();
        if (!app->isRunning() || !app->getTaskManager()) {
            state.SkipWithError("the demo did not start");
            break;
        }
        app->getTaskManager()->updateTasks(16);
        app.reset();
    }
    fs::current_path(start);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(startupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void registerClasses(benchmark::State& state) {
    const std::string core = readText(dataFolder() / "engine" / "core.lua");
    for (auto _ : state) {
        state.PauseTiming();
        auto lua = std::make_unique<QV::LuaState>();
        lua->runString(QV::utf8string(core), false);
        auto registry = std::make_unique<QV::ObjectFactory>(lua.get());
        state.ResumeTiming();
        QV::registerEngineClasses(*registry, lua.get());
        registerGameFactories(*registry);
        state.PauseTiming();
        registry.reset();
        lua.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(registerClasses)->Unit(benchmark::kMicrosecond);

}  // namespace
