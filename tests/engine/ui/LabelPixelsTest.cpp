// Labels in the generated demo font drawn on GL under a display, read back from the back buffer
// and compared pixel for pixel with the letters placed from the generator's glyph table: the two
// layers in their own colours, in the label's layer colours, two lines centred on the wider,
// a truncated line ending in the ellipsis glyph, and a label at half alpha (which shows once, not
// squared). The frame is also written to <build>/test-frames/ as a PNG. Skipped without a display.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/Label.h"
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

// c over the pixel at alpha a, channel by channel.
uint32_t blend(uint32_t under, uint32_t c, float a) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float top = float((c >> shift) & 0xFF);
        const float bottom = float((under >> shift) & 0xFF);
        out |= uint32_t(std::lround(top * a + bottom * (1.0f - a))) << shift;
    }
    return out;
}

// What the description says a label draws: for one line of text whose origin (the drawing
// position plus the line's place) is given, the outline layer (grown by the padding) in its
// colour, then the letters on top in theirs, both at the given alpha.
class ExpectedFrame {
public:
    ExpectedFrame() : pixels(size_t(kWidth) * kHeight, kBackground), glyphs(font_demo::layoutGlyphs()) {}

    const font_demo::GlyphMetrics* metricsOf(uint32_t c) const {
        for (const font_demo::GlyphMetrics& m : glyphs) {
            if (m.codePoint == c) return &m;
        }
        return nullptr;
    }

    void line(const std::u32string& text, float originX, float originY, uint32_t fill, uint32_t outline,
              float alpha = 1.0f) {
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<bool> painted(pixels.size(), false);  // one letter's quad blends each pixel once
            const int grow = pass == 0 ? font_demo::kPadding : 0;
            const uint32_t colour = pass == 0 ? outline : fill;
            float pen = font_demo::kPadding;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == U' ') {
                    pen += font_demo::kSpaceWidth;
                    continue;
                }
                const font_demo::GlyphMetrics* m = metricsOf(text[i]);
                ASSERT_NE(m, nullptr);
                const int left = int(originX + (i == 0 ? pen : pen + float(m->bx)));
                const int top = int(originY + float(m->by) + font_demo::kPadding);
                if (i == 0) pen -= float(m->bx);
                std::fill(painted.begin(), painted.end(), false);
                for (int y = 0; y < m->sh; ++y) {
                    for (int x = 0; x < m->sw; ++x) {
                        if (!font_demo::inked(*m->glyph, m->firstColumn + x / font_demo::kScale,
                                              m->firstRow + y / font_demo::kScale)) {
                            continue;
                        }
                        for (int dy = -grow; dy <= grow; ++dy) {
                            for (int dx = -grow; dx <= grow; ++dx) {
                                if (dx * dx + dy * dy > grow * grow + 1) continue;
                                const int px = left + x + dx, py = top + y + dy;
                                if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                                const size_t at = size_t(py) * kWidth + size_t(px);
                                if (painted[at]) continue;
                                painted[at] = true;
                                pixels[at] = blend(pixels[at], colour, alpha);
                            }
                        }
                    }
                }
                pen += float(m->width);
            }
        }
    }

    std::vector<uint32_t> pixels;

private:
    std::vector<font_demo::GlyphMetrics> glyphs;
};

class LabelPixels : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        const std::string why = fonttest::TextPixelStage::skipReason();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(dir.made());
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        fonttest::writeDemoFont("fonts");
        stage.open("label pixels");
        if (HasFatalFailure()) return;
        resource = boost::make_shared<ResourceFont>(stage.getRenderer());
        resource->setFile(std::string("fonts/") + font_demo::kDescriptionFile);
        resource->load(&manager);
        font = resource->getFont();
        ASSERT_TRUE(font);
    }
    void TearDown() override {
        font.reset();
        resource.reset();
        if (!saved.empty()) std::filesystem::current_path(saved);
    }

    // One frame: the background, then the labels; read back and written to test-frames/<name>.png.
    std::vector<uint32_t> frame(const std::vector<Label*>& labels, const std::string& name) {
        return stage.frame(
            [&](Graphics& g) {
                for (Label* label : labels) {
                    g.reset();
                    label->draw(g);
                }
            },
            name);
    }

    SmartPtr<Label> label(const char* text, float x, float y, float maxWidth, eTextWrapStyle style) {
        SmartPtr<Label> l(new Label(font, x, y, maxWidth, 0, style));
        l->setText(text);
        return l;
    }
    float width(const char* text) const { return font->measure(text, 0.0f, Font::kPaddedRight, 0, -1); }

    testsupport::TempDir dir{"qv-label-pixels"};
    std::filesystem::path saved;
    fonttest::TextPixelStage stage{kWidth, kHeight, kBackground};
    ResourceManager manager{&state};
    boost::shared_ptr<ResourceFont> resource;
    boost::shared_ptr<BitmapFont> font;
};

TEST_F(LabelPixels, LabelsShowTheirLinesWhereTheGlyphTableSays) {
    const float pad = font_demo::kPadding;  // the drawing sits this far up and left of the label
    const float lineHeight = font_demo::kLineHeight;
    ExpectedFrame expected;

    // Both layers in their own colours.
    SmartPtr<Label> plain = label("Hig, 42!", 4, 4, 0, kWrapAuto);
    expected.line(U"Hig, 42!", 4 - pad, 4 - pad, font_demo::kFillColour, font_demo::kOutlineColour);

    // Layer colours from the label.
    SmartPtr<Label> tinted = label("Hig", 4, 30, 0, kWrapAuto);
    tinted->setLayerColor(Color::fromARGB(0xFFFF0000), 0);
    tinted->setLayerColor(Color::fromARGB(0xFFFFFF00), 1);
    expected.line(U"Hig", 4 - pad, 30 - pad, 0xFFFF0000, 0xFFFFFF00);

    // Two lines centred on the wider one, the offset rounded down with the anchor.
    SmartPtr<Label> centred = label("Hi\nHello", 84, 4, 0, kWrapAuto);
    centred->setAlign(Label::kAlignCenter);
    const float offset = std::floor((width("Hello") - width("Hi")) * 0.5f);
    ASSERT_GT(offset, 0.0f);
    expected.line(U"Hi", 84 - pad + offset, 4 - pad, font_demo::kFillColour, font_demo::kOutlineColour);
    expected.line(U"Hello", 84 - pad, 4 - pad + lineHeight, font_demo::kFillColour, font_demo::kOutlineColour);

    // Cut to what fits with the ellipsis glyph.
    const float limit = std::ceil(width("Sew\xE2\x80\xA6"));
    ASSERT_GT(width("Sewi\xE2\x80\xA6"), limit) << "one letter more must not fit";
    SmartPtr<Label> cut = label("Sewing", 4, 56, limit, kWrapTruncate);
    expected.line(U"Sew\u2026", 4 - pad, 56 - pad, font_demo::kFillColour, font_demo::kOutlineColour);

    // Half alpha, without layer colours: each layer at 0.5, the letter over its outline.
    SmartPtr<Label> faded = label("H", 100, 70, 0, kWrapAuto);
    faded->setAlpha(0.5f);
    expected.line(U"H", 100 - pad, 70 - pad, font_demo::kFillColour, font_demo::kOutlineColour, 0.5f);

    for (const char* text : {"Hig, 42!", "Hello", "Sewing"}) {
        for (const char* c = text; c[1]; ++c) {
            ASSERT_EQ(font->findGlyph(uint8_t(c[0]))->kerning.count(uint8_t(c[1])), 0u) << "no kerning in " << text;
        }
    }

    const std::vector<uint32_t> pixels = frame({plain.get(), tinted.get(), centred.get(), cut.get(), faded.get()},
                                               "label-demo");
    ASSERT_EQ(pixels.size(), expected.pixels.size());
    int wrong = 0;
    std::string firstWrong;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t got = pixels[size_t(y) * kWidth + size_t(x)];
            const uint32_t want = expected.pixels[size_t(y) * kWidth + size_t(x)];
            if (nearRgb(got, want, 3)) continue;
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
