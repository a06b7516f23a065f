// The demo font drawn on GL under a display: a line of text through the font's own draw, read
// back from the back buffer and compared, pixel for pixel, with the letters placed from the
// generator's glyph table (white letters over their outline, the background elsewhere). The
// frame is also written to <build>/test-frames/ as a PNG for inspection. Skipped without a display.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/ResourceFont.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/ui/TextPixelStage.h"
#include "tests/engine/ui/DemoFontFiles.h"
#include "tools/fonts/DemoFont.h"

namespace QV {
namespace {

constexpr int32_t kWidth = 160;  // 4:3, one pixel per unit
constexpr int32_t kHeight = 120;
constexpr uint32_t kBackground = 0xFF306090;

using testsupport::nearRgb;

class FontPixels : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        const std::string why = fonttest::TextPixelStage::skipReason();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(dir.made());
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        fonttest::writeDemoFont("fonts");
        stage.open("font pixels");
        renderer = stage.getRenderer();
    }
    void TearDown() override {
        if (!saved.empty()) std::filesystem::current_path(saved);
    }

    // One frame: the background, then the lines in the font; read back and written to
    // test-frames/<name>.png.
    std::vector<uint32_t> frame(BitmapFont& font, const QVVector<TextLine>& lines, const std::string& name) {
        QVVector<QuadList> lists;
        font.prepareQuads(lists, lines, 0.0f);
        return stage.frame([&](Graphics& g) { font.draw(g, lists, nullptr); }, name);
    }

    testsupport::TempDir dir{"qv-font-pixels"};
    std::filesystem::path saved;
    fonttest::TextPixelStage stage{kWidth, kHeight, kBackground};
    test::HandleRenderer* renderer = nullptr;
    ResourceManager manager{&state};
};

TEST_F(FontPixels, LettersShowTheirGlyphsOverTheirOutlinesWhereTheTableSays) {
    ResourceFont resource(renderer);
    resource.setFile(std::string("fonts/") + font_demo::kDescriptionFile);
    resource.load(&manager);
    boost::shared_ptr<BitmapFont> font = resource.getFont();
    ASSERT_TRUE(font);

    // Letters without kerning pairs among them, a descender and punctuation.
    const std::string text = "Hig, 42!";
    const float lineX = 20, lineY = 30;
    QVVector<TextLine> lines;
    lines.push_back(TextLine{text, lineX, lineY});
    const std::vector<uint32_t> pixels = frame(*font, lines, "font-demo-line");
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

    // Where the description puts each letter, and what its table pixels paint there.
    std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
    auto metricsOf = [&](uint32_t c) -> const font_demo::GlyphMetrics* {
        for (const font_demo::GlyphMetrics& m : glyphs) {
            if (m.codePoint == c) return &m;
        }
        return nullptr;
    };
    std::vector<uint32_t> expected(pixels.size(), kBackground);
    auto paint = [&](int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) expected[size_t(y) * kWidth + size_t(x)] = colour;
    };
    for (int pass = 0; pass < 2; ++pass) {  // the outline beneath, the letters on top
        const int grow = pass == 0 ? font_demo::kPadding : 0;
        const uint32_t colour = pass == 0 ? font_demo::kOutlineColour : font_demo::kFillColour;
        float pen = font_demo::kPadding;
        for (size_t i = 0; i < text.size(); ++i) {
            const uint32_t c = uint8_t(text[i]);
            if (c == ' ') {
                pen += font_demo::kSpaceWidth;
                continue;
            }
            const font_demo::GlyphMetrics* m = metricsOf(c);
            ASSERT_NE(m, nullptr) << text[i];
            if (i + 1 < text.size()) {
                EXPECT_EQ(font->findGlyph(c)->kerning.count(uint8_t(text[i + 1])), 0u) << "no kerning in this text";
            }
            const int left = int(lineX + (i == 0 ? pen : pen + float(m->bx)));
            const int top = int(lineY + float(m->by) + font_demo::kPadding);
            if (i == 0) pen -= float(m->bx);
            for (int y = 0; y < m->sh; ++y) {
                for (int x = 0; x < m->sw; ++x) {
                    if (!font_demo::inked(*m->glyph, m->firstColumn + x / font_demo::kScale,
                                          m->firstRow + y / font_demo::kScale)) {
                        continue;
                    }
                    for (int dy = -grow; dy <= grow; ++dy) {
                        for (int dx = -grow; dx <= grow; ++dx) {
                            if (dx * dx + dy * dy <= grow * grow + 1) paint(left + x + dx, top + y + dy, colour);
                        }
                    }
                }
            }
            pen += float(m->width);
        }
    }

    int wrong = 0;
    std::string firstWrong;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t got = pixels[size_t(y) * kWidth + size_t(x)];
            const uint32_t want = expected[size_t(y) * kWidth + size_t(x)];
            if (nearRgb(got, want, 2)) continue;
            if (++wrong <= 5) {
                firstWrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + testsupport::hex(got) +
                              " not " + testsupport::hex(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << firstWrong;
}

}  // namespace
}  // namespace QV
