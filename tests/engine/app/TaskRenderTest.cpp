// The render task: when it draws, the frame around the walk (begin, the unit scale, end,
// present), and the draw walk over the node tree. On a recording renderer.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/TaskManager.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskRender.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace {

using QV::GameNode;
using QV::GameTree;
using QV::Graphics;
using QV::SmartPtr;
using QV::TaskRender;
using QV::test::joined;
using QV::test::Log;
using QV::test::RecordingRenderer;

// Logs "<name>@<where the origin lands>" when drawn (the transform the ancestors pushed).
class ProbeNode : public GameNode {
public:
    // Holds a reference to a log owned by the test, which must outlive the node.
    ProbeNode(const char* name, Log& sharedLog) : GameNode(name), log(sharedLog) {}
    void draw(Graphics& g) override {
        QV::Point_t<float> origin;
        // Maps (0,0) through the top transform, giving where the node's origin lands under its
        // ancestors' pushes; with an empty stack it stays 0,0. The node's own position is not in
        // that transform.
        if (!g.getTransformStack().empty()) origin = g.getTransformStack().back().transformed(origin);
        char text[64];
        // %g drops trailing zeros, which is why the expected text reads 12.5 and 0.002 and not
        // 12.500000.
        std::snprintf(text, sizeof text, "%s@%g,%g", getName().c_str(), origin.x, origin.y);
        log.push_back(text);
        // The hook runs after the entry is logged, so any tree change it makes only affects nodes
        // the walk reaches later.
        if (hook) hook();
    }
    Log& log;
    std::function<void()> hook;  // may change the tree
};

GameNode* add(GameNode* parent, const char* name, Log& log, float x = 0, float y = 0) {
    GameNode* node = parent->addChild(new ProbeNode(name, log));
    node->setPosition(x, y);
    return node;
}

// A window of 1024 x 768 units; its client size decides the unit scale.
struct Window {
    // The unit size stays 1024 x 768 and the client size varies, giving the scale as client over
    // unit: 1280/1024 = 1.25 and 512/1024 = 0.5.
    explicit Window(int32_t clientWidth = 1024, int32_t clientHeight = 768) : window(nullptr) {
        window.setUnitSize(1024, 768);
        window.setClientSize(clientWidth, clientHeight);
    }
    QV::GameWindowWin32 window;
};

TEST(TaskRender, IsTheRenderTask) {
    TaskRender task(nullptr, nullptr);
    EXPECT_EQ(task.getName(), "RenderTask");
    // Needs no tree or renderer; the call must simply return.
    task.update(16);  // without a renderer: nothing
}

TEST(TaskRender, DrawsNothingWithoutBackBufferContextOrWhileTheSessionIsLocked) {
    Log drawn;
    SmartPtr<GameTree> root(new GameTree(nullptr));
    add(root.get(), "A", drawn);
    Window w;
    RecordingRenderer renderer(&w.window);
    TaskRender task(root, &renderer);

    // While the session is locked neither the renderer nor any node sees a call; after unlock,
    // drawing resumes on the next update.
    w.window.injectSessionMessage(QV::kMessageSessionLocked);
    task.update(16);
    EXPECT_EQ(joined(renderer.log), "");
    EXPECT_EQ(joined(drawn), "");
    w.window.injectSessionMessage(QV::kMessageSessionUnlocked);
    task.update(16);
    EXPECT_EQ(joined(drawn), "A@0,0");

    drawn.clear();
    renderer.log.clear();
    // Empties the back buffer, which again makes the update draw nothing at all.
    renderer.setBackBuffer({});
    task.update(16);
    EXPECT_EQ(joined(renderer.log), "");
    EXPECT_EQ(joined(drawn), "");
}

TEST(TaskRender, PresentsOnlyAFrameWhoseEndSucceeded) {
    // The node fills a record, so that end has something to draw.
    struct Filler : GameNode {
        // Four vertices and six indices, which appear below as "lock v 6 | lock i 6" and "draw 1/0
        // v0+4 i0+6".
        void draw(Graphics& g) override { g.allocRecord(4, 6).kind = QV::DrawRecord::kTriangles; }
    };
    for (bool sceneEnds : {true, false}) {
        SCOPED_TRACE(sceneEnds ? "the scene ends" : "the device is lost");
        SmartPtr<GameTree> root(new GameTree(nullptr));
        root->addChild(new Filler());
        RecordingRenderer renderer;
        renderer.endSceneResult = sceneEnds;
        TaskRender task(root, &renderer);
        task.update(16);
        // When endScene fails, the frame skips endDraw and present but still restores the back
        // buffer as render target. In both cases no graphics context is left active afterwards.
        EXPECT_EQ(joined(renderer.log),
                  "lock v 6 | lock i 6 | unlock v | unlock i | setRenderTarget back | beginScene | beginDraw back | "
                  "draw 1/0 v0+4 i0+6 | endScene | " +
                      std::string(sceneEnds ? "endDraw back | setRenderTarget back | present"
                                            : "setRenderTarget back"));
        EXPECT_TRUE(Graphics::getActiveContexts().empty());
    }
}

TEST(TaskRender, TheUnitScaleIsPushedAroundTheWalkUnlessItIsOne) {
    struct Case {
        const char* name;
        int32_t clientWidth, clientHeight;
        const char* drawn;
    };
    const Case cases[] = {
        {"scale 1", 1024, 768, "A@0,0 | B@10,20"},
        {"scale 1.25", 1280, 960, "A@0,0 | B@12.5,25"},
        {"scale 0.5", 512, 384, "A@0,0 | B@5,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log drawn;
        SmartPtr<GameTree> root(new GameTree(nullptr));
        GameNode* a = add(root.get(), "A", drawn, 10, 20);
        add(a, "B", drawn);
        Window w(c.clientWidth, c.clientHeight);
        RecordingRenderer renderer(&w.window);
        TaskRender task(root, &renderer);
        task.update(16);
        // "A" sees only the scale, which moves no origin; its child sees the scaled position.
        EXPECT_EQ(joined(drawn), c.drawn);
        EXPECT_TRUE(renderer.getBackBufferGraphics()->getTransformStack().empty());
    }
}

TEST(TaskRender, TheDrawWalkSkipsHiddenAndObsoleteSubtreesAndMovesChildrenByPlainParents) {
    Log drawn;
    SmartPtr<GameTree> root(new GameTree(nullptr));
    GameNode* near = add(root.get(), "near", drawn, 0.0005f, 0);  // within 0.001: no push
    add(near, "nearChild", drawn);
    GameNode* hidden = add(root.get(), "hidden", drawn, 5, 5);
    add(hidden, "hiddenChild", drawn);
    hidden->setVisible(false);
    GameNode* gone = add(root.get(), "gone", drawn);
    add(gone, "goneChild", drawn);
    gone->setObsolete(true);
    GameNode* asleep = add(root.get(), "asleep", drawn, 0.002f, 0);  // suspended nodes are drawn
    asleep->setSuspended(true);
    add(asleep, "asleepChild", drawn);
    GameNode* outer = add(root.get(), "outer", drawn, 100, 200);
    GameNode* inner = add(outer, "inner", drawn, 10, 20);
    add(inner, "leaf1", drawn, 1000, 1000);  // a leaf's own position moves nothing it draws
    add(inner, "leaf2", drawn);
    add(outer, "after", drawn);
    add(root.get(), "last", drawn);

    RecordingRenderer renderer;
    TaskRender task(root, &renderer);
    Graphics& g = *renderer.getBackBufferGraphics();
    // Brackets the walk itself, so the test can check that every push made by the walk was popped.
    g.begin();
    TaskRender::drawWalk(root.get(), g);
    EXPECT_TRUE(g.getTransformStack().empty());
    g.end();
    const char* expected =
        "near@0,0 | nearChild@0,0 | asleep@0,0 | asleepChild@0.002,0 | outer@0,0 | inner@100,200 | "
        "leaf1@110,220 | leaf2@110,220 | after@100,200 | last@0,0";
    EXPECT_EQ(joined(drawn), expected);
}

TEST(TaskRender, DrawsThatReleaseNodesEndTheWalkOnLiveNodesWithTheTransformsUndone) {
    struct Case {
        const char* name;
        std::function<void(GameNode* root, GameNode* group)> act;
        const char* drawn;
    };
    // Releasing group's list from a's draw skips b and resumes at last with group's move undone.
    // Releasing root's list ends the walk after a. Moving b to the end of root draws it last,
    // unmoved, since it is no longer under group.
    const Case cases[] = {
        {"a draw releases its own list", [](GameNode*, GameNode* group) { GameNode::releaseChildren(group); },
         "group@0,0 | a@10,10 | last@0,0"},
        {"a draw releases its parent's list", [](GameNode* root, GameNode*) { GameNode::releaseChildren(root); },
         "group@0,0 | a@10,10"},
        {"a draw moves its list elsewhere",
         [](GameNode* root, GameNode* group) { GameNode::appendChild(root, group->getFirstChild()->getSibling()); },
         "group@0,0 | a@10,10 | last@0,0 | b@0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log drawn;
        SmartPtr<GameTree> root(new GameTree(nullptr));
        GameNode* group = add(root.get(), "group", drawn, 10, 10);
        auto* a = static_cast<ProbeNode*>(add(group, "a", drawn));
        add(group, "b", drawn);
        add(root.get(), "last", drawn);
        // c is bound by reference to an element of the const array, which outlives every draw in
        // this iteration.
        a->hook = [&c, root = root.get(), group] { c.act(root, group); };
        RecordingRenderer renderer;
        Graphics& g = *renderer.getBackBufferGraphics();
        g.begin();
        TaskRender::drawWalk(root.get(), g);
        EXPECT_TRUE(g.getTransformStack().empty());
        g.end();
        EXPECT_EQ(joined(drawn), c.drawn);
    }
}

// Logs what the walk has pushed when it is drawn: "<name>:c<colours>a<top alpha>t<transforms>k<clips>".
class StackProbe : public GameNode {
public:
    StackProbe(const char* name, Log& sharedLog) : GameNode(name), log(sharedLog) {}
    void draw(Graphics& g) override {
        char text[96];
        // With no colour pushed, the alpha is reported as 1.
        float alpha = g.getColorStack().empty() ? 1.0f : g.getColorStack().back().a;
        std::snprintf(text, sizeof text, "%s:c%da%gt%dk%d", getName().c_str(), static_cast<int>(g.getColorStack().size()),
                      alpha, static_cast<int>(g.getTransformStack().size()), static_cast<int>(g.getClipStack().size()));
        log.push_back(text);
    }
    Log& log;
};

TEST(TaskRender, SpritesPassOnTheirColourTransformAndClipToTheirChildrenOnly) {
    Log seen;
    SmartPtr<GameTree> root(new GameTree(nullptr));
    // Colour and alpha passed on; the sprite is also turned, and clips its subtree.
    auto* both = new QV::Sprite(5, 5, 10, 10);
    root->addChild(both);
    both->setFlag(QV::kColorChildren, true);
    both->setAlpha(0.5f);
    both->setRotation(0.5f);
    both->clipShape = boost::make_shared<QV::ClipShape>();
    both->clipShape->setRect({0, 0, 50, 50});
    both->addChild(new StackProbe("inBoth", seen));
    // Colour without alpha, and the RGB is white: nothing to pass on.
    auto* rgbOnly = new QV::Sprite(0, 0, 10, 10);
    root->addChild(rgbOnly);
    rgbOnly->setFlag(QV::kColorChildren, true);
    rgbOnly->setFlag(QV::kAlphaChildren, false);
    rgbOnly->setAlpha(0.3f);
    rgbOnly->addChild(new StackProbe("inRgbOnly", seen));
    // Hidden: its subtree is not drawn; suspended: drawn.
    auto* hidden = new QV::Sprite(0, 0, 10, 10);
    root->addChild(hidden);
    hidden->setVisible(false);
    hidden->addChild(new StackProbe("inHidden", seen));
    auto* asleep = new QV::Sprite(0, 0, 10, 10);
    root->addChild(asleep);
    asleep->setSuspended(true);
    asleep->addChild(new StackProbe("inAsleep", seen));
    root->addChild(new StackProbe("last", seen));

    RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    TaskRender::drawWalk(root.get(), g);
    // Only both pushes anything for its child: one colour with alpha 0.5, one transform, and one
    // clip on top of the base clip that every probe sees (k1). rgbOnly passes neither alpha nor
    // its white RGB. hidden's child is never drawn.
    EXPECT_EQ(joined(seen), "inBoth:c1a0.5t1k2 | inRgbOnly:c0a1t0k1 | inAsleep:c0a1t0k1 | last:c0a1t0k1");
    EXPECT_TRUE(g.getColorStack().empty());
    EXPECT_TRUE(g.getTransformStack().empty());
    // The base clip stays pushed from begin until end, so one entry remains after the walk.
    EXPECT_EQ(g.getClipStack().size(), 1);
    g.end();
}

// Image data that counts how often its GPU copy was freed.
class CountingImage : public QV::ImageData {
public:
    // lastUse is the last use stamp in milliseconds, compared by the purge against the manager's
    // clock.
    CountingImage(QV::Renderer* renderer, uint64_t used) : ImageData(renderer, "image", 1, 1, 1, 1) {
        lastUse = used;
    }
    uint8_t* getBits() override { return nullptr; }
    // Counts each free of the GPU copy instead of freeing anything.
    void releaseDeviceResources() override { ++released; }
    int released = 0;

protected:
    // Locking and unlocking succeed without touching any bits.
    bool doLock(int32_t) override { return true; }
    bool doUnlock() override { return true; }
};

// The purge task frees GPU copies idle for more than 500 ms by its task manager's clock.
TEST(PurgeTask, FreesIdleGpuCopiesByTheTaskManagersClock) {
    RecordingRenderer renderer;
    // With the clock at 10000: 10000 - 9500 = 500 is not more than 500, so this one is kept; 10000
    // - 9499 = 501 is freed.
    auto justIdle = boost::make_shared<CountingImage>(&renderer, 9500);    // exactly 500 ms: kept
    auto tooIdle = boost::make_shared<CountingImage>(&renderer, 9499);     // 501 ms: freed
    renderer.registerImageData(justIdle);
    renderer.registerImageData(tooIdle);
    auto task = boost::make_shared<QV::TaskPurge>(nullptr, nullptr, &renderer);

    // Outside a manager the task has no clock, so it frees nothing.
    task->update(16);  // not in a manager: no clock to go by
    EXPECT_EQ(tooIdle->released, 0);

    // A clock fixed at 10000 whose sleep does nothing; after the pass, the renderer's frame time
    // reads that value.
    QV::TaskManager manager(QV::FrameClock{[] { return int64_t{10000}; }, [](uint32_t) {}});
    manager.addTask(task);
    manager.updateTasks(16);
    EXPECT_EQ(renderer.getFrameTime(), 10000u);
    EXPECT_EQ(justIdle->released, 0);
    EXPECT_EQ(tooIdle->released, 1);
}

}  // namespace
