// The bitmap font's share of laying out a label: a 2,000-character paragraph in the demo font
// (two layers), measured whole, broken into lines at a narrow width by measuring growing
// prefixes as word wrapping does, cut to one line as truncation does, and turned into the quads
// of both layers (the caller's quads reused from frame to frame, as a label keeps them).
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/engine/ui/DemoFontBench.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/ui/BitmapFont.h"
#include "tools/fonts/DemoFont.h"

namespace {

using namespace QV;
using fontbench::demoFont;
using fontbench::kNarrowWidth;
using fontbench::kParagraphChars;


// Words of several lengths with punctuation, kerning pairs among them; no line feeds.
const utf8string& paragraph() {
    static const utf8string text = [] {
        const char* words[] = {"Vast", "racks", "of", "cotton,", "AVA", "tailored", "jackets", "to", "try", "on.",
                               "Queue", "here!", "We", "sew", "while", "you", "wait;", "Today", "42%", "off"};
        std::string out;
        for (int i = 0; static_cast<int>(out.size()) < kParagraphChars; ++i) {
            if (!out.empty()) out += ' ';
            out += words[(i * 7) % 20];
        }
        out.resize(kParagraphChars);
        return utf8string(out);
    }();
    return text;
}

// Lines no wider than width: each grows a character at a time while the prefix measures within
// it, then breaks after the last space (or before the character that did not fit).
std::vector<std::pair<int32_t, int32_t>> wrapLines(const BitmapFont& font, const utf8string& text, float width) {
    std::vector<std::pair<int32_t, int32_t>> lines;
    const int32_t n = text.length();
    const std::string& bytes = text.str();  // the paragraph is ASCII: characters are bytes
    int32_t start = 0;
    while (start < n) {
        int32_t count = 1;
        int32_t lastSpace = -1;
        while (start + count < n && font.measure(text, 0.0f, Font::kExtent, start, count + 1) <= width) {
            if (bytes[size_t(start + count)] == ' ') lastSpace = count;
            ++count;
        }
        if (start + count < n && lastSpace > 0) count = lastSpace;
        lines.emplace_back(start, count);
        start += count;
        while (start < n && bytes[size_t(start)] == ' ') ++start;
    }
    return lines;
}

void BM_MeasureParagraph(benchmark::State& st) {
    const BitmapFont& font = *demoFont().font;
    const utf8string& text = paragraph();
    for (auto _ : st) benchmark::DoNotOptimize(font.measure(text, 0.0f, Font::kAdvanceEnd, 0, -1));
    st.SetItemsProcessed(st.iterations() * kParagraphChars);
}
BENCHMARK(BM_MeasureParagraph);

void BM_WordWrapMeasures(benchmark::State& st) {
    const BitmapFont& font = *demoFont().font;
    const utf8string& text = paragraph();
    size_t lines = 0;
    for (auto _ : st) {
        lines = wrapLines(font, text, kNarrowWidth).size();
        benchmark::DoNotOptimize(lines);
    }
    st.counters["lines"] = static_cast<double>(lines);
    st.SetItemsProcessed(st.iterations() * kParagraphChars);
}
BENCHMARK(BM_WordWrapMeasures);

// The longest prefix that fits with the ellipsis after it, found by growing the prefix.
void BM_TruncateMeasures(benchmark::State& st) {
    const BitmapFont& font = *demoFont().font;
    const utf8string& text = paragraph();
    const float ellipsis = font.measure(utf8string(char32_t(font_demo::kEllipsis)), 0.0f, Font::kAdvanceEnd, 0, -1);
    for (auto _ : st) {
        int32_t count = 0;
        while (count < text.length() &&
               font.measure(text, 0.0f, Font::kAdvanceEnd, 0, count + 1) + ellipsis <= kNarrowWidth) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_TruncateMeasures);

void BM_PrepareQuadsOfAWrappedParagraph(benchmark::State& st) {
    const BitmapFont& font = *demoFont().font;
    const utf8string& text = paragraph();
    QVVector<TextLine> lines;
    float y = 0.0f;
    for (const auto& [start, count] : wrapLines(font, text, kNarrowWidth)) {
        lines.push_back(TextLine{text.substr(start, count), 0.0f, y});
        y += font.getLineHeight();
    }
    QVVector<QuadList> quads;
    font.prepareQuads(quads, lines, 0.0f);  // the quads exist once the label has drawn before
    for (auto _ : st) {
        font.prepareQuads(quads, lines, 0.0f);
        benchmark::DoNotOptimize(quads[0].size());
    }
    st.SetItemsProcessed(st.iterations() * kParagraphChars);
}
BENCHMARK(BM_PrepareQuadsOfAWrappedParagraph);

}  // namespace
