#include "game/level/View.h"

#include "engine/render/GraphicsSettings.h"
#include "game/level/Level.h"

namespace {

// The scale a layer draws the world at; a node without a render state draws at 1.
QV::Point_t<float> scaleOf(QV::GameNode* node) {
    auto* rs = dynamic_cast<QV::GraphicsSettings*>(node);
    return rs ? QV::Point_t<float>{rs->scaleX, rs->scaleY} : QV::Point_t<float>{1.0f, 1.0f};
}

// The level edge first: where the level is narrower than the viewport, low wins for a value at
// or below it and high above it.
float clampLowFirst(float value, float low, float high) {
    if (value <= low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

View::View() = default;

View::~View() = default;

void View::setLevel(Level* owner) { level = owner; }

Level* View::getLevel() const { return level.lock().get(); }

void View::addLayer(QV::GameNode* layer) { layers.push_back(QV::WeakPtr<QV::GameNode>(layer)); }

void View::setCenter(float x, float y) {
    center = {x, y};
    QV::SmartPtr<QV::GameNode> first = layers.empty() ? QV::SmartPtr<QV::GameNode>() : layers[0].lock();
    if (!first) return;
    const QV::Point_t<float> s = scaleOf(first.get());
    if (s.x == 0.0f || s.y == 0.0f) return;

    QV::SmartPtr<Level> owner = level.lock();
    const bool clamp = clampToLevel && owner;
    const QV::Rectangle_t<float> bounds = owner ? owner->bounds : QV::Rectangle_t<float>();
    if (clamp) {
        const float halfW = viewport.width * 0.5f / s.x;
        const float halfH = viewport.height * 0.5f / s.y;
        center.x = clampLowFirst(center.x, bounds.x + halfW, bounds.x + bounds.width - halfW);
        center.y = clampLowFirst(center.y, bounds.y + halfH, bounds.y + bounds.height - halfH);
    }
    // From the requested point, not the clamped one: the screen clamp below does the rest.
    float ox = viewport.x + viewport.width * 0.5f - s.x * x;
    float oy = viewport.y + viewport.height * 0.5f - s.y * y;
    if (clamp) {
        ox = clampLowFirst(ox, viewport.x + viewport.width - (bounds.x + bounds.width) * s.x,
                           viewport.x - bounds.x * s.x);
        oy = clampLowFirst(oy, viewport.y + viewport.height - (bounds.y + bounds.height) * s.y,
                           viewport.y - bounds.y * s.y);
    }
    const QV::QVVector<QV::WeakPtr<QV::GameNode>> moved = layers;  // setPosition is virtual
    for (const QV::WeakPtr<QV::GameNode>& weak : moved) {
        if (QV::SmartPtr<QV::GameNode> layer = weak.lock()) layer->setPosition(ox, oy);
    }
}
