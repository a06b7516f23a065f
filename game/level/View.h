#pragma once
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/GameNode.h"

class Level;

// The level's camera: it moves the scrolling layers together so that a world point shows at the
// centre of the viewport, stopping (with clampToLevel) where the level's bounds would come
// inside it. Only the first layer's scale enters the arithmetic. Made by the level
// (createView), which owns it through its reference count; the level and the layers are
// borrowed weakly, so a layer that went is simply not moved. No Lua class. Main thread only.
class View : public QV::GameNode {
public:
    View();
    ~View() override;

    // Stores (x, y) as the centre (clamped, with clampToLevel, so that the viewport stays inside
    // the level's bounds) and moves every layer to the offset that shows the requested point at
    // the viewport's centre, clamped in screen terms likewise. Without layers, or while the first
    // layer's scale is 0 on either axis, only the centre is stored: there is no offset to compute.
    // Without a level nothing is clamped.
    void setCenter(float x, float y);

    void setLevel(Level* owner);
    Level* getLevel() const;
    // Appends a node to the layers moved together.
    void addLayer(QV::GameNode* layer);
    int32_t getLayerCount() const { return layers.size(); }

    QV::Rectangle_t<float> viewport;  // screen units
    QV::Point_t<float> center;        // world units, after clamping
    bool clampToLevel = true;

private:
    QV::WeakPtr<Level> level;
    QV::QVVector<QV::WeakPtr<QV::GameNode>> layers;  // the first one's scale is the world scale
};
