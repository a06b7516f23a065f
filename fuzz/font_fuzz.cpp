// libFuzzer target for font descriptions: the input's first byte picks how the rest is read and
// what the font is built over:
//   bit 0  a Lua table, loaded as data only into the variable "font" (1), or a property file
//          whose "font" node (else its root) describes the font (0)
//   bit 1  the font has a main image (a small atlas)
//   bit 2  a layer without an image of its own (padding 3) comes after the atlas layer
//   bit 3  extra letter spacing
// The font then lays out, measures and turns into quads a fixed text that holds what kerning
// runs are written with (commas, escapes, spaces of several widths, substitutes). Afterwards
// there is one quad list per layer, none longer than the text, a layer with nothing to sample
// has none, and out-of-range layers are empty.
#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/files/PropertyStore.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/Quad.h"
#include "engine/saves/SavedDataLoader.h"
#include "engine/ui/BitmapFont.h"
#include "platform/system/Log.h"

namespace {

using namespace QV;

// Image data the font only measures: it never reads pixels.
class AtlasData : public ImageData {
public:
    AtlasData() : ImageData(nullptr, "fuzz-atlas", 64, 64, 64, 64) {}
    uint8_t* getBits() override { return nullptr; }

protected:
    bool doLock(int32_t) override { return false; }
    bool doUnlock() override { return true; }
};

// Quiet: refused inputs log a line each.
void installQuietLog() {
    static const bool installed = [] {
        platform::sys::setLogCapture([](std::string_view) {});
        return true;
    }();
    (void)installed;
}

LuaState& state() {
    static LuaState lua;
    return lua;
}

void exercise(BitmapFont& font, bool hasMain, bool extra) {
    const float spacing = extra ? 1.5f : 0.0f;
    const utf8string text("AV#2C;A, \"T\xC3\xA9\xE2\x80\x9C\xE2\x80\x94\xC2\xA0x\xE2\x80\x82y\xE2\x80\xA6#;\xE3\x80\x80" "1");
    const int32_t n = text.length();

    LetterLayout layout;
    font.layoutLetters(text, layout, spacing, 0, -1);
    if (layout.letters.size() != n) __builtin_trap();
    for (int32_t which = 0; which < 3; ++which) {
        (void)font.measure(text, spacing, which, 0, -1);
        (void)font.measure(text, spacing, which, 3, 4);
        (void)font.measure(text, spacing, which, n, 2);
        (void)font.measure(text, spacing, which, -2, 100);
    }
    layout = LetterLayout{};
    font.layoutLetters(text, layout, spacing, 5, 3);
    if (layout.letters.size() != 3) __builtin_trap();

    QVVector<QuadList> lists;
    QVVector<TextLine> lines;
    lines.push_back(TextLine{text, 3.0f, 4.0f});
    lines.push_back(TextLine{text.substr(2, 7), -1.0f, 30.0f});
    font.prepareQuads(lists, lines, spacing);
    // Prepared twice: the second pass reuses and trims the first one's quads.
    lines.clear();
    lines.push_back(TextLine{text.substr(0, 4), 0.0f, 0.0f});
    font.prepareQuads(lists, lines, spacing);

    if (lists.size() != font.getLayerCount()) __builtin_trap();
    for (int32_t m = 0; m < lists.size(); ++m) {
        if (lists[m].size() > 4) __builtin_trap();
        for (const boost::shared_ptr<Quad>& quad : lists[m]) {
            if (!quad) __builtin_trap();
        }
        boost::shared_ptr<FontLayer> layer = font.getLayer(m);
        if (!layer) __builtin_trap();
        if (!layer->image && !hasMain && !lists[m].empty()) __builtin_trap();
    }
    if (font.getLayer(font.getLayerCount()) || font.getLayer(-1)) __builtin_trap();
    for (uint32_t c : {0x20u, 0x41u, 0x2Cu, 0x22u, 0x201Cu, 0x2014u, 0x2026u, 0x10FFFFu}) {
        if (font.hasChar(c) != (font.resolveChar(c) != 0)) __builtin_trap();
    }
    (void)font.getHeight();
    (void)font.getLineHeight();
    (void)font.isEmpty();
    (void)font.getTextColor();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    installQuietLog();
    const uint8_t selector = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool hasMain = selector & 2;
    boost::shared_ptr<Image> atlas = boost::make_shared<Image>(boost::make_shared<AtlasData>(), 1, 1);
    boost::shared_ptr<Image> main = hasMain ? atlas : boost::shared_ptr<Image>();

    boost::shared_ptr<BitmapFont> font;
    if (selector & 1) {
        const SavedDataLoader loader(&state());
        const SavedDataResult result = loader.loadText(utf8string(body), "font.lua", "font");
        if (!result.ok()) return 0;
        font = boost::make_shared<BitmapFont>(result.value, main);
    } else {
        PropertyStore store;
        if (!store.parse(utf8string(body))) return 0;
        PropertyNodePtr node = store.getNode("font");
        font = node ? boost::make_shared<BitmapFont>(*node, main) : boost::make_shared<BitmapFont>(store, main);
    }
    font->addLayer(boost::make_shared<FontLayer>(atlas, 1.0f, Color()));
    if (selector & 4) font->addLayer(boost::make_shared<FontLayer>(nullptr, 3.0f, Color::fromARGB(0xFF102030)));
    exercise(*font, hasMain, selector & 8);
    return 0;
}
