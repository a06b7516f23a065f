#pragma once
// The demo's bitmap font: a hand-drawn pixel table of printable ASCII and U+2026, enlarged
// kScale times into a PNG atlas, a second atlas with every glyph grown into an outline kPadding
// pixels wide, and the ".lua" description that names both. The generator writes them to
// data/fonts/; the fuzz seeds and the tests build the same description from here.
// Header-only and free of engine code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace font_demo {

constexpr int kScale = 2;            // atlas pixels per table pixel
constexpr int kRows = 9;             // table rows: 7 above the baseline, 2 of descent
constexpr int kBaselineRow = 7;      // the first row below the baseline
constexpr int kMaxColumns = 5;       // the widest glyph, in table pixels
constexpr int kGridColumns = 16;     // atlas cells per row
constexpr int kCellWidth = kMaxColumns * kScale + 2;  // two spare pixels keep filtering apart
constexpr int kCellHeight = kRows * kScale + 2;
constexpr int kPadding = 2;          // the outline layer's glyph margin

constexpr float kSize = kRows * kScale;
constexpr float kLineHeight = kSize + 4;
constexpr float kBaseline = kBaselineRow * kScale;
constexpr float kSpaceWidth = 4 * kScale;
constexpr float kKerning = -kScale;

constexpr uint32_t kFillColour = 0xFFFFFFFF;     // the glyph layer, drawn on top
constexpr uint32_t kOutlineColour = 0xFF1D3557;  // the outline layer beneath it
constexpr uint32_t kEllipsis = 0x2026;

constexpr const char* kAtlasFile = "demo.png";
constexpr const char* kOutlineFile = "demo-outline.png";
constexpr const char* kDescriptionFile = "demo.lua";
constexpr const char* kNoEllipsisFile = "demo-noellipsis.lua";  // the same without U+2026

// One glyph of the table: rows from the top, '#' inked, '.' blank, all of one width; rows left
// out at the bottom are blank.
struct PixelGlyph {
    uint32_t codePoint;
    std::array<const char*, kRows> rows;
};

// clang-format off
inline const std::vector<PixelGlyph>& pixelGlyphs() {
    static const std::vector<PixelGlyph> table = {
        {'!', {"#", "#", "#", "#", "#", ".", "#"}},
        {'"', {"#.#", "#.#"}},
        {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
        {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
        {'%', {"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},
        {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
        {'\'', {"#", "#"}},
        {'(', {"..#", ".#.", "#..", "#..", "#..", ".#.", "..#"}},
        {')', {"#..", ".#.", "..#", "..#", "..#", ".#.", "#.."}},
        {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#.."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#.."}},
        {',', {"..", "..", "..", "..", "..", ".#", ".#", "#."}},
        {'-', {"....", "....", "....", "####"}},
        {'.', {".", ".", ".", ".", ".", ".", "#"}},
        {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {':', {".", ".", "#", ".", ".", "#", "."}},
        {';', {"..", "..", ".#", "..", "..", ".#", ".#", "#."}},
        {'<', {"...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#"}},
        {'=', {".....", ".....", "#####", ".....", "#####"}},
        {'>', {"#...", ".#..", "..#.", "...#", "..#.", ".#..", "#..."}},
        {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'[', {"###", "#..", "#..", "#..", "#..", "#..", "###"}},
        {'\\', {"#....", "#....", ".#...", "..#..", "...#.", "....#", "....#"}},
        {']', {"###", "..#", "..#", "..#", "..#", "..#", "###"}},
        {'^', {"..#..", ".#.#.", "#...#"}},
        {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
        {'`', {"#.", ".#"}},
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
        {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
        {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'f', {"..##", ".#..", ".#..", "####", ".#..", ".#..", ".#.."}},
        {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},
        {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'i', {".#.", "...", "##.", ".#.", ".#.", ".#.", "###"}},
        {'j', {"...#", "....", "..##", "...#", "...#", "...#", "...#", "#..#", ".##."}},
        {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"}},
        {'l', {"##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
        {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#", "....#"}},
        {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
        {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
        {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#.#", "..#."}},
        {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
        {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
        {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
        {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},
        {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
        {'{', {"..##", ".#..", ".#..", "#...", ".#..", ".#..", "..##"}},
        {'|', {"#", "#", "#", "#", "#", "#", "#", "#"}},
        {'}', {"##..", "..#.", "..#.", "...#", "..#.", "..#.", "##.."}},
        {'~', {".....", ".....", ".#...", "#.#.#", "...#."}},
        {kEllipsis, {".....", ".....", ".....", ".....", ".....", ".....", "#.#.#"}},
    };
    return table;
}
// clang-format on

// Kerning runs: the first character of each run kerns with every one after it.
inline const std::vector<const char*>& kerningRuns() {
    static const std::vector<const char*> runs = {"AVWYT", "LTVWY", "TAaeo", "VAaeo", "WAaeo", "YAaeo", "FA", "PA"};
    return runs;
}
// Tighter spacing before a comma or a period, the comma written as its escape.
inline const std::vector<const char*>& manualKerningRuns() {
    static const std::vector<const char*> runs = {"r#2C;.", "f#2C;."};
    return runs;
}

inline int columnsOf(const PixelGlyph& g) { return static_cast<int>(std::string(g.rows[0]).size()); }

// Whether table pixel (column, row) of the glyph is inked.
inline bool inked(const PixelGlyph& g, int column, int row) {
    const char* text = g.rows[static_cast<size_t>(row)];
    return text && column >= 0 && column < static_cast<int>(std::string(text).size()) && text[column] == '#';
}

// Where a glyph's inked part lies in the atlas, in atlas pixels, with the description's metrics.
struct GlyphMetrics {
    uint32_t codePoint = 0;
    const PixelGlyph* glyph = nullptr;
    int firstColumn = 0;  // the inked part's table columns and rows
    int firstRow = 0;
    int ix = 0, iy = 0;   // atlas cell
    int sx = 0, sy = 0;   // the picture's top left in the unpadded atlas
    int sw = 0, sh = 0;   // picture size
    int bx = 0, by = 0;   // picture offset from the pen and the top of the line
    int width = 0;        // advance: the glyph's columns and one blank one
};

// Every glyph of the table in its atlas cell, row by row. Aborts with a message when the table
// is malformed (rows of different widths, nothing inked, a glyph too wide).
inline std::vector<GlyphMetrics> layoutGlyphs() {
    std::vector<GlyphMetrics> out;
    const std::vector<PixelGlyph>& table = pixelGlyphs();
    for (size_t i = 0; i < table.size(); ++i) {
        const PixelGlyph& g = table[i];
        const int columns = columnsOf(g);
        int left = columns, right = -1, top = kRows, bottom = -1;
        for (int row = 0; row < kRows; ++row) {
            if (g.rows[static_cast<size_t>(row)] && static_cast<int>(std::string(g.rows[static_cast<size_t>(row)]).size()) != columns) {
                std::fprintf(stderr, "demo font: glyph U+%04X has rows of different widths\n", g.codePoint);
                std::abort();
            }
            for (int column = 0; column < columns; ++column) {
                if (!inked(g, column, row)) continue;
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
        if (right < 0 || columns > kMaxColumns) {
            std::fprintf(stderr, "demo font: glyph U+%04X is empty or too wide\n", g.codePoint);
            std::abort();
        }
        GlyphMetrics m;
        m.codePoint = g.codePoint;
        m.glyph = &g;
        m.firstColumn = left;
        m.firstRow = top;
        m.ix = static_cast<int>(i) % kGridColumns;
        m.iy = static_cast<int>(i) / kGridColumns;
        m.sx = m.ix * kCellWidth;
        m.sy = m.iy * kCellHeight;
        m.sw = (right - left + 1) * kScale;
        m.sh = (bottom - top + 1) * kScale;
        m.bx = left * kScale;
        m.by = top * kScale;
        m.width = (columns + 1) * kScale;
        out.push_back(m);
    }
    return out;
}

// An atlas as 0xAARRGGBB words, rows top first.
struct Atlas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t& at(int x, int y) { return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

inline int gridRows(const std::vector<GlyphMetrics>& glyphs) {
    return glyphs.empty() ? 0 : glyphs.back().iy + 1;
}

// The atlas of a layer with the given padding: every glyph's picture at ix·2p + sx + p,
// iy·2p + sy + p, grown by `grow` pixels (0 for the glyphs themselves), opaque white where inked
// and transparent white elsewhere, so a layer's tint colours it.
inline Atlas renderAtlas(const std::vector<GlyphMetrics>& glyphs, int padding, int grow) {
    Atlas atlas;
    atlas.width = kGridColumns * (kCellWidth + 2 * padding);
    atlas.height = gridRows(glyphs) * (kCellHeight + 2 * padding);
    atlas.argb.assign(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), 0x00FFFFFFu);
    for (const GlyphMetrics& m : glyphs) {
        const int originX = m.ix * 2 * padding + m.sx + padding;
        const int originY = m.iy * 2 * padding + m.sy + padding;
        for (int y = 0; y < m.sh; ++y) {
            for (int x = 0; x < m.sw; ++x) {
                if (!inked(*m.glyph, m.firstColumn + x / kScale, m.firstRow + y / kScale)) continue;
                for (int dy = -grow; dy <= grow; ++dy) {
                    for (int dx = -grow; dx <= grow; ++dx) {
                        // Rounded corners: the outline keeps the shape of the letter.
                        if (dx * dx + dy * dy > grow * grow + 1) continue;
                        atlas.at(originX + x + dx, originY + y + dy) = 0xFFFFFFFFu;
                    }
                }
            }
        }
    }
    return atlas;
}

inline std::string hexColour(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// The ".lua" description of the font over the two atlases; without the ellipsis when asked.
inline std::string describe(const std::vector<GlyphMetrics>& glyphs, bool withEllipsis) {
    auto number = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return std::string(text);
    };
    std::string out;
    out += "-- The demo font, written by tools/fonts/make-demo-font.cpp; edit the generator, not this file.\n";
    out += "return {\n";
    out += "    size = " + number(kSize) + ", lineheight = " + number(kLineHeight) + ", baseline = " +
           number(kBaseline) + ", charspacing = 0, spacewidth = " + number(kSpaceWidth) + ",\n";
    out += "    image = { file = \"" + std::string(kAtlasFile) + "\" },\n";
    out += "    layers = {\n";
    out += "        { color = " + hexColour(kFillColour) + ", padding = 0 },\n";
    out += "        { file = \"" + std::string(kOutlineFile) + "\", color = " + hexColour(kOutlineColour) +
           ", padding = " + std::to_string(kPadding) + " },\n";
    out += "    },\n";
    out += "    chars = {\n";
    for (const GlyphMetrics& m : glyphs) {
        if (!withEllipsis && m.codePoint == kEllipsis) continue;
        out += "        { c = " + std::to_string(m.codePoint) + ", ix = " + std::to_string(m.ix) +
               ", iy = " + std::to_string(m.iy) + ", sx = " + std::to_string(m.sx) + ", sy = " + std::to_string(m.sy) +
               ", sw = " + std::to_string(m.sw) + ", sh = " + std::to_string(m.sh) + ", bx = " + std::to_string(m.bx) +
               ", by = " + std::to_string(m.by) + ", width = " + std::to_string(m.width) + " },\n";
    }
    out += "    },\n";
    auto runs = [&](const char* key, const std::vector<const char*>& list) {
        out += "    " + std::string(key) + " = { { width = " + number(kKerning) + ", chars = {";
        for (size_t i = 0; i < list.size(); ++i) out += std::string(i ? ", " : " ") + "\"" + list[i] + "\"";
        out += " } } },\n";
    };
    runs("newkerning", kerningRuns());
    runs("manualkerning", manualKerningRuns());
    out += "}\n";
    return out;
}

}  // namespace font_demo
