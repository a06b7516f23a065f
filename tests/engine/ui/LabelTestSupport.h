// What the label tests share: a font of fixed advances (exact widths, a size, a chosen padding,
// layer count and line metrics) that counts its layouts and records its draws, and readable
// dumps of a label's lines.
#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/Label.h"

namespace labeltest {

// Every character advances by `advance` (or its own width from `widths`), spacing added; the
// width a label reads (metric 0) is the sum, with no padding added. One quad per visible
// character and layer, at the character's pen position, `height` high. A bitmap font underneath
// only for its size, which labels read.
class FixedFont : public QV::BitmapFont {
public:
    struct Metrics {
        float size = 10.0f;
        float advance = 10.0f;
        float height = 10.0f;      // the line box
        float lineHeight = 10.0f;  // the line distance
        float padding = 0.0f;      // the largest layer padding
        int32_t layers = 1;
        bool ellipsis = true;      // whether U+2026 has a glyph
    };

    // mainImage: what layers without an image of their own draw from.
    FixedFont(QV::LuaState& lua, const Metrics& m, boost::shared_ptr<QV::Image> mainImage = nullptr)
        : QV::BitmapFont(lua.runString(QV::utf8string("return { size = " + std::to_string(m.size) + " }"), false),
                         std::move(mainImage)),
          m(m) {
        for (int32_t i = 0; i < m.layers; ++i) {
            // Layer i's own colour: 0xFF000000 + i + 1 (blue 1, 2, ...), so draws can tell them apart.
            ownLayers.push_back(
                boost::make_shared<QV::FontLayer>(nullptr, m.padding, QV::Color::fromARGB(0xFF000001u + uint32_t(i))));
        }
    }

    float widthOf(uint32_t c, float extra) const {
        auto it = widths.find(c);
        return (it == widths.end() ? m.advance : it->second) + extra;
    }

    // QV::Font
    float measure(const QV::utf8string& text, float extra, int32_t, int32_t first, int32_t count) const override {
        ++measures;
        const int32_t n = text.length();
        if (first < 0) first = 0;
        if (first >= n) return 0.0f;
        if (count < 0 || first + count > n) count = n - first;
        float w = 0.0f;
        for (int32_t i = first; i < first + count; ++i) w += widthOf(text.decodeAt(text.charToByteIndex(i)), extra);
        return w;
    }
    bool hasChar(uint32_t c) const override { return c != 0x2026 || m.ellipsis; }
    float getHeight() const override { return m.height; }
    float getLineHeight() const override { return m.lineHeight; }
    float getMaxPadding() const override { return m.padding; }
    int32_t getLayerCount() const override { return m.layers; }
    boost::shared_ptr<QV::FontLayer> getLayer(int32_t index) const override {
        return index >= 0 && index < ownLayers.size() ? ownLayers[index] : nullptr;
    }
    void prepareQuads(QV::QVVector<QV::QuadList>& lists, const QV::QVVector<QV::TextLine>& lines,
                      float extra) const override {
        ++layouts;
        lastLines.clear();
        lists.resize(m.layers);
        for (QV::QuadList& list : lists) list.clear();
        for (const QV::TextLine& line : lines) {
            lastLines.push_back(line);
            float pen = line.x;
            for (int32_t i = 0; i < line.text.length(); ++i) {
                const uint32_t c = line.text.decodeAt(line.text.charToByteIndex(i));
                const float w = widthOf(c, extra);
                if (c != ' ') {
                    for (QV::QuadList& list : lists) {
                        list.push_back(QV::Quad::makeShared(QV::Rectangle_t<float>{pen, line.y, w, m.height}));
                    }
                }
                pen += w;
            }
        }
    }
    void draw(QV::Graphics& graphics, const QV::QVVector<QV::QuadList>&,
              const QV::QVVector<QV::Color>* colours) override {
        ++draws;
        drawnAt = {graphics.getX(), graphics.getY()};
        drawnColours = colours ? *colours : QV::QVVector<QV::Color>();
    }

    Metrics m;
    std::map<uint32_t, float> widths;  // characters of other widths than the advance
    QV::QVVector<boost::shared_ptr<QV::FontLayer>> ownLayers;
    mutable int layouts = 0;
    mutable int measures = 0;
    mutable QV::QVVector<QV::TextLine> lastLines;
    int draws = 0;
    QV::Point_t<float> drawnAt;
    QV::QVVector<QV::Color> drawnColours;
};

inline boost::shared_ptr<FixedFont> fixedFont(QV::LuaState& lua, const FixedFont::Metrics& m = {},
                                              boost::shared_ptr<QV::Image> mainImage = nullptr) {
    return boost::make_shared<FixedFont>(lua, m, std::move(mainImage));
}

inline std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value + 0.0f));  // -0 reads 0
    return text;
}

// The texts of the lines the font was last asked for, "|" between them.
inline std::string lineTexts(const FixedFont& font) {
    std::string out;
    for (int32_t i = 0; i < font.lastLines.size(); ++i) out += (i ? "|" : "") + font.lastLines[i].text.str();
    return out;
}

// "x,y" of each line the font was last asked for, " " between them.
inline std::string linePlaces(const FixedFont& font) {
    std::string out;
    for (int32_t i = 0; i < font.lastLines.size(); ++i) {
        out += (i ? " " : "") + number(font.lastLines[i].x) + "," + number(font.lastLines[i].y);
    }
    return out;
}

// "padX,padY wxh" of the text box and "WxH" of the sprite.
inline std::string boxes(QV::Label& label) {
    const QV::Rectangle_t<float>& r = label.getTextRect();
    return number(r.x) + "," + number(r.y) + " " + number(r.width) + "x" + number(r.height) + " " +
           number(label.getWidth()) + "x" + number(label.getHeight());
}

}  // namespace labeltest
