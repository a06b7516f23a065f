#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

// A tuning-value factor or addend of a level sprite that lasts `remaining` more milliseconds;
// the sprite counts it down each frame and takes it back out of its Lua table when it runs out.
struct TimedModifier {
    QV::utf8string valueName;  // the tuning value it acts on
    float amount = 0.0f;       // the factor or the addend
    int32_t remaining = 0;     // ms
};
