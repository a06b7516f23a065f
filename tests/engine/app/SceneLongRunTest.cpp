// A long run of scene switches with open dialogs and running animations, plain and through the
// fade-to-black transition, with a scene made and removed every round: whatever a round makes
// (nodes, dialogs, scenes, transitions, animations, Lua objects, heap blocks such as the weak
// blocks of nodes) must be gone again when the round is over.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "support/NodeCount.h"
#include "tests/engine/app/SceneTestSupport.h"

namespace QV {
namespace {

// Live instances of the probe classes below: a node kept alive by anything (a list, a Lua
// table, a modifier, a reference cycle) counts here whether or not it is still in the tree.
struct LiveCounts {
    int scenes = 0;
    int dialogs = 0;
    int sprites = 0;
    int transitions = 0;
};
LiveCounts gLive;

class ProbeScene : public Scene {
public:
    explicit ProbeScene(SceneManager* manager) : Scene(manager) { ++gLive.scenes; }
    ~ProbeScene() override { --gLive.scenes; }
};

class ProbeDialog : public Dialog {
public:
    explicit ProbeDialog(SceneManager* manager) : Dialog(manager) { ++gLive.dialogs; }
    ~ProbeDialog() override { --gLive.dialogs; }
};

class ProbeSprite : public Sprite {
public:
    ProbeSprite() { ++gLive.sprites; }
    ~ProbeSprite() override { --gLive.sprites; }
};

class ProbeFade : public SceneTransitionFadeBlack {
public:
    explicit ProbeFade(SceneManager* manager) : SceneTransitionFadeBlack(manager) { ++gLive.transitions; }
    ~ProbeFade() override { --gLive.transitions; }
};

// A: the home scene; B: left plainly; C: made for one round, left through the fade with its
// dialogs still open and a long animation running, then removed. Every scene keeps one dialog
// D for good (opened again at each show) and opens a fresh E at each show, which A and B remove
// again when hidden. Every activation starts an animation on the scene's "spin" sprite.
constexpr const char* kDescriptions = R"lua(
dialogs.D = { class = "ProbeDialog", components = { { class = "ProbeSprite", name = "ok" },
                                                    { class = "ProbeSprite", name = "cancel" } } }
dialogs.E = { class = "ProbeDialog", components = { { class = "ProbeSprite" } } }
local function probeScene(animMs, removeE)
    return {
        class = "ProbeScene",
        components = { { class = "ProbeSprite", name = "spin" }, { class = "ProbeSprite" },
                       { class = "ProbeSprite" } },
        onShow = function(self)
            self.d = self.d or self:createDialog("D")
            self:openDialog(self.d)
            self.e = self:createDialog("E")
            self:openDialog(self.e)
        end,
        onHide = function(self)
            if removeE then self:removeDialog(self.e) end
            self.e = nil
        end,
        onActivate = function(self)
            local spin = self:child("spin")
            spin:beginAnimation()
            spin:addSequentialAnimation(1, { x = 100, duration = animMs })
        end,
    }
end
scenes.A = probeScene(200, true)
scenes.B = probeScene(200, true)
scenes.C = probeScene(1000000, false)
scenes.T = { class = "ProbeFade", time = 100, showDelay = 0, showTime = 100,
             children = { { class = "Label", name = "LOADING_LABEL", text = "Loading" },
                          { class = "ProbeSprite", name = "LOADING_SPRITE" } } }
)lua";

int countModifiers(const Modifier& modifier) {
    int count = 1;
    if (auto* group = dynamic_cast<const ModifierGroup*>(&modifier)) {
        for (const ModifierPtr& member : group->getContents()) count += countModifiers(*member);
    }
    for (const ModifierPtr& next : modifier.getChildren()) count += countModifiers(*next);
    return count;
}

// The bytes of the C heap in use, 0 where unknown. The allocator counts freed small blocks
// parked in its per-thread cache as in use; taking as many of every cached size as the cache
// holds (7) before reading makes that part the same at every reading.
size_t heapInUse() {
#if defined(__GLIBC__)
    constexpr size_t kCacheDepth = 7;
    std::vector<void*> taken;
    taken.reserve(64 * kCacheDepth);
    for (size_t chunk = 32; chunk <= 1040; chunk += 16) {
        for (size_t i = 0; i < kCacheDepth; ++i) taken.push_back(std::malloc(chunk - 8));
    }
    const size_t bytes = mallinfo2().uordblks;
    for (void* block : taken) std::free(block);
    return bytes;
#else
    return 0;
#endif
}

// What one round leaves behind.
struct Census {
    int treeNodes = 0;
    int modifiers = 0;
    int scenesListed = 0;
    int scenesAttached = 0;
    int dialogsOfA = 0;
    LiveCounts live;
    double luaKb = 0.0;
    size_t heapBytes = 0;  // the C++ heap in use (weak blocks, control blocks, nodes); 0 unknown

    std::string describe() const {
        return "tree nodes " + std::to_string(treeNodes) + ", modifiers " + std::to_string(modifiers) +
               ", scenes listed " + std::to_string(scenesListed) + ", attached " + std::to_string(scenesAttached) +
               ", dialogs of A " + std::to_string(dialogsOfA) + ", live scenes " + std::to_string(live.scenes) +
               ", dialogs " + std::to_string(live.dialogs) + ", sprites " + std::to_string(live.sprites) +
               ", transitions " + std::to_string(live.transitions) + ", Lua KB " + std::to_string(luaKb) +
               ", heap " + std::to_string(heapBytes);
    }
};

class SceneLongRunTest : public scenetest::SceneAppTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        // No tracker: its queue of screen views is not the scenes' to empty.
        start("{ name = 'GameTree' }, { name = 'Lua' }, { name = 'AnimTree' }, { name = 'TaskManager' }, "
              "{ name = 'InputHandler' }, { name = 'SceneManager' }");
        ASSERT_NE(manager, nullptr);
        ObjectFactory* registry = app->getObjectFactory();
        ASSERT_NE(registry, nullptr);
        registry->registerFactory("ProbeScene", boost::make_shared<NodeFactory<ProbeScene, SceneManager>>(manager));
        registry->registerFactory("ProbeDialog", boost::make_shared<NodeFactory<ProbeDialog, SceneManager>>(manager));
        registry->registerFactory("ProbeSprite", boost::make_shared<NodeFactory<ProbeSprite>>());
        registry->registerFactory("ProbeFade", boost::make_shared<NodeFactory<ProbeFade, SceneManager>>(manager));
        lua(kDescriptions);
    }

    void TearDown() override {
        SceneAppTest::TearDown();
        EXPECT_EQ(gLive.scenes + gLive.dialogs + gLive.sprites + gLive.transitions, 0)
            << "probes alive after the application ended";
        gLive = LiveCounts();
    }

    // One switch asked from Lua, run until the target is active.
    void switchTo(const char* name, bool fade) {
        if (fade) lua("QV.setTransition('T')");
        lua(std::string("QV.gotoScene('") + name + "')");
        ASSERT_TRUE(runUntilActive(name, 200, kFrameMs)) << "to " << name << (fade ? " through the fade" : "");
    }

    // A to B plainly, B to a new C and C back to A through the fade, C removed, some idle frames.
    void round() {
        switchTo("B", false);
        frames(2, kFrameMs);
        lua("QV.createScene('C')");
        switchTo("C", true);
        frames(2, kFrameMs);
        switchTo("A", true);
        manager->removeScene(scene("C"));
        frames(10, kFrameMs);
    }

    Census census() {
        // Lua first: its collection may release the last hold on C++ objects.
        lua("collectgarbage('collect')");
        Census c;
        c.luaKb = lua("return collectgarbage('count')").toNumber();
        c.treeNodes = int(testsupport::countNodes(app->getGameTree()));
        c.modifiers = countModifiers(*app->getAnimTree());
        c.scenesListed = manager->getScenes().size();
        for (GameNode* child = manager->getScenesNode()->getFirstChild(); child; child = child->getSibling()) {
            ++c.scenesAttached;
        }
        c.dialogsOfA = scene("A") ? scene("A")->getDialogs().size() : -1;
        c.live = gLive;
        c.heapBytes = heapInUse();
        return c;
    }

    static constexpr int32_t kFrameMs = 50;
};

TEST_F(SceneLongRunTest, RoundsOfSwitchesLeaveNothingBehind) {
    ASSERT_NE(makeCurrent("A"), nullptr);
    lua("QV.createScene('B')");
    // Warm-up: the first rounds fill caches and interned strings for good.
    for (int i = 0; i < 5; ++i) {
        round();
        if (HasFatalFailure()) return;
    }
    const Census first = census();
    EXPECT_EQ(first.scenesListed, 2);
    EXPECT_EQ(first.live.transitions, 0);
    EXPECT_EQ(first.dialogsOfA, 2) << "D kept, E of this visit";
    constexpr int kRounds = 800;
    // The heap in use wobbles by a few KB as the allocator's free lists fill and empty, so the
    // late rounds' lowest reading is held against the early rounds' highest.
    constexpr int kWindow = 100;
    size_t earlyHeapMax = 0;
    size_t lateHeapMin = std::numeric_limits<size_t>::max();
    Census last = first;
    for (int i = 0; i < kRounds; ++i) {
        round();
        if (HasFatalFailure()) return;
        last = census();
        if (i < kWindow) earlyHeapMax = std::max(earlyHeapMax, last.heapBytes);
        if (i >= kRounds - kWindow) lateHeapMin = std::min(lateHeapMin, last.heapBytes);
        const bool same = last.treeNodes == first.treeNodes && last.modifiers == first.modifiers &&
                          last.scenesListed == first.scenesListed && last.scenesAttached == first.scenesAttached &&
                          last.dialogsOfA == first.dialogsOfA && last.live.scenes == first.live.scenes &&
                          last.live.dialogs == first.live.dialogs && last.live.sprites == first.live.sprites &&
                          last.live.transitions == first.live.transitions;
        ASSERT_TRUE(same) << "round " << i << "\n first: " << first.describe() << "\n now:   " << last.describe();
    }
    // Collected Lua memory stays put; a leak of one small block per round would add kRounds of
    // them (for a weak block, 32 bytes each: about 19 KB between the windows).
    EXPECT_LT(last.luaKb - first.luaKb, 4.0) << first.describe() << "\n" << last.describe();
    if (first.heapBytes > 0) {
        EXPECT_LT(static_cast<double>(lateHeapMin) - static_cast<double>(earlyHeapMax), 8192.0)
            << "early rounds at most " << earlyHeapMax << " bytes, late rounds at least " << lateHeapMin;
    }
}

}  // namespace
}  // namespace QV
