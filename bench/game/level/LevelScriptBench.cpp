// What building a level from its description costs, and the objects' idle step that asks the
// level script's tuning rule every frame.
//
// load500Triggers: the level's trigger system made from a description of 500 entries (delays
// chained, every tenth one negative so that it is inserted before later ones, every fifth one a
// table that the level script's "getDifficultyValue" reads), each entry through the level's
// "shouldCreateTrigger" and its two tuning values; items are entries.
// add500VariantDescriptions: 500 object descriptions added to the game layer, each with three
// variants (one hidden by default but shown by a keyword exception, one of an upgrade group, one
// plain) of which the first one shown and of the highest worth is made; items are descriptions.
// The level is made again, untimed, before each batch.
// idleStep200StillObjects: 200 objects standing still with idle animations on, both timeouts 0
// and one entry they cannot play: every frame each one's timer fires and restarts (two tuning
// values through "getDifficultyValue") and its empty list is kept; items are object steps.
// No window and no profile: a Lua state and a registry stand in for the application's.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/AppLuaState.h"
#include "engine/app/EngineClasses.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/TriggerSystem.h"

namespace {

constexpr int kEntries = 500;

QV::ObjectFactory*& registrySlot() {
    static QV::ObjectFactory* slot = nullptr;
    return slot;
}
QV::ObjectFactory* currentRegistry() { return registrySlot(); }

// The Lua state with the engine's class scripts, the registry of the level's classes, both made
// the application's, and the two lists of descriptions as globals.
struct World : benchsupport::AppLuaState {
    World() {
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registrySlot() = registry.get();
        previousRegistry = QV::setNodeFactoryAccessor(&currentRegistry);
        registry->registerFactory("Level", boost::make_shared<QV::NodeFactory<Level>>());
        registry->registerFactory("SpriteExt", boost::make_shared<QV::NodeFactory<SpriteExt>>());
        registry->registerFactory("TriggerSystem", boost::make_shared<QV::NodeFactory<TriggerSystem>>());
        state.runString("triggers = { class = 'TriggerSystem', triggers = {} }\n"
                        "for i = 1, " + std::to_string(kEntries) + " do\n"
                        "  local delay = (i % 10 == 0) and -700 or (i % 7) * 150\n"
                        "  if i % 5 == 0 then delay = { base = delay } end\n"
                        "  triggers.triggers[i] = { trigger = 'spawn' .. i, delay = delay, group = i % 3 }\n"
                        "end\n"
                        "racks = {}\n"
                        "for i = 1, " + std::to_string(kEntries) + " do\n"
                        "  racks[i] = { name = 'rack' .. i, objects = {\n"
                        "    { class = 'SpriteExt', defaultShow = false, showExceptions = { 'winter', 'sale' } },\n"
                        "    { class = 'SpriteExt', upgradeGroup = 'rack' .. (i % 10), upgradeChoice = 'oak' },\n"
                        "    { class = 'SpriteExt', x = i, y = i % 40 } } }\n"
                        "end\n",
                        false);
    }
    ~World() {
        QV::setNodeFactoryAccessor(previousRegistry);
        registrySlot() = nullptr;
    }
    boost::shared_ptr<QV::ObjectFactory> registry;
    QV::NodeFactoryAccessor previousRegistry = nullptr;
};

World& world() {
    static World made;
    return made;
}

// Whether the world is usable; else the benchmark is skipped, saying why.
bool ready(benchmark::State& state) {
    if (world().ready) return true;
    state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
    return false;
}

// A running level with a game layer (no system layer: a replaced trigger system goes at once),
// its script's difficulty rule and trigger filter, and the keyword "sale".
QV::SmartPtr<Level> stage() {
    World& w = world();
    QV::SmartPtr<QV::GameNode> made = w.registry->createFromDescription<QV::GameNode>(w.state.runString(
        "return { class = 'Level', values = {}, valueMultipliers = { spawnDelay = 1 },\n"
        "  getDifficultyValue = function(self, v) if type(v) == 'table' then return v.base end return v end,\n"
        "  shouldCreateTrigger = function(self, name, entry) return entry.group ~= 3 end }",
        false));
    QV::SmartPtr<Level> level(dynamic_cast<Level*>(made.get()));
    level->createLayers(1);
    level->setGameLayer(level->getLayers()[0].get());
    level->showObjectKeywords.push_back("sale");
    return level;
}

void load500Triggers(benchmark::State& state) {
    if (!ready(state)) return;
    QV::SmartPtr<Level> level = stage();
    const QV::LuaVar description = world().state.getGlobals().getField("triggers");
    for (auto _ : state) {
        TriggerSystem* system = level->createTriggerSystem(description);
        benchmark::DoNotOptimize(system->lastTriggerTime());
    }
    if (!level->getTriggerSystem() || level->getTriggerSystem()->getTriggers().size() != kEntries) {
        state.SkipWithError("the triggers were not all made");
    }
    Level::unloadCurrent();
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void add500VariantDescriptions(benchmark::State& state) {
    if (!ready(state)) return;
    const QV::LuaVar racks = world().state.getGlobals().getField("racks");
    QV::SmartPtr<Level> level;
    for (auto _ : state) {
        state.PauseTiming();
        level = stage();
        state.ResumeTiming();
        level->addObjects(racks);
    }
    int made = 0;
    for (QV::GameNode::SiblingIterator it(level->getGameLayer()); *it; it.next()) ++made;
    if (made != kEntries) state.SkipWithError("not every description made its sprite");
    Level::unloadCurrent();
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void idleStep200StillObjects(benchmark::State& state) {
    if (!ready(state)) return;
    constexpr int kObjects = 200;
    QV::SmartPtr<Level> level = stage();
    std::vector<QV::SmartPtr<Object>> objects;
    for (int i = 0; i < kObjects; ++i) {
        QV::SmartPtr<Object> object(new Object());
        level->getGameLayer()->addChild(object.get());
        object->playIdleAnimations = true;
        QV::LuaVar table = object->getLuaTable();
        table.setNamedField("idleAnimations", world().state.runString("return { { a = 'wave', s = 'hum' } }", false));
        objects.push_back(object);
    }
    for (auto _ : state) {
        for (const QV::SmartPtr<Object>& object : objects) object->updateIdleAnimations(16);
    }
    if (objects.front()->idleTimer.time != 0 || !objects.front()->getLuaTable().getField("validIdleAnimations").isTable()) {
        state.SkipWithError("the idle timers did not fire");
    }
    objects.clear();
    Level::unloadCurrent();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

}  // namespace

BENCHMARK(load500Triggers);
BENCHMARK(add500VariantDescriptions);
BENCHMARK(idleStep200StillObjects);
