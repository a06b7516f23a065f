// The draw context's frame: begin and end around the frame buffers, nested contexts, record
// allocation, the merge of neighbouring records, and the transform stack. On a recording
// renderer whose log shows each call the context makes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/window/GameWindowWin32.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace {

using QV::DrawRecord;
using QV::Graphics;
using QV::Matrix3x3;
using QV::test::joined;
using QV::test::RecordingRenderer;

// Image data that only stands for a texture object.
class StubImage : public QV::ImageData {
public:
    // Image data of 1 × 1 with no pixel bits; the merge cases only compare which object a record
    // holds as its texture.
    StubImage() : ImageData(nullptr, "stub", 1, 1, 1, 1) {}
    uint8_t* getBits() override { return nullptr; }

protected:
    bool doLock(int32_t) override { return true; }
    bool doUnlock() override { return true; }
};

// An empty interface object used as a shader handle; records differ only by whether they hold it.
struct StubShader : QV::Interface {};

// What a coloured quad asks for: 4 vertices and 6 indices as a triangle list.
DrawRecord& quad(Graphics& g, int32_t blendMode = 0) {
    // Takes 4 vertex and 6 index places and sets each state field the merge cases vary, then
    // returns the record so a step can change one field.
    DrawRecord& r = g.allocRecord(4, 6);
    r.kind = DrawRecord::kTriangles;
    r.form = DrawRecord::kList;
    r.texture.reset();
    r.firstShader.reset();
    r.secondShader.reset();
    r.blendMode = blendMode;
    r.alphaBlend = true;
    return r;
}

TEST(Graphics, ANewContextHasTwentyRecordsAndTheBaseClipShape) {
    RecordingRenderer renderer;
    Graphics g(&renderer, renderer.makeTarget("t", 64, 32));
    // kInitialRecords are allotted at construction, and none count as used before allocRecord.
    EXPECT_EQ(g.getRecords().size(), Graphics::kInitialRecords);
    EXPECT_EQ(g.getUsedRecords(), 0);
    ASSERT_EQ(g.getClipStack().size(), 1);
    // Before begin the base clip shape has no rectangle and no fans; begin fills them.
    EXPECT_EQ(g.getClipStack()[0]->getRect(), nullptr);
    EXPECT_TRUE(g.getClipStack()[0]->getFans().empty());
    EXPECT_TRUE(g.getTransformStack().empty());
    // Constructing a context does not put it on the active list; begin does.
    EXPECT_TRUE(Graphics::getActiveContexts().empty());
}

TEST(Graphics, BeginSetsTheViewportsAndGrowsTheBaseClipByAThousandTwentyFourUnits) {
    struct Case {
        const char* name;
        bool window;
        int32_t targetWidth, targetHeight;
        QV::Rectangle_t<float> viewport, pixelViewport;
    };
    // The window: 1024 x 768 units in a 1280 x 960 client, so 1.25 pixels per unit.
    const Case cases[] = {
        {"no window: the target's size", false, 800, 600, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"units larger than the target", true, 800, 600, {0, 0, 1024, 768}, {0, 0, 1280, 960}},
        {"target wider than the units", true, 2048, 100, {0, 0, 2048, 768}, {0, 0, 2560, 960}},
        {"no target counts as 0 x 0", true, -1, -1, {0, 0, 1024, 768}, {0, 0, 1280, 960}},
    };
    // One window serves every case; only the cases with window set pass it to their renderer.
    QV::GameWindowWin32 window(nullptr);
    window.setUnitSize(1024, 768);
    window.setClientSize(1280, 960);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer(c.window ? &window : nullptr);
        boost::shared_ptr<QV::iRenderTarget> target;
        // A negative width in a case means no target at all, which begin treats as 0 × 0.
        if (c.targetWidth >= 0) target = renderer.makeTarget("t", c.targetWidth, c.targetHeight);
        Graphics g(&renderer, target);
        ASSERT_TRUE(g.begin());
        // With a window the viewport is the larger of target and unit size on each axis: 800 × 600
        // gives 1024 × 768 and 2048 × 100 gives 2048 × 768, so its pixels are 2560 × 960.
        EXPECT_EQ(g.getViewport(), c.viewport);
        EXPECT_EQ(g.getPixelViewport(), c.pixelViewport);
        const QV::Rectangle_t<float>* base = g.getClipStack()[0]->getRect();
        ASSERT_NE(base, nullptr);
        // The base rectangle reaches 1024 units past each edge: for 800 × 600 it starts at x -1024
        // with width 800 + 2048 = 2848.
        EXPECT_EQ(*base, (QV::Rectangle_t<float>{-1024, -1024, c.viewport.width + 2048, c.viewport.height + 2048}));
        // begin gives the base shape one fan.
        EXPECT_EQ(g.getClipStack()[0]->getFans().size(), 1);
        EXPECT_TRUE(g.end());
    }
}

TEST(Graphics, AFrameWithoutRecordsOnlyLocksUnlocksAndRestoresTheBackBuffer) {
    RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    // The used counts are set away from 0 so the test can see begin reset them.
    renderer.vertices().used = 7;
    renderer.indices().used = 9;
    ASSERT_TRUE(g.begin());
    // Write and discard (2 | 4): the frame starts at the front of both buffers.
    EXPECT_EQ(joined(renderer.log), "lock v 6 | lock i 6");
    // Both fill positions are back at 0 after begin, whatever the previous frame left.
    EXPECT_EQ(renderer.vertices().used, 0);
    EXPECT_EQ(renderer.indices().used, 0);
    ASSERT_EQ(Graphics::getActiveContexts().size(), 1);
    EXPECT_EQ(Graphics::getActiveContexts()[0], &g);
    renderer.log.clear();
    EXPECT_TRUE(g.end());
    // With no records end only unlocks both buffers and sets the back buffer as target again; no
    // scene is begun.
    EXPECT_EQ(joined(renderer.log), "unlock v | unlock i | setRenderTarget back");
    EXPECT_TRUE(Graphics::getActiveContexts().empty());
}

TEST(Graphics, EndDrawsTheRecordsIntoTheTargetAndEndDrawOnlyWhenTheSceneEnded) {
    for (bool sceneEnds : {true, false}) {
        SCOPED_TRACE(sceneEnds ? "endScene succeeds" : "endScene fails");
        RecordingRenderer renderer;
        // endSceneResult decides what the recording renderer's endScene reports.
        renderer.endSceneResult = sceneEnds;
        auto target = renderer.makeTarget("tex", 64, 64);
        Graphics g(&renderer, target);
        ASSERT_TRUE(g.begin());
        quad(g);
        EXPECT_EQ(g.getUsedRecords(), 1);
        renderer.log.clear();
        // end returns endScene's result; endDraw runs only when the scene ended, but the back
        // buffer is restored in both cases.
        EXPECT_EQ(g.end(), sceneEnds);
        EXPECT_EQ(joined(renderer.log), std::string("unlock v | unlock i | setRenderTarget tex | beginScene | "
                                                    "beginDraw tex | draw 1/0 v0+4 i0+6 | endScene | ") +
                                            (sceneEnds ? "endDraw tex | " : "") + "setRenderTarget back");
        // end clears the used records whether or not the scene ended.
        EXPECT_EQ(g.getUsedRecords(), 0);
    }
}

TEST(Graphics, RecordsForATargetThatIsNotReadyOrMissingAreDropped) {
    RecordingRenderer renderer;
    auto target = renderer.makeTarget("tex", 64, 64);
    // A target marked not ready is treated like a missing one: the record is dropped, no scene
    // begins, and end still returns true.
    target->ready = false;
    for (const boost::shared_ptr<QV::iRenderTarget>& drawn : {boost::shared_ptr<QV::iRenderTarget>(target),
                                                               boost::shared_ptr<QV::iRenderTarget>()}) {
        SCOPED_TRACE(drawn ? "not ready" : "missing");
        Graphics g(&renderer, drawn);
        ASSERT_TRUE(g.begin());
        quad(g);
        renderer.log.clear();
        EXPECT_TRUE(g.end());
        EXPECT_EQ(joined(renderer.log), "unlock v | unlock i | setRenderTarget back");
    }
}

TEST(Graphics, AFailedBeginTakesNoRecordAndItsEndSucceedsWithoutDrawing) {
    struct Case {
        const char* name;
        bool vertexLockFails, indexLockFails;
        const char* beginLog;
    };
    const Case cases[] = {
        {"vertex lock fails", true, false, "lock v 6"},
        // The vertices locked first are unlocked again.
        {"index lock fails", false, true, "lock v 6 | lock i 6 | unlock v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        Graphics& g = *renderer.getBackBufferGraphics();
        renderer.vertices().failLocks = c.vertexLockFails;
        renderer.indices().failLocks = c.indexLockFails;
        EXPECT_FALSE(g.begin());
        EXPECT_EQ(joined(renderer.log), c.beginLog);
        // A failed lock marks the renderer lost, and begin returns false without putting the
        // context on the active list.
        EXPECT_TRUE(renderer.isLost());
        EXPECT_TRUE(Graphics::getActiveContexts().empty());
        // allocRecord after a failed begin still returns a record, with no vertex buffer, and
        // counts nothing as used.
        EXPECT_EQ(quad(g).vertexBuffer, nullptr);
        EXPECT_EQ(g.getUsedRecords(), 0);
        renderer.log.clear();
        // Ending a frame that never began succeeds.
        EXPECT_TRUE(g.end());
        // Unlocking buffers that are not locked reaches no device.
        EXPECT_EQ(joined(renderer.log), "setRenderTarget back");
    }
}

TEST(Graphics, AllocRecordTakesTheFillPositionsAndDropsWhatDoesNotFit) {
    struct Case {
        const char* name;
        int32_t vertexCapacity, indexCapacity;
        int32_t vertexUsed, indexUsed;
        int32_t v, i;
        bool taken;
    };
    // Vertices fit while used + count ≤ capacity: 10 + 4 = 14 fits 14 places but not 13. Indices
    // need used + count < capacity: 15 + 6 = 21 fails at 21 and fits at 22. A record without
    // indices needs no index room, even with all 15 places used.
    const Case cases[] = {
        {"room for both", 100, 100, 10, 15, 4, 6, true},
        {"the vertices fill the buffer exactly", 14, 100, 10, 15, 4, 6, true},
        {"one vertex too many", 13, 100, 10, 15, 4, 6, false},
        // The last index place is never used: 6 left do not hold 6 indices.
        {"indices would fill the buffer exactly", 100, 21, 10, 15, 4, 6, false},
        {"indices with one place to spare", 100, 22, 10, 15, 4, 6, true},
        {"a line list needs no index room", 100, 15, 10, 15, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer(nullptr, c.vertexCapacity, c.indexCapacity);
        Graphics& g = *renderer.getBackBufferGraphics();
        ASSERT_TRUE(g.begin());
        // Set after begin, since begin's discarding lock puts both counts back to 0.
        renderer.vertices().used = c.vertexUsed;
        renderer.indices().used = c.indexUsed;
        DrawRecord& r = g.allocRecord(c.v, c.i);
        if (c.taken) {
            EXPECT_EQ(g.getUsedRecords(), 1);
            EXPECT_EQ(r.vertexBuffer, renderer.getVertexBuffer().get());
            EXPECT_EQ(r.firstVertex, c.vertexUsed);
            EXPECT_EQ(r.vertexCount, c.v);
            EXPECT_EQ(renderer.vertices().used, c.vertexUsed + c.v);
            // A record without indices gets no index buffer and first index 0, and the index fill
            // position moves by its count of 0.
            EXPECT_EQ(r.indexBuffer, c.i > 0 ? renderer.getIndexBuffer().get() : nullptr);
            EXPECT_EQ(r.firstIndex, c.i > 0 ? c.indexUsed : 0);
            EXPECT_EQ(r.indexCount, c.i);
            EXPECT_EQ(renderer.indices().used, c.indexUsed + c.i);
        } else {
            // A record that does not fit is still returned, with null buffers and all counts and
            // positions 0, and the fill positions stay where they were.
            EXPECT_EQ(g.getUsedRecords(), 0);
            EXPECT_EQ(r.vertexBuffer, nullptr);
            EXPECT_EQ(r.indexBuffer, nullptr);
            EXPECT_EQ(r.vertexCount + r.indexCount + r.firstVertex + r.firstIndex, 0);
            EXPECT_EQ(renderer.vertices().used, c.vertexUsed);
            EXPECT_EQ(renderer.indices().used, c.indexUsed);
        }
        // Each case ends its frame so the context leaves the active list before the next renderer
        // is built.
        g.end();
    }
}

TEST(Graphics, RecordsGrowByAHundredAndAreKeptForTheNextFrame) {
    RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    // Alternating blend modes 0 and 1 keep every pair of neighbours apart, so end shows all 21
    // draws.
    for (int n = 0; n < 21; ++n) quad(g, n % 2);  // alternating modes: nothing merges
    EXPECT_EQ(g.getUsedRecords(), 21);
    // The 21st record goes past the initial 20, and the list grows by 100 to 120.
    EXPECT_EQ(g.getRecords().size(), 120);
    // Record 20 follows 20 quads: 20 × 4 = 80 vertices and 20 × 6 = 120 indices.
    EXPECT_EQ(g.getRecords()[20].firstVertex, 80);
    EXPECT_EQ(g.getRecords()[20].firstIndex, 120);
    renderer.log.clear();
    EXPECT_TRUE(g.end());
    EXPECT_EQ(std::count_if(renderer.log.begin(), renderer.log.end(),
                            [](const std::string& line) { return line.rfind("draw ", 0) == 0; }),
              21);

    ASSERT_TRUE(g.begin());
    quad(g);
    EXPECT_EQ(g.getUsedRecords(), 1);
    // The grown list is kept for the next frame, whose first record again starts at vertex 0.
    EXPECT_EQ(g.getRecords().size(), 120);
    EXPECT_EQ(g.getRecords()[0].firstVertex, 0);
    g.end();
}

TEST(Graphics, NeighbouringRecordsMergeOnlyWhenOneDrawCallCanDrawThem) {
    auto textureA = boost::make_shared<StubImage>();
    auto textureB = boost::make_shared<StubImage>();
    QV::ShaderHandle shader = boost::make_shared<StubShader>();
    // Each case fills records through its steps; the expected draws follow.
    struct Case {
        const char* name;
        std::vector<std::function<void(Graphics&)>> steps;
        const char* draws;
    };
    auto line = [](Graphics& g) {
        DrawRecord& r = g.allocRecord(2, 0);
        r.kind = DrawRecord::kLines;
        r.form = DrawRecord::kList;
        r.texture.reset();
        r.blendMode = 0;
        r.alphaBlend = true;
    };
    auto outline = [](Graphics& g) {
        DrawRecord& r = g.allocRecord(5, 0);
        r.kind = DrawRecord::kLines;
        r.form = DrawRecord::kStrip;
        r.texture.reset();
        r.blendMode = 0;
        r.alphaBlend = true;
    };
    // Takes no vertex or index places and sets only the kind and the colour to clear with.
    auto clear = [](QV::Color color) {
        return [color](Graphics& g) {
            DrawRecord& r = g.allocRecord(0, 0);
            r.kind = DrawRecord::kClear;
            r.color = color;
        };
    };
    auto plain = [](Graphics& g) { quad(g); };
    // Builds a step that takes a plain quad and then applies one change to its record.
    auto modified = [](std::function<void(DrawRecord&)> change) {
        return [change](Graphics& g) { change(quad(g)); };
    };
    const Case cases[] = {
        {"two quads of the same state", {plain, plain}, "draw 1/0 v0+8 i0+12"},
        {"three quads of the same state", {plain, plain, plain}, "draw 1/0 v0+12 i0+18"},
        {"another blend mode", {plain, [](Graphics& g) { quad(g, 1); }, plain},
         "draw 1/0 v0+4 i0+6 | draw 1/0 v4+4 i6+6 | draw 1/0 v8+4 i12+6"},
        {"alpha blending off", {plain, modified([](DrawRecord& r) { r.alphaBlend = false; })},
         "draw 1/0 v0+4 i0+6 | draw 1/0 v4+4 i6+6"},
        {"textures: none, A, A, B",
         {plain, modified([&](DrawRecord& r) { r.texture = textureA; }),
          modified([&](DrawRecord& r) { r.texture = textureA; }),
          modified([&](DrawRecord& r) { r.texture = textureB; })},
         "draw 1/0 v0+4 i0+6 | draw 1/0 v4+8 i6+12 | draw 1/0 v12+4 i18+6"},
        {"another first shader", {plain, modified([&](DrawRecord& r) { r.firstShader = shader; })},
         "draw 1/0 v0+4 i0+6 | draw 1/0 v4+4 i6+6"},
        {"another second shader", {plain, modified([&](DrawRecord& r) { r.secondShader = shader; })},
         "draw 1/0 v0+4 i0+6 | draw 1/0 v4+4 i6+6"},
        {"a triangle fan is never merged",
         {plain, modified([](DrawRecord& r) { r.form = DrawRecord::kFan; })},
         "draw 1/0 v0+4 i0+6 | draw 1/2 v4+4 i6+6"},
        {"two lines make one line list", {line, line}, "draw 2/0 v0+4 i0+0"},
        {"an outline merges with neither neighbour", {line, outline, line},
         "draw 2/0 v0+2 i0+0 | draw 2/1 v2+5 i0+0 | draw 2/0 v7+2 i0+0"},
        {"lines after quads", {plain, line}, "draw 1/0 v0+4 i0+6 | draw 2/0 v4+2 i0+0"},
        {"clears of one colour", {clear({1, 0, 0, 0}), clear({1, 0, 0, 0})}, "draw 0/0 v0+0 i0+0"},
        {"clears of two colours", {clear({1, 0, 0, 0}), clear({1, 0, 0, 1})},
         "draw 0/0 v0+0 i0+0 | draw 0/0 v0+0 i0+0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        Graphics& g = *renderer.getBackBufferGraphics();
        ASSERT_TRUE(g.begin());
        for (const auto& step : c.steps) step(g);
        // The log is cleared so only the calls end makes are compared.
        renderer.log.clear();
        g.end();
        std::vector<std::string> draws;
        for (const std::string& entry : renderer.log) {
            if (entry.rfind("draw ", 0) == 0) draws.push_back(entry);
        }
        EXPECT_EQ(joined(draws), c.draws);
    }
}

TEST(Graphics, ANestedContextDrawsAtItsEndAndTheOuterOneWritesOnAfterIt) {
    for (bool innerSceneEnds : {true, false}) {
        SCOPED_TRACE(innerSceneEnds ? "the inner scene ends" : "the device is lost at the inner end");
        RecordingRenderer renderer;
        Graphics& outer = *renderer.getBackBufferGraphics();
        Graphics inner(&renderer, renderer.makeTarget("tex", 64, 64));

        ASSERT_TRUE(outer.begin());
        quad(outer);                    // vertices 0-3
        renderer.log.clear();
        // The inner begin finds the buffers already locked by the outer context, logs no lock, and
        // is appended to the active list.
        ASSERT_TRUE(inner.begin());     // the buffers are locked already
        EXPECT_EQ(joined(renderer.log), "");
        ASSERT_EQ(Graphics::getActiveContexts().size(), 2);
        EXPECT_EQ(Graphics::getActiveContexts()[1], &inner);
        quad(inner);                    // vertices 4-7
        renderer.endSceneResult = innerSceneEnds;
        // The inner end unlocks, draws its quad at v4+4 i6+6 into its texture, and then locks
        // again for the outer context without switching back to the back buffer.
        EXPECT_EQ(inner.end(), innerSceneEnds);
        // Relocked for writing, discarding only after a failed scene; no back-buffer switch.
        std::string relock = innerSceneEnds ? "lock v 2 | lock i 2" : "lock v 6 | lock i 6";
        EXPECT_EQ(joined(renderer.log),
                  "unlock v | unlock i | setRenderTarget tex | beginScene | beginDraw tex | draw 1/0 v4+4 i6+6 | "
                  "endScene | " +
                      std::string(innerSceneEnds ? "endDraw tex | " : "") + relock);
        // After the inner end only the outer context is active, and it keeps filling the relocked
        // buffers.
        ASSERT_EQ(Graphics::getActiveContexts().size(), 1);

        // endScene succeeds again so the outer end is checked on its own.
        renderer.endSceneResult = true;
        quad(outer);
        renderer.log.clear();
        EXPECT_TRUE(outer.end());
        if (innerSceneEnds) {
            // The outer quads lie on either side of the inner one: merging them would draw the
            // inner quad into the back buffer and leave out the second outer quad.
            EXPECT_EQ(joined(renderer.log),
                      "unlock v | unlock i | setRenderTarget back | beginScene | beginDraw back | "
                      "draw 1/0 v0+4 i0+6 | draw 1/0 v8+4 i12+6 | endScene | endDraw back | setRenderTarget back");
        } else {
            // The discarding relock started the buffers over.
            EXPECT_EQ(joined(renderer.log),
                      "unlock v | unlock i | setRenderTarget back | beginScene | beginDraw back | "
                      "draw 1/0 v0+4 i0+6 | draw 1/0 v0+4 i0+6 | endScene | endDraw back | setRenderTarget back");
        }
        // Both contexts have left the active list once the outer one ends.
        EXPECT_TRUE(Graphics::getActiveContexts().empty());
    }
}

TEST(Graphics, TheTransformStackComposesWithItsTop) {
    RecordingRenderer renderer;
    // A context without a target and without begin still keeps a transform stack.
    Graphics g(&renderer, nullptr);
    // Used as a scale of 2 in x and 3 in y, as the point checks below bear out.
    Matrix3x3 scale(2, 3, 1);

    g.pushTransform(scale);
    EXPECT_EQ(g.getTransformStack().back(), scale);
    // A translation pushed over the scale moves in the scaled space: top × translation.
    g.pushTranslation(10, 20);
    // (1, 1) is first moved by (10, 20) to (11, 21) and then scaled to (22, 63).
    EXPECT_EQ(g.getTransformStack().back().transformed({1, 1}), (QV::Point_t<float>{22, 63}));
    Matrix3x3 absolute;
    absolute.setTranslation(-5, -6);
    // An absolute transform replaces the top instead of composing with it.
    g.pushAbsoluteTransform(absolute);
    EXPECT_EQ(g.getTransformStack().back(), absolute);
    ASSERT_EQ(g.getTransformStack().size(), 3);

    g.popTransform();
    // After the pop the top is scale × translation again, which takes the origin to (20, 60).
    EXPECT_EQ(g.getTransformStack().back().transformed({0, 0}), (QV::Point_t<float>{20, 60}));
    g.popTransform();
    EXPECT_EQ(g.getTransformStack().back(), scale);
    g.popTransform();
    EXPECT_TRUE(g.getTransformStack().empty());
    g.popTransform();  // nothing to pop: nothing happens
    EXPECT_TRUE(g.getTransformStack().empty());
    // On an empty stack a translation is pushed as it is, with nothing to compose with.
    g.pushTranslation(1, 2);
    EXPECT_EQ(g.getTransformStack().back().transformed({0, 0}), (QV::Point_t<float>{1, 2}));
}

}  // namespace
