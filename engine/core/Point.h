#pragma once

namespace QV {

// A 2-D point or vector; a plain value, copied freely. The engine uses Point_t<float>.
template <typename T>
struct Point_t {
    T x = T();
    T y = T();

    bool operator==(const Point_t&) const = default;
};

}  // namespace QV
