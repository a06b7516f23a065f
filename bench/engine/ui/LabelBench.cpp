// A label's whole layout of a 2,000-character paragraph in the demo font at a narrow width: word
// wrapping (growing prefixes measured for every line), truncation (growing candidates with the
// ellipsis) and, for comparison, the same text broken only at its line feeds. Each run lays the
// label out again as a setter would; the glyph quads of the last layout are reused, as they are
// between a label's layouts.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/engine/ui/DemoFontBench.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/Label.h"
#include "tools/fonts/DemoFont.h"

namespace {

using namespace QV;
using fontbench::demoFont;
using fontbench::kNarrowWidth;
using fontbench::kParagraphChars;


// Words of several lengths with punctuation, hyphens and kerning pairs; no line feeds unless asked.
utf8string paragraph(bool lineFeeds) {
    const char* words[] = {"Vast", "racks", "of", "cotton,", "AVA", "tailored", "jackets", "to", "try", "on.",
                           "Queue", "here!", "We", "sew", "while-you", "wait;", "Today", "42%", "off", "ready-made"};
    std::string out;
    for (int i = 0; static_cast<int>(out.size()) < kParagraphChars; ++i) {
        if (!out.empty()) out += (lineFeeds && i % 3 == 0) ? '\n' : ' ';
        out += words[(i * 7) % 20];
    }
    out.resize(kParagraphChars);
    return utf8string(out);
}

void layOut(benchmark::State& st, eTextWrapStyle style, bool lineFeeds) {
    SmartPtr<Label> label(new Label(demoFont().font, 0, 0, kNarrowWidth, 0, style));
    label->setText(paragraph(lineFeeds));  // the first layout, outside the timing
    for (auto _ : st) {
        label->updateLayout();
        benchmark::DoNotOptimize(label->getLineCount());
    }
    st.counters["lines"] = static_cast<double>(label->getLineCount());
    st.SetItemsProcessed(st.iterations() * kParagraphChars);
}

void BM_LabelLayoutWordWrap(benchmark::State& st) { layOut(st, kWrapWord, false); }
BENCHMARK(BM_LabelLayoutWordWrap);

// One paragraph: the search stops at the first candidate wider than the line.
void BM_LabelLayoutTruncate(benchmark::State& st) { layOut(st, kWrapTruncate, false); }
BENCHMARK(BM_LabelLayoutTruncate);

// Short paragraphs (a line feed every three words): every one measured, most cut.
void BM_LabelLayoutTruncateParagraphs(benchmark::State& st) { layOut(st, kWrapTruncate, true); }
BENCHMARK(BM_LabelLayoutTruncateParagraphs);

void BM_LabelLayoutAutoAtLineFeeds(benchmark::State& st) { layOut(st, kWrapAuto, true); }
BENCHMARK(BM_LabelLayoutAutoAtLineFeeds);

}  // namespace
