/*
 * Defines LevelLayer's copy constructor, which copies only its SpriteExt base, and its defaulted
 * destructor.
 */
#include "game/level/LevelLayer.h"

LevelLayer::LevelLayer(const LevelLayer& other) : SpriteExt(other) {}

LevelLayer::~LevelLayer() = default;
