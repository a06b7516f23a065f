// A frame of a rotated scroll panel: a 400 x 300 panel turned 20 degrees over a list of 200
// textured rows (360 x 24), scrolled to the middle, drawn through the draw context on the null
// graphics system. The content's clip rectangle turns with the panel, so the context clips every
// row against a turned shape (polygon clipping per child); most rows lie outside and are
// rejected, the ones across the view's edges are cut. The walk is the render task's: push the
// clip shape, draw, push the transform for the children. Counter: records per frame.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/NullRenderer.h"
#include "engine/core/SmartPtr.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ScrollPanel.h"

namespace {

using QV::SmartPtr;

constexpr int32_t kRows = 200;
constexpr float kRowHeight = 24.0f;

// What the render task pushes per node; popped when the walk leaves it.
struct Pushes {
    bool clip = false;
    bool transform = false;
};

void drawTree(QV::GameNode* root, QV::Graphics& graphics) {
    std::vector<Pushes> pushed;
    QV::GameNode::walk(
        root,
        [&](QV::GameNode* node) {
            if (!node->isVisible() || node->isObsolete()) return 2;
            Pushes p;
            if (const auto& shape = node->getClipShape()) {
                graphics.pushClipShape(shape);
                p.clip = true;
            }
            node->draw(graphics);
            if (node->getFirstChild()) {
                if (auto* state = dynamic_cast<QV::GraphicsSettings*>(node); state && state->isTransformed()) {
                    graphics.pushTransform(state->getForward());
                    p.transform = true;
                } else if (node->getX() != 0.0f || node->getY() != 0.0f) {
                    graphics.pushTranslation(node->getX(), node->getY());
                    p.transform = true;
                }
            }
            pushed.push_back(p);
            return 0;
        },
        [&](QV::GameNode*) {
            const Pushes p = pushed.back();
            pushed.pop_back();
            if (p.transform) graphics.popTransform();
            if (p.clip) graphics.popClip();
        });
}

void BM_ScrollPanelRotatedFrame(benchmark::State& state) {
    benchsupport::NullStage stage(1024, 768);
    if (!stage.started) {
        state.SkipWithError("the null renderer did not start");
        return;
    }
    QV::Renderer* renderer = stage.renderer.get();
    auto texture = renderer->createImageData("rows", 0, 32, 32, false, false);
    auto frame = boost::make_shared<QV::ImageFrame>(texture, QV::Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0);

    SmartPtr<QV::GameNode> root(new QV::GameNode("root"));
    SmartPtr<QV::ScrollPanel> panel(new QV::ScrollPanel());
    root->addChildShared(panel);
    panel->setPosition(300, 200);
    panel->setRotation(20.0f * 0.017453292f);
    panel->setWidth(400);
    panel->setHeight(300);
    for (int32_t i = 0; i < kRows; ++i) {
        SmartPtr<QV::Sprite> row(new QV::Sprite(20, static_cast<float>(i) * kRowHeight));
        row->setImageFrame(frame);
        row->setSize(360, kRowHeight - 2);
        panel->addToScrollArea(row);
    }
    panel->setVerticalFraction(0.5f);

    QV::Graphics& g = *renderer->getBackBufferGraphics();
    auto draw = [&] {
        g.begin();
        drawTree(root.get(), g);
        const int32_t records = g.getUsedRecords();
        g.end();
        return records;
    };
    draw();  // warm-up: buffers sized, matrices cached
    int64_t records = 0;
    for (auto _ : state) records += draw();
    state.counters["records/frame"] = benchmark::Counter(double(records) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollPanelRotatedFrame);

}  // namespace
