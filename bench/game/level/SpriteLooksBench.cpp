// What a level sprite's looks cost.
//
// composeSixPartsFirstCall: the name search over a base and five more parts (every ordering of
// every subset: 325 existence tests in the level's index of the section), the cache emptied
// before each call, as for a sprite's first request of a combination.
// composeSixPartsCached: the same list answered from the sprite's cache of composed names.
// advance500AnimatedSprites: one frame of 500 sprites of the game layer, each playing an endless
// 8-frame animation at its own frame time (16 ms frames, so most of them step now and then): the
// sprite tick's expiry of timed values, its animation step and its overhead check.
// shadowAtAnimationStartIn5000Names: the shadow search a sprite runs at each animation start,
// against a section of 5,000 names (the shown name's "_shadow" missing, found one part shorter).
// animationStartIn5000Names: the whole start of an animation in that section (parts, the cached
// name, the image lookup, depth order, shadow and overhead), cycling through four requests.
// No window: the level indexes the names of a resource manager whose kind only names resources.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"

namespace {

constexpr int kNames = 5000;
constexpr int kSprites = 500;

// A resource that only has a name: the level indexes it, nothing loads.
class NameOnly : public QV::ResourceObject {
public:
    void load(QV::ResourceManager*) override { setLoaded(); }
    bool isLoaded() const override { return getLoadedFlag(); }
    static void registerLuaClass(QV::LuaState* state) { registerKindLuaClass(state, "NameOnly"); }
};

QV::ResourceManager*& managerSlot() {
    static QV::ResourceManager* slot = nullptr;
    return slot;
}
QV::ResourceManager* currentManager() { return managerSlot(); }

// The Lua state, the registry and a manager holding section "crowd": 5,000 names, among them the
// girl's animations and some of their shadows.
struct World {
    World() {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("qv-looks-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        state.runFile(QV::utf8string((std::filesystem::path(__FILE__).parent_path() / "../../../data/engine/core.lua")
                                         .lexically_normal()
                                         .string()),
                      false);
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerSharedFactory("NameOnly", boost::make_shared<QV::ResourceFactory<NameOnly>>());
        const std::filesystem::path list = folder / "crowd.lua";
        std::ofstream(list) << "resourceList = {}\n"
                               "local function add(id) resourceList[id] = { class = 'NameOnly', id = id, "
                               "sections = 'crowd' } end\n"
                               "for i = 1, " << kNames - 25 << " do add('extra_' .. i) end\n"
                               "for _, mood in ipairs({ 'happy', 'sad', 'angry' }) do\n"
                               "  add('girl_walk_' .. mood); add('girl_idle_' .. mood)\n"
                               "  add('girl_walk_' .. mood .. '_right'); add('girl_idle_' .. mood .. '_hat_right')\n"
                               "  add('girl_walk_' .. mood .. '_shadow'); add('girl_' .. mood .. '_walk_hat_bag')\n"
                               "end\n"
                               "for _, name in ipairs({ 'girl', 'girl_walk', 'girl_idle', 'girl_shadow', "
                               "'girl_walk_shadow', 'girl_walk_right', 'others_1' }) do add(name) end\n";
        manager = boost::make_shared<QV::ResourceManager>(&state, registry.get());
        manager->addResourceList(QV::utf8string(list.string()));
        manager->loadResourceLists();
        managerSlot() = manager.get();
        previous = QV::setApplicationResourceManagerAccessor(&currentManager);
        std::filesystem::remove_all(folder);
    }
    ~World() {
        QV::setApplicationResourceManagerAccessor(previous);
        managerSlot() = nullptr;
    }
    QV::LuaState state;
    boost::shared_ptr<QV::ObjectFactory> registry;
    boost::shared_ptr<QV::ResourceManager> manager;
    QV::ResourceManagerAccessor previous = nullptr;
};

World& world() {
    static World made;
    return made;
}

// A running level that indexed the world's names, with its game layer.
struct Stage {
    Stage() {
        world();
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
    }
    ~Stage() { Level::unloadCurrent(); }
    QV::SmartPtr<Level> level;
};

// A sprite of the crowd with the girl's base in the game layer.
QV::SmartPtr<SpriteExt> girl(Stage& stage) {
    QV::SmartPtr<SpriteExt> s(new SpriteExt(100.0f, 200.0f));
    s->defaultSection = "crowd";
    stage.level->getGameLayer()->addChild(s.get());
    s->setBaseAnimation("girl");
    return s;
}

// The base and five more parts, as a character's request collects them.
AnimationPartList sixParts() {
    AnimationPartList parts;
    parts.parts = {{"girl", AppearancePart::kBaseFlags},
                   {"happy", 8192u},
                   {"walk", animation_flags::kMandatory | 512u},
                   {"hat", 64u},
                   {"bag", 32u},
                   {"right", 16u}};
    return parts;
}

void composeSixPartsFirstCall(benchmark::State& state) {
    Stage stage;
    QV::SmartPtr<SpriteExt> s = girl(stage);
    const AnimationPartList parts = sixParts();
    bool complete = false;
    for (auto _ : state) {
        s->compositionCache.clear();
        benchmark::DoNotOptimize(s->composeAnimationName(parts, "crowd", complete));
    }
    state.SetItemsProcessed(state.iterations());
}

void composeSixPartsCached(benchmark::State& state) {
    Stage stage;
    QV::SmartPtr<SpriteExt> s = girl(stage);
    const AnimationPartList parts = sixParts();
    bool complete = false;
    s->composeAnimationName(parts, "crowd", complete);
    for (auto _ : state) benchmark::DoNotOptimize(s->composeAnimationName(parts, "crowd", complete));
    state.SetItemsProcessed(state.iterations());
}

void advance500AnimatedSprites(benchmark::State& state) {
    Stage stage;
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(8);
    for (const auto& frame : image->frames) {
        frame->width = frame->fullWidth = 40;
        frame->height = frame->fullHeight = 80;
    }
    std::vector<QV::SmartPtr<SpriteExt>> sprites;
    for (int i = 0; i < kSprites; ++i) {
        QV::SmartPtr<SpriteExt> s(new SpriteExt(float(i % 40) * 25.0f, float(i / 40) * 50.0f, image));
        stage.level->getGameLayer()->addChild(s.get());
        s->currentRecord.cycles = -1;
        s->currentRecord.frameTime = 60 + (i % 7) * 20;
        sprites.push_back(s);
    }
    for (auto _ : state) {
        for (const QV::SmartPtr<SpriteExt>& s : sprites) s->tick(16);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void shadowAtAnimationStartIn5000Names(benchmark::State& state) {
    Stage stage;
    QV::SmartPtr<SpriteExt> s = girl(stage);
    const QV::utf8string shown[] = {"girl_walk_happy_right", "girl_idle_sad_hat_right", "girl_walk", "girl_idle"};
    size_t i = 0;
    for (auto _ : state) {
        s->animationFull = shown[i++ % 4];
        s->updateShadow();
    }
    state.SetItemsProcessed(state.iterations());
}

void animationStartIn5000Names(benchmark::State& state) {
    Stage stage;
    QV::SmartPtr<SpriteExt> s = girl(stage);
    s->allowAutoHorizontalFlip = true;
    s->setAppearance("mood", "happy", 8192u);
    s->setAppearance("dir", "left", 16u);
    const char* requests[] = {"walk", "idle", "walk", "wave"};
    size_t i = 0;
    for (auto _ : state) s->playAnimation(requests[i++ % 4], -1, Animation::kStay, 100, false);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(composeSixPartsFirstCall);
BENCHMARK(composeSixPartsCached);
BENCHMARK(advance500AnimatedSprites);
BENCHMARK(shadowAtAnimationStartIn5000Names);
BENCHMARK(animationStartIn5000Names);
