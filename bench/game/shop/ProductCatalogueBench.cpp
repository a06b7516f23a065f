// The product catalogue's build, its rebuild for a fallback design and its bracketed lookups.
//
// catalogueBuild: a level whose game layer holds 60 objects, each offering one ingredient
// ("part0" .. "part59") through a Lua listing; 200 candidates of 4 components each, every one
// covered. One iteration is one build (the listings called, every candidate walked against the
// ingredients, the sort).
// fallbackRebuilds: the same level; one iteration is 100 builds, as a shift start that appends a
// fallback design to each of 100 empty slots rebuilds once per design.
// bracketedLookups: a built catalogue of 200 names; one iteration is 10,000 lookups of names with
// an annotation ("name[2]"), each missing exactly and found once stripped.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/AppLuaState.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/shop/ProductCatalogue.h"

namespace {

constexpr int kCandidates = 200;
constexpr int kIngredients = 60;
constexpr int kComponents = 4;
constexpr int kRebuilds = 100;
constexpr int kLookups = 10000;

// The Lua state with the engine's class scripts, made the application's, and a level with the
// offering objects; the candidates.
struct Shop : benchsupport::AppLuaState {
    Shop() {
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        for (int i = 0; i < kIngredients; ++i) {
            QV::SmartPtr<Object> object(new Object());
            QV::LuaVar table = object->getLuaTable();
            table["listPossibleIngredients"] =
                state.runString("return function() return { 'part" + std::to_string(i) + "' } end", false);
            level->getGameLayer()->addChild(object.get());
        }
        for (int i = 0; i < kCandidates; ++i) {
            std::string name;
            for (int c = 0; c < kComponents; ++c) {
                name += (c == 0 ? "" : (c % 2 ? "+" : "#")) + std::string("part") +
                        std::to_string((i + c * 7) % kIngredients) + ".v" + std::to_string(i);
            }
            candidates.push_back(QV::utf8string(name));
        }
    }
    ~Shop() {
        level = nullptr;
        Level::unloadCurrent();
    }
    QV::SmartPtr<Level> level;
    QV::QVVector<QV::utf8string> candidates;
};

void catalogueBuild(benchmark::State& state) {
    Shop shop;
    if (!shop.ready) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    ProductCatalogue catalogue;
    for (auto _ : state) {
        catalogue.build(*shop.level, shop.candidates, {}, 0, QV::LuaVar(), false);
        benchmark::DoNotOptimize(catalogue.getEntries().size());
    }
    if (catalogue.getEntries().size() != kCandidates) state.SkipWithError("not every candidate was covered");
    state.SetItemsProcessed(state.iterations() * kCandidates);
}

void fallbackRebuilds(benchmark::State& state) {
    Shop shop;
    if (!shop.ready) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    ProductCatalogue catalogue;
    QV::QVVector<QV::utf8string> designs;
    for (int i = 0; i < kRebuilds; ++i) designs.push_back(QV::utf8string("design" + std::to_string(i)));
    for (auto _ : state) {
        for (int i = 1; i <= kRebuilds; ++i) {
            catalogue.build(*shop.level, shop.candidates, designs, i, QV::LuaVar(), false);
        }
        benchmark::DoNotOptimize(catalogue.getEntries().size());
    }
    state.SetItemsProcessed(state.iterations() * kRebuilds);
}

void bracketedLookups(benchmark::State& state) {
    ProductCatalogue catalogue;
    QV::QVVector<QV::utf8string> names;
    for (int i = 0; i < kCandidates; ++i) {
        catalogue.add(QV::utf8string("product" + std::to_string(i)));
        names.push_back(QV::utf8string("product" + std::to_string(i) + "[2]"));
    }
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) found += catalogue.isValidProduct(names[i % kCandidates], false) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

}  // namespace

BENCHMARK(catalogueBuild);
BENCHMARK(fallbackRebuilds);
BENCHMARK(bracketedLookups);
