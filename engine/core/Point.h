#pragma once

namespace QV {

// A 2-D point or vector in floats; a plain value, copied freely.
struct Point_t {
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace QV
