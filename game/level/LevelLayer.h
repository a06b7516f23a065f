#pragma once
#include "game/level/SpriteExt.h"

// One of the level's layers (background, game, interface, ...): a level sprite without behaviour
// of its own. The game layer's children are the ones kept in depth order. Made and held by the
// level. Main thread only.
class LevelLayer : public SpriteExt {
public:
    using SpriteExt::SpriteExt;
    LevelLayer(const LevelLayer& other);
    ~LevelLayer() override;
};
