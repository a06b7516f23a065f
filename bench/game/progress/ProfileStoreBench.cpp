// Ten full profiles (5,000 shown animations each, upgrades, statistics, shift records) through
// the profile store: written to "players.dtt" (records, serialising, the atomic save) and read
// back (the data-only loader, the records, the level selection). Also the records alone, into and
// out of Lua tables, without the file. An application on the engine's scripts only, in a
// temporary folder; no window.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/TextFiles.h"
#include "engine/app/Application.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "game/progress/KavPlayer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProfiles = 10;
constexpr int kAnimations = 5000;

class BenchApp : public QV::Application {
public:
    explicit BenchApp(std::string folder) : Application("script/Application.lua"), folder(std::move(folder)) {}
    QV::utf8string getSavedDataDirectory() override { return QV::utf8string(folder); }
    void registerClasses() override {
        Application::registerClasses();
        if (QV::ObjectFactory* registry = getObjectFactory()) KavPlayer::registerFactory(*registry);
    }
    std::string folder;
};

using benchsupport::readAll;
using benchsupport::writeAll;

// The application with ten profiles in its store, made once for all benchmarks.
class Rig {
public:
    Rig() {
        const fs::path source = fs::path(__FILE__).parent_path() / "../../../data/engine/core.lua";
        std::string core = readAll(source);
        if (core.empty()) return;
        char pattern[] = "/tmp/qv-progress-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        writeAll(root / "work/engine/core.lua", core);
        writeAll(root / "work/script/Application.lua",
                 "return { { name = 'Random', seed = { value = 5 } }, { name = 'TaskManager' }, { name = 'PlayerManager' } }");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home/data").c_str(), 1);
        setenv("QV_MESSAGE_BOX", "log", 1);
        fs::current_path(root / "work");
        app = std::make_unique<BenchApp>((root / "saves").string());
        app->init();
        for (int i = 0; i < kProfiles; ++i) {
            auto profile = boost::make_shared<KavPlayer>(QV::utf8string("Player " + std::to_string(i)));
            for (int a = 0; a < kAnimations; ++a) {
                profile->seenAnimations.insert(QV::utf8string("_anim" + std::to_string(a) + "_1_2_3"));
            }
            for (int u = 0; u < 20; ++u) profile->upgrade(QV::utf8string("upgrade" + std::to_string(u))).status["a"] = 2;
            profile->gameStats.hof.push_back("vase");
            profile->designedcloths.push_back("dress");
            players().addPlayer(profile, false);
        }
    }
    ~Rig() {
        app.reset();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    bool ready() const { return app && app->getPlayerManager() && app->getPlayerManager()->players.size() == kProfiles; }
    QV::PlayerManager& players() { return *app->getPlayerManager(); }

    fs::path root;
    std::unique_ptr<BenchApp> app;
};

Rig& rig() {
    static Rig made;
    return made;
}

void BM_SaveTenProfiles(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ready()) {
        state.SkipWithError("no application (engine/core.lua not found)");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(r.players().save(false));
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_SaveTenProfiles)->Unit(benchmark::kMillisecond);

void BM_LoadTenProfiles(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ready() || !r.players().save(false)) {
        state.SkipWithError("no application or no saved file");
        return;
    }
    // Kept aside so that the store's list can be emptied before each load.
    auto kept = r.players().players;
    for (auto _ : state) {
        state.PauseTiming();
        r.players().current.reset();
        r.players().players.clear();
        state.ResumeTiming();
        r.players().load();
        benchmark::DoNotOptimize(r.players().players.size());
    }
    r.players().current.reset();
    r.players().players = kept;
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_LoadTenProfiles)->Unit(benchmark::kMillisecond);

// The records alone: each profile writes its table and a new profile reads it.
void BM_RecordsIntoAndOutOfTables(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ready()) {
        state.SkipWithError("no application (engine/core.lua not found)");
        return;
    }
    QV::LuaState* lua = r.app->getLuaState();
    for (auto _ : state) {
        for (const auto& profile : r.players().players) {
            QV::LuaVar record = lua->newTable();
            profile->save(record);
            auto back = boost::make_shared<KavPlayer>();
            back->setup(record);
            benchmark::DoNotOptimize(back->seenAnimations.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_RecordsIntoAndOutOfTables)->Unit(benchmark::kMillisecond);

}  // namespace
