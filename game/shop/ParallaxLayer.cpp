#include "game/shop/ParallaxLayer.h"

#include <cmath>

#include "engine/lua/LuaVar.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace {

// Beyond this many tiles from 0 a step is wrapped by remainder, not tile by tile.
constexpr float kLoopTiles = 64.0f;

}  // namespace

ParallaxLayer::ParallaxLayer() { setLuaClass(kClassName); }

ParallaxLayer::~ParallaxLayer() = default;

void ParallaxLayer::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    const QV::LuaVar background = desc.getField("background");
    if (!background.isString()) return;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    const boost::shared_ptr<QV::Image> image = resources ? resources->getImage(background.toString()) : nullptr;
    QV::SmartPtr<QV::Sprite> first(new QV::Sprite(0.0f, 0.0f, image));
    tiles.push_back(first);
    addChildShared(first);
    QV::SmartPtr<QV::Sprite> second(new QV::Sprite(spacing * first->getRect().width, 0.0f, image));
    tiles.push_back(second);
    addChildShared(second);
}

float ParallaxLayer::getTileWidth() const {
    if (tiles.size() == 0) return 0.0f;
    return spacing * tiles[tiles.size() - 1]->getRect().width;
}

bool ParallaxLayer::scroll(float speed, int32_t dt) {
    if (tiles.size() == 0) return false;
    const float tile = getTileWidth();
    // A tile without width would never end the wrap below.
    if (!(tile > 0.0f) || !std::isfinite(tile)) return false;
    float x = getX() + static_cast<float>(dt) * speed * speedMultiplier / 1000.0f;
    if (!std::isfinite(x)) return false;
    bool wrapped = false;
    // Where a step of one tile no longer changes x in float the loops below would never end, and
    // far away they would take too long: the remainder gives the place they would reach.
    if (std::fabs(x) > kLoopTiles * tile) {
        x = std::fmod(x, tile);
        if (x > 0.0f) x -= tile;
        if (x <= -tile) x += tile;
        wrapped = true;
    }
    while (x >= 0.0f) {
        x -= tile;
        wrapped = true;
    }
    while (x <= -tile) {
        x += tile;
        wrapped = true;
    }
    setX(x);
    return wrapped;
}
