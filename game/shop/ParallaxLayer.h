#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// One band of a scrolling street scene: a sprite that shows its "background" image twice side
// by side, spacing × the image's width apart, and keeps its own x inside (-tile, 0] as its
// ParallaxObject moves it, so the band never runs out. A wrap calls the layer's Lua "trigger".
// Registered as "ParallaxLayer" (base "Sprite"). Owned like every node; the tiles are also its
// children. Main thread only.
class ParallaxLayer : public QV::Sprite {
public:
    static constexpr const char* kClassName = "ParallaxLayer";

    ParallaxLayer();
    ~ParallaxLayer() override;

    // The sprite's keys, then "background" (an image resource name): the two tiles.
    void setup(const QV::LuaVar& desc) override;

    // Moves by dt × speed × speedMultiplier / 1000 and wraps into (-tile, 0]; true when it
    // wrapped. A layer without tiles, or whose tile width is not above 0, does not move.
    bool scroll(float speed, int32_t dt);
    // spacing × the width of the last tile; 0 without tiles.
    float getTileWidth() const;
    int32_t getTileCount() const { return tiles.size(); }

    // The Lua class "ParallaxLayer" (base "Sprite"), in ParallaxLayerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    float speedMultiplier = 1.0f;
    float spacing = 1.0f;

private:
    QV::QVVector<QV::SmartPtr<QV::Sprite>> tiles;
};
