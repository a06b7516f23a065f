#pragma once
// The demo font as its resource makes it, over atlases without pixels: what the font and label
// benches lay out and measure with.
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

#include "engine/core/Color.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/ui/BitmapFont.h"
#include "tools/fonts/DemoFont.h"

namespace fontbench {

using namespace QV;

constexpr float kNarrowWidth = 120.0f;  // about a dozen letters of the demo font
constexpr int kParagraphChars = 2000;

// Image data the font only measures and maps.
class AtlasData : public ImageData {
public:
    AtlasData(int32_t w, int32_t h) : ImageData(nullptr, "bench-atlas", w, h, w, h) {}
    uint8_t* getBits() override { return nullptr; }

protected:
    bool doLock(int32_t) override { return false; }
    bool doUnlock() override { return true; }
};

// The demo font as its resource makes it: the description, the main atlas, two layers.
struct DemoFont {
    DemoFont() {
        const std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
        const font_demo::Atlas fill = font_demo::renderAtlas(glyphs, 0, 0);
        const font_demo::Atlas outline = font_demo::renderAtlas(glyphs, font_demo::kPadding, font_demo::kPadding);
        auto image = [](const font_demo::Atlas& a) {
            return boost::make_shared<Image>(boost::make_shared<AtlasData>(a.width, a.height), 1, 1);
        };
        font = boost::make_shared<BitmapFont>(lua.runString(utf8string(font_demo::describe(glyphs, true)), false),
                                              image(fill));
        font->addLayer(boost::make_shared<FontLayer>(nullptr, 0.0f, Color::fromARGB(font_demo::kFillColour)));
        font->addLayer(boost::make_shared<FontLayer>(image(outline), float(font_demo::kPadding),
                                                     Color::fromARGB(font_demo::kOutlineColour)));
    }
    LuaState lua;
    boost::shared_ptr<BitmapFont> font;
};

inline const DemoFont& demoFont() {
    static const DemoFont demo;
    return demo;
}

}  // namespace fontbench
