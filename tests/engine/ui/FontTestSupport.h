// What the font tests share: atlases in memory, the fixture font's property node, and readable
// dumps of layouts, quads and kerning pairs.
#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/files/PropertyStore.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "engine/ui/BitmapFont.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/ui/FontDescriptions.h"

namespace fonttest {

// The "font" node of a property file's text; empty when it does not parse or has none.
inline QV::PropertyNodePtr fontNode(QV::PropertyStore& store, const std::string& xml) {
    if (!store.parse(xml)) return {};
    return store.getNode("font");
}

// An image of one frame over w × h pixels in memory.
inline boost::shared_ptr<QV::Image> atlas(int32_t w, int32_t h) {
    return boost::make_shared<QV::Image>(QV::test::memoryImage(w, h), 1, 1);
}

inline std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// "left,top paddedRight advanceEnd extent" per box, "; " between boxes.
inline std::string boxes(const QV::LetterLayout& layout) {
    std::string text;
    for (const QV::LetterBox& b : layout.letters) {
        if (!text.empty()) text += "; ";
        text += number(b.left) + "," + number(b.top) + " " + number(b.paddedRight) + " " + number(b.advanceEnd) + " " +
                number(b.extent);
    }
    return text;
}

inline std::string boxesOf(const QV::BitmapFont& font, const QV::utf8string& text, float extra = 0.0f,
                           int32_t first = 0, int32_t count = -1) {
    QV::LetterLayout layout;
    font.layoutLetters(text, layout, extra, first, count);
    return boxes(layout);
}

// "x,y wxh" of a quad's bounds.
inline std::string rect(QV::Quad& quad) {
    const QV::Rectangle_t<float>& r = quad.getBounds();
    return number(r.x) + "," + number(r.y) + " " + number(r.width) + "x" + number(r.height);
}

// "uLeft,vTop-uRight,vBottom" of a quad's texture corners, times the texture size.
inline std::string texels(const QV::Quad& quad, float w, float h) {
    return number(quad.corners[0].u * w) + "," + number(quad.corners[0].v * h) + "-" + number(quad.corners[2].u * w) +
           "," + number(quad.corners[2].v * h);
}

// Every kerning pair as "L>R=amount" (characters as code points in hex), sorted.
inline std::string kerningPairs(const QV::BitmapFont& font) {
    std::vector<std::string> pairs;
    for (const auto& [left, glyph] : font.getGlyphs()) {
        for (const auto& [right, amount] : glyph.kerning) {
            char text[64];
            std::snprintf(text, sizeof text, "%X>%X=%g", left, right, static_cast<double>(amount));
            pairs.push_back(text);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const std::string& p : pairs) text += (text.empty() ? "" : " ") + p;
    return text;
}

}  // namespace fonttest
