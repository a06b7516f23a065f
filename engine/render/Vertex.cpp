/*
 * Copies only the fields chosen by the Field mask; when either colour bit is set, the packed
 * colour word is rebuilt from the updated channels.
 */
#include "engine/render/Vertex.h"

namespace QV {

void Vertex::copyFields(const Vertex& other, uint32_t mask) {
    if (mask & kX) x = other.x;
    if (mask & kY) y = other.y;
    if (mask & kU) u = other.u;
    if (mask & kV) v = other.v;
    if (mask & (kRGB | kAlpha)) {
        if (mask & kRGB) {
            color.r = other.color.r;
            color.g = other.color.g;
            color.b = other.color.b;
        }
        if (mask & kAlpha) color.a = other.color.a;
        color.packed = color.pack();
    }
}

}  // namespace QV
