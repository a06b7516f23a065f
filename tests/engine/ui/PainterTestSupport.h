// What the painter tests share: pictures and canvases in memory, a renderer whose images live in
// memory, and painters whose images are handed over directly instead of resolved by name.
#pragma once
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/ui/AbstractPainter.h"
#include "support/Pixels.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace paintertest {

using QV::test::MemoryImageData;
using testsupport::hex;

// A picture: a frame over the whole of its own pixels.
struct Picture {
    boost::shared_ptr<MemoryImageData> data;
    boost::shared_ptr<QV::ImageFrame> frame;
};

inline Picture picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour) {
    Picture p;
    p.data = QV::test::memoryImage(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.data->at(x, y) = colour(x, y);
    p.frame = boost::make_shared<QV::ImageFrame>(p.data, QV::Rectangle_t<int32_t>{0, 0, w, h}, 0, 0, 0, 0, 0, 0);
    return p;
}

inline Picture flat(int32_t w, int32_t h, uint32_t colour) {
    return picture(w, h, [colour](int32_t, int32_t) { return colour; });
}

// Every pixel tells where it comes from: (x, y) of the picture in the green and blue bytes,
// `tag` in the red one.
inline uint32_t coded(uint32_t tag, int32_t x, int32_t y) {
    return 0xFF000000u | (tag & 0xFF) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF);
}

// A painting target of W × H pixels standing `margin` pixels inside a larger image filled with
// a sentinel, so that a write outside the frame shows.
struct Canvas {
    static constexpr uint32_t kSentinel = 0x5A5A5A5Au;
    static constexpr int32_t kMargin = 8;

    Canvas(int32_t w, int32_t h, uint32_t fill = 0x12345678u)
        : width(w), height(h), data(QV::test::memoryImage(w + 2 * kMargin, h + 2 * kMargin, kSentinel)) {
        frame = boost::make_shared<QV::ImageFrame>(data, QV::Rectangle_t<int32_t>{kMargin, kMargin, w, h}, 0, 0, 0,
                                                   0, 0, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) at(x, y) = fill;
    }
    uint32_t& at(int32_t x, int32_t y) { return data->at(x + kMargin, y + kMargin); }
    // The count of sentinel pixels that changed.
    int touchedOutside() const {
        int touched = 0;
        for (int32_t y = 0; y < data->height; ++y) {
            for (int32_t x = 0; x < data->width; ++x) {
                const bool inside = x >= kMargin && x < kMargin + width && y >= kMargin && y < kMargin + height;
                if (!inside && data->words[size_t(y) * data->width + x] != kSentinel) ++touched;
            }
        }
        return touched;
    }

    int32_t width;
    int32_t height;
    boost::shared_ptr<MemoryImageData> data;
    boost::shared_ptr<QV::ImageFrame> frame;
};

// A painter whose nine images are given, not looked up.
template <typename P>
class Given : public P {
public:
    void give(int32_t index, const boost::shared_ptr<QV::ImageFrame>& frame) {
        while (this->images.size() <= index) this->images.push_back(nullptr);
        this->images[index] = frame;
        this->imagesLoaded = true;
    }
    // Nine pictures of w × h, a flat colour each: 0xFF000000 | (index + 1) × 0x111111.
    void giveNine(int32_t w, int32_t h, bool withCentre = true) {
        for (int32_t i = 0; i < 9; ++i) {
            if (i == 4 && !withCentre) continue;
            keep[i] = flat(w, h, nineColour(i));
            give(i, keep[i].frame);
        }
    }
    static uint32_t nineColour(int32_t index) { return 0xFF000000u | uint32_t(index + 1) * 0x111111u; }
    std::array<Picture, 9> keep;
};

// Image data in memory for the images the renderer makes.
class MemoryRenderer : public QV::test::RecordingRenderer {
public:
    using RecordingRenderer::RecordingRenderer;
    boost::shared_ptr<QV::ImageData> createImageData(const QV::utf8string& name, int32_t, int32_t w, int32_t h, bool,
                                                     bool) override {
        lastName = name.str();
        if (w <= 0 || h <= 0) return {};
        return boost::make_shared<MemoryImageData>(w, h, 0u, lastName.c_str());
    }
    std::string lastName;
};

}  // namespace paintertest
