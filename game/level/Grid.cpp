#include "game/level/Grid.h"

Grid::Grid() { setLuaClass(kClassName); }

Grid::~Grid() = default;
