#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

// The records a level sprite composes its animation names from. Flags: the low 30 bits are a
// part's worth, used both as a score and as a bit (so distinct parts carry distinct powers of
// two); bit 30 marks a part that a complete name must contain.
namespace animation_flags {
constexpr uint32_t kMandatory = 0x40000000u;
constexpr uint32_t kWorthMask = 0x3FFFFFFFu;
}  // namespace animation_flags

// One appearance part of a level sprite: its name ("base", "mood", ...), its text and its flags.
struct AppearancePart {
    static constexpr uint32_t kMandatory = animation_flags::kMandatory;
    static constexpr uint32_t kBaseFlags = kMandatory | 4096u;

    QV::utf8string part;
    QV::utf8string value;
    uint32_t flags = 0;
};

// One text that an animation name is composed of, with the flags of the part it came from.
struct AnimationPart {
    QV::utf8string text;
    uint32_t flags = 0;
};

// The parts of one animation request. flipState: kUndecided until auto mirroring looked at the
// list once, then kMirrored or kNotMirrored.
struct AnimationPartList {
    static constexpr int32_t kNotMirrored = 0;
    static constexpr int32_t kMirrored = 1;
    static constexpr int32_t kUndecided = 2;

    QV::QVVector<AnimationPart> parts;
    int32_t flipState = kUndecided;
};

// A composed name remembered for one list of part texts (sorted as the search sorted them), and
// whether it holds every mandatory part.
struct CompositionCacheEntry {
    QV::QVVector<AnimationPart> parts;
    int32_t flipState = AnimationPartList::kUndecided;
    QV::utf8string name;
    bool complete = false;
};
