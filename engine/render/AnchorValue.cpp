/*
 * Maps the nine named anchor kinds to their Lua names and back, and turns a named kind into a
 * point of a given size. The name table is indexed by kind, so its order must follow the Kind
 * enum.
 */
#include "engine/render/AnchorValue.h"

#include <cmath>
#include <cstring>

namespace QV {

namespace {

// The order is the Kind values 0 to 8, row by row from the top left.
const char* const kKindNames[AnchorValue::kNamedKinds] = {
    "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight",
};

}  // namespace

const char* AnchorValue::kindName(int32_t kind) {
    return kind >= 0 && kind < kNamedKinds ? kKindNames[kind] : nullptr;
}

int32_t AnchorValue::kindFromName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < kNamedKinds; ++i) {
        if (std::strcmp(kKindNames[i], name) == 0) return i;
    }
    return -1;
}

void AnchorValue::computePoint(float w, float h) {
    // kPoint and out-of-range kinds return here, so their x and y stay as stored.
    if (kind < 0 || kind >= kNamedKinds) return;
    // Column and row of the named place: 0 start, 1 middle, 2 end.
    int32_t column = kind % 3, row = kind / 3;
    x = column == 0 ? 0.0f : column == 1 ? w * 0.5f : w;
    y = row == 0 ? 0.0f : row == 1 ? h * 0.5f : h;
    if (roundDown) {
        x = std::floor(x);
        y = std::floor(y);
    }
}

bool AnchorValue::operator!=(const AnchorValue& other) const {
    if (kind != other.kind) return true;
    // Two equal named kinds compare equal whatever points they hold.
    return kind == kPoint && (x != other.x || y != other.y);
}

}  // namespace QV
