// The display-mode choice and the picture placement; see DisplayModeInfo.h.
#include "engine/render/DisplayModeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QV {

// The aspect class is the index of the first bound at least as large as larger side / smaller
// side. For example, 1920x1080 gives 1.78 and class 2, 1280x1024 gives 1.25 and class 0, and
// 2560x1080 gives 2.37, which passes every bound and keeps kNoClass. A zero side returns before
// the division, leaving kNoClass. A square mode counts as landscape.
DisplayModeInfo::DisplayModeInfo(int32_t w, int32_t h, int32_t adapterIndex, int32_t modeFormat)
    : width(w), height(h), format(modeFormat), portrait(h > w), adapter(adapterIndex) {
    if (w == 0 || h == 0) return;
    const float larger = static_cast<float>(std::max(w, h));
    const float smaller = static_cast<float>(std::min(w, h));
    const float ratio = larger / smaller;
    for (int32_t c = 0; c < 3; ++c) {
        if (kClassBounds[c] >= ratio) {
            aspectClass = c;
            return;
        }
    }
}

namespace {

// keepB keeps the best mode so far; takeM replaces it with the candidate m.
enum class Verdict { undecided, takeM, keepB };

// "Prefer the mode for which the property holds": decides only when exactly one has it.
Verdict prefer(bool bHas, bool mHas) {
    if (bHas == mHas) return Verdict::undecided;
    return mHas ? Verdict::takeM : Verdict::keepB;
}

bool sameSize(const DisplayModeInfo& a, const DisplayModeInfo& b) { return a.width == b.width && a.height == b.height; }

float aspect(const DisplayModeInfo& m) { return static_cast<float>(m.width) / static_cast<float>(m.height); }

// The criteria are tried in order, and the first one that separates b from m decides. A full tie
// keeps b, so among equal modes the one listed first wins. The current mode c may be null, which
// skips steps 2 and 5.
Verdict compare(const DisplayModeInfo& b, const DisplayModeInfo& m, const DisplayModeInfo& t,
                const DisplayModeInfo* c) {
    // 1. The target's adapter.
    Verdict v = prefer(b.adapter == t.adapter, m.adapter == t.adapter);
    if (v != Verdict::undecided) return v;
    // 2. The current size, then (both 4:3-like) the target's size.
    if (c) {
        v = prefer(sameSize(b, *c), sameSize(m, *c));
        if (v != Verdict::undecided) return v;
        // The target's size counts only when both the current mode and the target are in class 0.
        if (c->aspectClass == 0 && t.aspectClass == 0) {
            v = prefer(sameSize(b, t), sameSize(m, t));
            if (v != Verdict::undecided) return v;
        }
    }
    // 3. The target's orientation.
    v = prefer(b.portrait == t.portrait, m.portrait == t.portrait);
    if (v != Verdict::undecided) return v;
    // 4. Large enough for the target.
    v = prefer(b.width >= t.width, m.width >= t.width);
    if (v != Verdict::undecided) return v;
    v = prefer(b.height >= t.height, m.height >= t.height);
    if (v != Verdict::undecided) return v;
    // 5. Not larger than the current mode, then closest to its shape.
    if (c) {
        v = prefer(b.width <= c->width, m.width <= c->width);
        if (v != Verdict::undecided) return v;
        v = prefer(b.height <= c->height, m.height <= c->height);
        if (v != Verdict::undecided) return v;
        // When m is bigger than b on both sides, the shape test is skipped and step 6 decides.
        // Differences within 0.001 count as a tie.
        const bool mLarger = m.width > b.width && m.height > b.height;
        if (!mLarger) {
            const float dB = std::fabs(aspect(*c) - aspect(b));
            const float dM = std::fabs(aspect(*c) - aspect(m));
            if (std::fabs(dB - dM) > 0.001f) return dM < dB ? Verdict::takeM : Verdict::keepB;
        }
    }
    // 6. Closest to the target's width, then height.
    const int64_t bw = std::llabs(int64_t(b.width) - t.width), mw = std::llabs(int64_t(m.width) - t.width);
    if (mw != bw) return mw < bw ? Verdict::takeM : Verdict::keepB;
    const int64_t bh = std::llabs(int64_t(b.height) - t.height), mh = std::llabs(int64_t(m.height) - t.height);
    if (mh != bh) return mh < bh ? Verdict::takeM : Verdict::keepB;
    return Verdict::keepB;
}

}  // namespace

bool chooseBestDisplayMode(const std::vector<DisplayModeInfo>& modes, const DisplayModeInfo& target,
                           const DisplayModeInfo* current, DisplayModeInfo& best) {
    DisplayModeInfo b;
    bool found = false;
    for (const DisplayModeInfo& m : modes) {
        // When a current mode is given, a mode with a different format or orientation is never a
        // candidate.
        if (current && (m.format != current->format || m.portrait != current->portrait)) continue;
        // b starts at size 0, so the first qualifying mode is taken without comparison.
        if (b.width <= 0 || b.height <= 0 || compare(b, m, target, current) == Verdict::takeM) {
            b = m;
            found = true;
        }
    }
    if (found) best = b;
    return found;
}

// Only the side beyond a limit is cut, truncating toward zero. For example, a 1000x300 client with
// maxAspect 1.78 has ratio 3.33, so w becomes 534. A side of 0 or less passes through unchanged.
DisplayModeInfo pictureTarget(int32_t clientWidth, int32_t clientHeight, float minAspect, float maxAspect,
                              int32_t adapter) {
    int32_t w = clientWidth;
    int32_t h = clientHeight;
    if (w > 0 && h > 0) {
        const float ratio = static_cast<float>(w) / static_cast<float>(h);
        if (ratio < minAspect) {
            h = static_cast<int32_t>(static_cast<float>(w) / minAspect);
        } else if (ratio > maxAspect) {
            w = static_cast<int32_t>(maxAspect * static_cast<float>(h));
        }
    }
    return DisplayModeInfo(w, h, adapter, -1);
}

PicturePlacement placePicture(int32_t clientWidth, int32_t clientHeight, const DisplayModeInfo& target,
                              const DisplayModeInfo& displayMode) {
    PicturePlacement p;
    // A minimised or not yet sized window has no area to place into.
    if (clientWidth <= 0 || clientHeight <= 0 || target.width <= 0 || target.height <= 0) return p;
    const float cw = static_cast<float>(clientWidth), ch = static_cast<float>(clientHeight);
    const float tw = static_cast<float>(target.width), th = static_cast<float>(target.height);
    p.marginX = std::fabs(cw - tw) / 2.0f;
    p.marginY = std::fabs(ch - th) / 2.0f;
    float rx = tw / cw;
    float ry = th / ch;
    // A target that fits and fills at least 95% of one side stays at scale 1 with centring
    // margins. For example, a 1900x1000 target in a 1920x1080 client gives margins 10 and 40.
    if ((rx >= 0.95f || ry >= 0.95f) && target.width <= clientWidth && target.height <= clientHeight) return p;
    const bool sameShape =
        displayMode.portrait == target.portrait && displayMode.aspectClass == 0 && target.aspectClass == 0;
    // Differing shapes get one uniform scale, the larger ratio. For example, a 1600x1000 target in
    // 1920x1080 gives ratios 0.833 and 0.926, so both become 0.926. The margins are then in scaled
    // units: (1920·0.926 − 1600) / 2 ≈ 88.9 and 0.
    if (!sameShape) rx = ry = std::max(rx, ry);
    p.marginX = (cw * rx - tw) / 2.0f;
    p.marginY = (ch * ry - th) / 2.0f;
    p.scaleX = rx;
    p.scaleY = ry;
    return p;
}

}  // namespace QV
