// Character-position operations of utf8string on a long label. Each position is found by
// walking the bytes from the start, so these show what a long text costs per call.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/utf8string.h"

namespace {

// A localised-looking label: ASCII words mixed with two- and three-byte characters.
QV::utf8string longLabel(int chars) {
    // The third piece is split into two string literals so that the hex escape ends before the
    // digit 5; written as one literal, the 5 would be read as part of the escape.
    static const char* const words[] = {"Caf\xC3\xA9 ", "na\xC3\xAFve ", "\xE2\x82\xAC" "5 ", "sale ", "\xC3\xB1o "};
    std::string text;
    int count = 0;
    // The loop stops only once whole pieces reach `chars` characters, so the label can run past
    // `chars` by up to one piece; `count` adds characters, not bytes.
    for (int i = 0; count < chars; ++i) {
        QV::utf8string w(words[i % 5]);
        text += w.str();
        count += w.length();
    }
    return QV::utf8string(text);
}

void BM_Length_Uncached(benchmark::State& state) {
    // Only the raw bytes are kept, so each iteration builds a new string from them and `length()`
    // does its full count every time.
    const std::string bytes = longLabel(static_cast<int>(state.range(0))).str();
    for (auto _ : state) {
        QV::utf8string s(bytes.data(), bytes.size());  // count unknown: length() walks
        benchmark::DoNotOptimize(s.length());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CharToByteIndex_Middle(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    // `middle` is a character position, half of the real length, which can be a little over half
    // of the argument.
    const int middle = s.length() / 2;
    for (auto _ : state) benchmark::DoNotOptimize(s.charToByteIndex(middle));
    state.SetItemsProcessed(state.iterations());
}

void BM_Substr_Middle(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    const int middle = s.length() / 2;
    for (auto _ : state) benchmark::DoNotOptimize(s.substr(middle, 10));
    state.SetItemsProcessed(state.iterations());
}

void BM_FindChar_NearEnd(benchmark::State& state) {
    QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    // The '#' is appended as the last character, so `findChar` from 0 walks the whole label before
    // it matches.
    s.appendCodePoint('#');
    for (auto _ : state) benchmark::DoNotOptimize(s.findChar('#', 0));
    state.SetItemsProcessed(state.iterations());
}

void BM_FindLastChar_FromEnd(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    // No piece of the label contains '@', so every call scans the full text and finds nothing.
    for (auto _ : state) benchmark::DoNotOptimize(s.findLastChar('@'));
    state.SetItemsProcessed(state.iterations());
}

void BM_FindString_FromMiddle(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    const int middle = s.length() / 2;
    // "missing" never occurs in the label, so the search runs from the middle to the end without a
    // match.
    const QV::utf8string needle("missing");
    for (auto _ : state) benchmark::DoNotOptimize(s.findString(needle, middle));
    state.SetItemsProcessed(state.iterations());
}

// Visiting every character by position: the quadratic pattern callers should avoid.
void BM_DecodeEveryPosition(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        uint32_t sum = 0;
        // Each `charToByteIndex(i)` walks i characters from the start, so n characters cost about
        // n²/2 steps; for 64 that is about 2,000.
        for (int i = 0; i < s.length(); ++i) sum += s.decodeAt(s.charToByteIndex(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * s.length());
}

void BM_ToLower(benchmark::State& state) {
    const QV::utf8string s = longLabel(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(QV::toLower(s));
    // Items count characters here, so the reported rate is characters per second rather than
    // calls.
    state.SetItemsProcessed(state.iterations() * s.length());
}

BENCHMARK(BM_Length_Uncached)->Arg(64)->Arg(4096);
BENCHMARK(BM_CharToByteIndex_Middle)->Arg(64)->Arg(4096);
BENCHMARK(BM_Substr_Middle)->Arg(64)->Arg(4096);
BENCHMARK(BM_FindChar_NearEnd)->Arg(64)->Arg(4096);
BENCHMARK(BM_FindLastChar_FromEnd)->Arg(64)->Arg(4096);
BENCHMARK(BM_FindString_FromMiddle)->Arg(64)->Arg(4096);
// At 1024 instead of 4096, the quadratic walk does about one sixteenth of the work per iteration.
BENCHMARK(BM_DecodeEveryPosition)->Arg(64)->Arg(1024);
BENCHMARK(BM_ToLower)->Arg(64)->Arg(4096);

}  // namespace
