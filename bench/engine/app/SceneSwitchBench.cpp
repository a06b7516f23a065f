// A scene switch that tears down the scene left: a scene of 5,000 sprites (50 groups of 99
// under 50 plain nodes) with a running alpha tween on every sprite in its animation root is left
// for a small scene and removed in the same frame. Timed: the frames that complete it (the scene
// manager's update, the tick and the purge, as the task manager orders them), until the scene,
// its nodes and its animations are gone. The scene is rebuilt and made current untimed. No
// scripts and no window.
#include <benchmark/benchmark.h>

#include <boost/shared_ptr.hpp>

#include <memory>

#include "engine/app/TaskPurge.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/WeakPtr.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"

namespace {

constexpr int kBranches = 50;
constexpr int kSpritesPerBranch = 99;
constexpr int kNodes = kBranches * (kSpritesPerBranch + 1);  // 5,000
constexpr int kLongMs = 1 << 30;                             // outlasts any run
constexpr int32_t kFrameMs = 16;

QV::AnimTree* benchTree = nullptr;
QV::SceneManager* benchManager = nullptr;
QV::AnimTree* currentTree() { return benchTree; }
QV::SceneManager* currentManager() { return benchManager; }

// The trees, the scene manager and the two tasks of an application, made the application's for
// one benchmark so that destroyed nodes reach the animation tree.
class Rig {
public:
    Rig()
        : gameTree(new QV::GameTree(nullptr)),
          animTree(new QV::AnimTree()),
          tick(gameTree, animTree, nullptr),
          purge(gameTree, animTree) {
        animTree->setTree(animTree);
        manager = std::make_unique<QV::SceneManager>(gameTree.get(), animTree.get(), nullptr, nullptr, nullptr);
        benchTree = animTree.get();
        benchManager = manager.get();
        previousTree = QV::setApplicationAnimTreeAccessor(&currentTree);
        previousManager = QV::setApplicationSceneManagerAccessor(&currentManager);
        home = manager->registerScene("home", QV::SmartPtr<QV::Scene>(new QV::Scene(manager.get())));
    }
    ~Rig() {
        QV::setApplicationSceneManagerAccessor(previousManager);
        QV::setApplicationAnimTreeAccessor(previousTree);
        manager.reset();
        benchManager = nullptr;
        benchTree = nullptr;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void frame() {
        manager->update(kFrameMs);
        tick.update(kFrameMs);
        purge.update(kFrameMs);
    }

    // A new big scene, current and active, its tweens started; false when it did not get there.
    bool buildBigScene() {
        QV::SmartPtr<QV::Scene> scene(new QV::Scene(manager.get()));
        for (int b = 0; b < kBranches; ++b) {
            QV::GameNode* branch = scene->addChild(new QV::GameNode());
            boost::shared_ptr<QV::ModifierGroup> group = QV::addSceneAnimation(scene.get(), "tweens");
            for (int s = 0; s < kSpritesPerBranch; ++s) {
                QV::GameNode* sprite = branch->addChild(new QV::Sprite());
                boost::shared_ptr<QV::ModifierAlpha> tween(new QV::ModifierAlpha(0.0f, 1.0f, kLongMs));
                tween->setClient(sprite);
                group->add(tween);
            }
        }
        big = scene.get();
        manager->registerScene("big", scene);
        manager->gotoScene(scene);
        frame();
        frame();
        return manager->getRunningScene() == scene.get() && scene->getSceneState() == QV::Scene::kStateActive;
    }

    // Asks for the switch to the small scene and removes the big one.
    void requestTeardown() {
        manager->gotoScene(QV::SmartPtr<QV::Scene>(home));
        manager->removeScene(big.lock().get());
    }
    bool bigSceneGone() const { return big.expired() && home->getSceneState() == QV::Scene::kStateActive; }

    int modifierCount() const { return countModifiers(*animTree); }

private:
    static int countModifiers(const QV::Modifier& modifier) {
        int count = 1;
        if (auto* group = dynamic_cast<const QV::ModifierGroup*>(&modifier)) {
            for (const QV::ModifierPtr& member : group->getContents()) count += countModifiers(*member);
        }
        for (const QV::ModifierPtr& next : modifier.getChildren()) count += countModifiers(*next);
        return count;
    }

    QV::SmartPtr<QV::GameTree> gameTree;
    boost::shared_ptr<QV::AnimTree> animTree;
    QV::TaskTickUpdate tick;
    QV::TaskPurge purge;
    std::unique_ptr<QV::SceneManager> manager;
    QV::AnimTreeAccessor previousTree = nullptr;
    QV::SceneManagerAccessor previousManager = nullptr;
    QV::Scene* home = nullptr;
    QV::WeakPtr<QV::Scene> big;
};

void switchTearingDownScene(benchmark::State& state) {
    Rig rig;
    const int idleModifiers = rig.modifierCount();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!rig.buildBigScene()) {
            state.SkipWithError("the big scene did not become active");
            break;
        }
        state.ResumeTiming();
        rig.requestTeardown();
        // One frame switches and purges; a second is allowed for what the first leaves.
        for (int i = 0; i < 2 && !rig.bigSceneGone(); ++i, ++frames) rig.frame();
        state.PauseTiming();
        if (!rig.bigSceneGone()) {
            state.SkipWithError("the big scene outlived its switch");
            break;
        }
        rig.frame();
        if (rig.modifierCount() != idleModifiers) {
            state.SkipWithError("animations of the big scene outlived it");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(switchTearingDownScene)->Unit(benchmark::kMillisecond);

}  // namespace
