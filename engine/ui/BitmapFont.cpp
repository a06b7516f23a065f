// The bitmap font: reading a description, character resolution, letter layout, measuring, quads
// and drawing.
#include "engine/ui/BitmapFont.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "engine/core/Point.h"
#include "engine/files/PropertyNode.h"
#include "engine/files/PropertyValue.h"
#include "engine/files/PropertyVector.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/NumberFormat.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"

namespace QV {
namespace {

// Characters a font may lack and the stand-ins it may have: double quotes, single quotes,
// degree signs and rings, dashes. A lacking character takes the first member of its group that
// the font has.
constexpr std::initializer_list<uint32_t> kSubstitutes[BitmapFont::kSubstitutionGroupCount] = {
    {0x0022, 0x00A8, 0x00BB, 0x201C, 0x201D, 0x201E, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E},
    {0x0027, 0x0060, 0x00B4, 0x02BB, 0x02BC, 0x2018, 0x2019, 0x275B, 0x275C, 0x07F4},
    {0x00BA, 0x00B0, 0x02DA, 0x030A, 0x2070, 0x2218},
    {0x002D, 0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0xFE58, 0xFE63, 0xFF0D},
};

// The three space code points get an entry from setSpaces in every font, so lookups for them
// always find a glyph; kHash and kSemicolon open and close a "#hex;" escape, and kLastCodePoint
// caps escape values.
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kNoBreakSpace = 0xA0;
constexpr uint32_t kEnSpace = 0x2002;
constexpr uint32_t kHash = '#';
constexpr uint32_t kSemicolon = ';';
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Walks the characters of a text as utf8string counts them (a character starts at every byte that
// is not a continuation byte), never reading past its bytes.
class CharCursor {
public:
    // Leading continuation bytes are skipped because utf8string does not count them as characters,
    // so the first next() starts on the first counted character.
    explicit CharCursor(const utf8string& text)
        : data(text.c_str()), size(static_cast<size_t>(text.byteLength())) {
        while (pos < size && isContinuation(pos)) ++pos;
    }
    // The next character's code point; 0 past the end.
    uint32_t next() {
        // Past the end the cursor answers 0, which resolveChar treats as a character without a
        // glyph.
        if (pos >= size) return 0;
        const uint32_t c = decodeUtf8(data + pos, size - pos);
        // The position moves one byte plus its continuation bytes whatever the decoder read, so
        // each call consumes exactly one counted character and the cursor stays in step with
        // length().
        ++pos;
        while (pos < size && isContinuation(pos)) ++pos;
        return c;
    }
    // Moves past n characters without decoding them; at once when every byte is a character.
    void skip(const utf8string& text, int32_t n) {
        if (n <= 0) return;
        // Here the position is set rather than advanced, which equals moving n characters only
        // from the start; layoutLetters calls skip on a fresh cursor. Example: "abc" with n = 5
        // leaves pos at 3, the end.
        if (text.length() == text.byteLength()) {
            pos = std::min(size, static_cast<size_t>(n));
            return;
        }
        // The slow path steps one lead byte and its continuation bytes per character, stopping
        // early at the end of the bytes.
        for (; n > 0 && pos < size; --n) {
            ++pos;
            while (pos < size && isContinuation(pos)) ++pos;
        }
    }

private:
    // A continuation byte has the bit pattern 10xxxxxx.
    bool isContinuation(size_t i) const { return (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80; }

    const char* data;
    size_t size;
    size_t pos = 0;
};

// Exactly length() entries, so an index into the result is a character position in the text.
QVVector<uint32_t> codePointsOf(const utf8string& text) {
    QVVector<uint32_t> out;
    CharCursor cursor(text);
    for (int32_t i = 0, n = text.length(); i < n; ++i) out.push_back(cursor.next());
    return out;
}

// Callers test for a result of 0 or more to accept a digit.
int hexDigit(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The escape "#", two or more hex digits, ";" starting at chars[at]: its code point into out and
// the position after the ";". False when the escape is malformed (too few digits, no ";" before
// the end, a value beyond Unicode); nothing outside chars is read.
bool readEscape(const QVVector<uint32_t>& chars, int32_t at, uint32_t& out, int32_t& after) {
    // Example: chars "#2C;" with at 0 reads 2 then C, giving 0x2C with i at 3; chars[3] is ";", so
    // out becomes 0x2C and after becomes 4. "#7;" has one digit and fails.
    int32_t i = at + 1;
    uint32_t value = 0;
    // Once the value passes the Unicode limit, accumulation stops so a long digit run cannot
    // overflow, but the digits are still consumed so the check below sees where they end.
    bool tooLarge = false;
    while (i < chars.size() && hexDigit(chars[i]) >= 0) {
        if (!tooLarge) value = value * 16 + static_cast<uint32_t>(hexDigit(chars[i]));
        if (value > kLastCodePoint) tooLarge = true;
        ++i;
    }
    if (i - (at + 1) < 2 || i >= chars.size() || chars[i] != kSemicolon || tooLarge) return false;
    out = value;
    after = i + 1;
    return true;
}

// Lua numbers, taken only when they are numbers.
bool luaNumber(const LuaVar& table, const char* key, float& out) {
    // Without a number, out is left untouched, so the member defaults declared in the header
    // survive missing or wrongly typed keys.
    LuaVar v = table.getField(key);
    if (!v.isNumber()) return false;
    out = luaNumberToFloat(v.toNumber());
    return true;
}
float luaNumberOrZero(const LuaVar& table, const char* key) {
    float value = 0.0f;
    luaNumber(table, key, value);
    return value;
}
int32_t luaIntegerOrZero(const LuaVar& table, const char* key) {
    LuaVar v = table.getField(key);
    return v.isNumber() ? luaNumberToInteger<int32_t>(v.toNumber()) : 0;
}

// Property values, taken when a value of that name exists.
bool propertyNumber(const PropertyNode& node, const char* key, float& out) {
    // Unlike the Lua path, any value present is accepted and converted by toFloat, whatever its
    // written type.
    boost::shared_ptr<PropertyValue> v = node.getValue(key);
    if (!v) return false;
    out = v->toFloat();
    return true;
}
float propertyNumberOrZero(const PropertyNode& node, const char* key) {
    float value = 0.0f;
    propertyNumber(node, key, value);
    return value;
}
int32_t propertyIntegerOrZero(const PropertyNode& node, const char* key) {
    boost::shared_ptr<PropertyValue> v = node.getValue(key);
    return v ? v->toInt() : 0;
}

// The entries of a list child, whether the file wrote it as a vector or as a node.
const QVVector<PropertyPtr>* listChildren(const PropertyNode& node, const char* key) {
    // Null when the child is missing or is neither a vector nor a node; callers then skip the
    // whole list.
    PropertyPtr child = node.findChild(key);
    if (auto vector = toPropertyVector(child)) return &vector->getChildren();
    if (auto inner = toPropertyNode(child)) return &inner->getChildren();
    return nullptr;
}

// A property file's "c": "#" and hexadecimal digits, or the character itself; a text without a
// character (empty, or bytes that decode to none) gives 0.
uint32_t propertyCodePoint(const utf8string& text) {
    // Unlike a kerning escape, no ";" is needed and digits stop at the first non-hex character.
    // Example: "#41" gives 0x41, while "#" alone or "#z" gives the hash character itself because
    // no hex digit follows.
    const QVVector<uint32_t> chars = codePointsOf(text);
    if (chars.empty()) return 0;
    if (chars[0] == kHash && chars.size() > 1 && hexDigit(chars[1]) >= 0) {
        uint32_t value = 0;
        for (int32_t i = 1; i < chars.size() && hexDigit(chars[i]) >= 0; ++i) {
            value = value * 16 + static_cast<uint32_t>(hexDigit(chars[i]));
            if (value > kLastCodePoint) return 0;
        }
        return value;
    }
    return chars[0];
}

}  // namespace

// ---- Construction

BitmapFont::BitmapFont(boost::shared_ptr<Image> image) : mainImage(std::move(image)) {
    // One string per substitution group, in the same order, for getSubstitutionGroups.
    for (const auto& group : kSubstitutes) {
        utf8string text;
        for (uint32_t c : group) text.appendCodePoint(c);
        substitutionGroups.push_back(text);
    }
}

// The delegating constructor fills the substitution groups first; finish must run after reading
// because it sums over every entry and builds the byte table from them.
BitmapFont::BitmapFont(const LuaVar& description, boost::shared_ptr<Image> image) : BitmapFont(std::move(image)) {
    readLua(description);
    finish();
}

BitmapFont::BitmapFont(const PropertyNode& description, boost::shared_ptr<Image> image)
    : BitmapFont(std::move(image)) {
    readProperties(description);
    finish();
}

BitmapFont::~BitmapFont() = default;

// Arrays are walked as ipairs walks them, up to the first nil: the length operator of a table
// with holes may answer a border far beyond its entries.
void BitmapFont::readLua(const LuaVar& d) {
    luaNumber(d, "charspacing", charSpacing);
    luaNumber(d, "lineheight", lineHeight);
    luaNumber(d, "maxpadding", maxPadding);
    luaNumber(d, "baseline", baseline);
    // Without "spacewidth" the spaces advance 2 pixels.
    float spaceWidth = 2.0f;
    luaNumber(d, "spacewidth", spaceWidth);
    // The spaces are set before "chars" is read, so a description entry for U+0020 or U+00A0
    // overwrites these values.
    setSpaces(spaceWidth);

    LuaVar chars = d.getField("chars");
    if (chars.isTable()) {
        // Entries that are not tables are skipped without ending the walk; only nil ends it.
        for (int i = 1;; ++i) {
            LuaVar g = chars.getIndex(i);
            if (g.isNil()) break;
            if (!g.isTable()) continue;
            LuaVar c = g.getField("c");
            // A missing or non-numeric "c" files the glyph under code point 0. A repeated code
            // point reuses the same entry: later values overwrite the fields read unconditionally.
            Glyph& e = entry(c.isNumber() ? luaNumberToInteger<uint32_t>(c.toNumber()) : 0);
            e.width = luaNumberOrZero(g, "width");
            e.sw = luaNumberOrZero(g, "sw");
            e.sh = luaNumberOrZero(g, "sh");
            e.bx = luaNumberOrZero(g, "bx");
            e.by = luaNumberOrZero(g, "by");
            // "iy" is read only when "ix" is a number, and "sy" only with "sx"; otherwise both
            // keep their earlier values, which is 0 for a new entry.
            if (g.getField("ix").isNumber()) {
                e.ix = luaIntegerOrZero(g, "ix");
                e.iy = luaIntegerOrZero(g, "iy");
            }
            if (g.getField("sx").isNumber()) {
                e.sx = luaNumberOrZero(g, "sx");
                e.sy = luaNumberOrZero(g, "sy");
            }
            // The tallest glyph is the largest sh + by read. Example: sh 20 with by 4 makes it at
            // least 24.
            glyphHeight = std::max(glyphHeight, e.sh + e.by);
        }
    }

    // Both keys use the same layout and feed the same kerning maps, so a pair given twice keeps
    // the amount stored last.
    for (const char* key : {"newkerning", "manualkerning"}) {
        LuaVar groups = d.getField(key);
        if (!groups.isTable()) continue;
        for (int i = 1;; ++i) {
            LuaVar group = groups.getIndex(i);
            if (group.isNil()) break;
            if (!group.isTable()) continue;
            const float amount = luaNumberOrZero(group, "width");
            LuaVar runs = group.getField("chars");
            if (!runs.isTable()) continue;
            for (int j = 1;; ++j) {
                LuaVar run = runs.getIndex(j);
                if (run.isNil()) break;
                // Runs that are not strings are ignored.
                if (run.isString()) addKerningRun(run.toString(), amount);
            }
        }
    }

    LuaVar s = d.getField("size");
    // Nil and false leave the size unchanged; any other value is converted with toNumber.
    if (s.toBool()) size = luaNumberToFloat(s.toNumber());
}

void BitmapFont::readProperties(const PropertyNode& d) {
    propertyNumber(d, "charspacing", charSpacing);
    propertyNumber(d, "lineheight", lineHeight);
    propertyNumber(d, "maxpadding", maxPadding);
    propertyNumber(d, "baseline", baseline);
    float spaceWidth = 2.0f;
    propertyNumber(d, "spacewidth", spaceWidth);
    setSpaces(spaceWidth);

    if (const QVVector<PropertyPtr>* chars = listChildren(d, "chars")) {
        for (const PropertyPtr& child : *chars) {
            PropertyNodePtr g = toPropertyNode(child);
            if (!g) continue;
            // "c" is read as text, so it may be the character itself or "#" and hex digits.
            Glyph& e = entry(propertyCodePoint(g->getString("c")));
            e.width = propertyNumberOrZero(*g, "width");
            e.sw = propertyNumberOrZero(*g, "sw");
            e.sh = propertyNumberOrZero(*g, "sh");
            e.bx = propertyNumberOrZero(*g, "bx");
            e.by = propertyNumberOrZero(*g, "by");
            // Presence, not type, decides here, so an "ix" of any type also reads "iy".
            if (g->getValue("ix")) {
                e.ix = propertyIntegerOrZero(*g, "ix");
                e.iy = propertyIntegerOrZero(*g, "iy");
            }
            if (g->getValue("sx")) {
                e.sx = propertyNumberOrZero(*g, "sx");
                e.sy = propertyNumberOrZero(*g, "sy");
            }
            glyphHeight = std::max(glyphHeight, e.sh + e.by);
        }
    }

    for (const char* key : {"newkerning", "manualkerning"}) {
        const QVVector<PropertyPtr>* groups = listChildren(d, key);
        if (!groups) continue;
        for (const PropertyPtr& child : *groups) {
            PropertyNodePtr group = toPropertyNode(child);
            if (!group) continue;
            const float amount = propertyNumberOrZero(*group, "width");
            // Parts are separated by commas; a comma inside a run is written "#2C;".
            for (const utf8string& run : group->getString("chars").split(",")) addKerningRun(run, amount);
        }
    }

    // "size" overwrites the member only when the file has it.
    propertyNumber(d, "size", size);
}

// Both spaces advance spaceWidth; the en space advances half of it but keeps the full picture
// width. Example: spaceWidth 2 gives the en space width 1 and sw 2.
void BitmapFont::setSpaces(float spaceWidth) {
    for (uint32_t c : {kSpace, kNoBreakSpace}) {
        Glyph& g = entry(c);
        g.width = spaceWidth;
        g.sw = spaceWidth;
    }
    Glyph& en = entry(kEnSpace);
    en.width = spaceWidth / 2.0f;
    en.sw = spaceWidth;
}

// operator[] creates a zero entry for a code point not yet in the map.
Glyph& BitmapFont::entry(uint32_t c) { return glyphs[c]; }

// The first character is the left side of every pair; each later character is paired with that
// first one, not with its neighbour. Example: "AV#2C;" stores amount for A followed by V and for A
// followed by ",".
void BitmapFont::addKerningRun(const utf8string& run, float amount) {
    const QVVector<uint32_t> chars = codePointsOf(run);
    QVVector<uint32_t> decoded;
    for (int32_t i = 0; i < chars.size();) {
        uint32_t c = chars[i];
        int32_t after = i + 1;
        // A malformed escape after the first character is kept as a literal "#", and decoding
        // resumes at the next character.
        if (c == kHash && !readEscape(chars, i, c, after)) {
            // Where the run's own character is garbled, none of its pairs can be meant.
            if (decoded.empty()) return;
            c = kHash;
            after = i + 1;
        }
        decoded.push_back(c);
        i = after;
    }
    // A run of one character has no pair to store.
    if (decoded.size() < 2) return;
    Glyph& left = entry(decoded[0]);
    for (int32_t i = 1; i < decoded.size(); ++i) left.kerning[decoded[i]] = amount;
}

void BitmapFont::finish() {
    float bxSum = 0.0f;
    // The byte table marks every entry from 32 to 255, so resolveChar can answer those code points
    // without a map lookup.
    for (const auto& [c, g] : glyphs) {
        bxSum += g.bx;
        if (c >= kTableFirst && c <= kTableLast) hasGlyph[c - kTableFirst] = 1;
    }
    defaultGlyph = Glyph{};
    // The table is already filled, so glyphFor resolves the space to its own entry. Example:
    // spacewidth 2 gives the default glyph an advance and picture width of 4.
    defaultGlyph.width = 2.0f * glyphFor(kSpace).width;
    defaultGlyph.sw = defaultGlyph.width;
    // Never a division by zero: the three spaces always have entries.
    defaultGlyph.bx = bxSum / static_cast<float>(glyphs.size());
}

void BitmapFont::addLayer(const boost::shared_ptr<FontLayer>& layer) {
    if (!layer) return;
    layers.push_back(layer);
    // Only a larger padding raises the maximum, so layouts and quads leave room for the widest
    // layer margin.
    if (layer->padding > maxPadding) maxPadding = layer->padding;
}

// ---- Characters

uint32_t BitmapFont::resolveChar(uint32_t c) const {
    // Code points 32 to 255 answer from the byte table; a code point in that range without a mark
    // falls through to the checks below.
    if (c >= kTableFirst && c <= kTableLast && hasGlyph[c - kTableFirst]) return c;
    // White space is its own answer even without an entry; glyphFor then draws the default glyph's
    // metrics for it.
    if (isWhiteSpace(c)) return c;
    if (glyphs.count(c) != 0) return c;
    // Only the group that contains c is searched, in written order. Example: U+201C in a font with
    // an entry for U+0022 but none for U+201C resolves to U+0022.
    for (const auto& group : kSubstitutes) {
        if (std::find(group.begin(), group.end(), c) == group.end()) continue;
        for (uint32_t member : group) {
            if (glyphs.count(member) != 0) return member;
        }
    }
    // 0 means no glyph; glyphFor and prepareQuads read it that way.
    return 0;
}

const Glyph* BitmapFont::findGlyph(uint32_t c) const {
    auto it = glyphs.find(c);
    return it == glyphs.end() ? nullptr : &it->second;
}

const Glyph& BitmapFont::glyphFor(uint32_t c) const {
    const uint32_t r = resolveChar(c);
    const Glyph* g = r != 0 ? findGlyph(r) : nullptr;
    return g ? *g : defaultGlyph;
}

// ---- Layout

void BitmapFont::layoutLetters(const utf8string& text, LetterLayout& out, float extraSpacing, int32_t first,
                               int32_t count) const {
    // Example: for a text of 5 characters, first 3 and count 10 becomes count 2; a negative count
    // means the rest of the text.
    const int32_t n = text.length();
    if (first < 0) first = 0;
    if (first >= n) return;
    if (count < 0 || count > n - first) count = n - first;
    if (count <= 0) return;

    // Every box starts one largest padding in from the left and top, leaving room for the widest
    // layer margin.
    const float p = maxPadding;
    const float spacing = charSpacing + extraSpacing;
    float pen = p;
    // The right edge of the previous picture, from which a white-space box stretches.
    float prevRight = 0.0f;
    CharCursor cursor(text);
    cursor.skip(text, first);
    uint32_t c = cursor.next();
    for (int32_t i = first; i < first + count; ++i) {
        // Last refers to the whole text, not the range, so kerning reads a character past the
        // range and only the text's final letter adds padding to its extent.
        const bool last = i + 1 >= n;
        const uint32_t following = last ? 0 : cursor.next();
        const Glyph& g = glyphFor(c);
        // White space fills the gap from the previous picture's right edge. Example: prevRight 10,
        // pen 12 and sw 2 give 10 - 12 + 2 = 0.
        const float w = isWhiteSpace(c) ? prevRight - pen + g.sw : g.sw;
        LetterBox box;
        box.top = g.by + p;
        // Only the text's first character, at index 0, sits at the pen; the pen is moved back by
        // its bx so later letters keep their usual place relative to it.
        if (i == 0) {
            box.left = pen;
            pen -= g.bx;
        } else {
            box.left = pen + g.bx;
        }
        box.paddedRight = box.left + w + p;
        box.advanceEnd = pen + g.width + spacing;
        box.extent = last ? box.left + w + p : box.left + w;
        out.letters.push_back(box);
        out.maxPaddedRight = std::max(out.maxPaddedRight, box.paddedRight);
        out.maxAdvanceEnd = std::max(out.maxAdvanceEnd, box.advanceEnd);
        out.maxExtent = std::max(out.maxExtent, box.extent);

        // The kerning map of the current glyph holds the extra advance for the following
        // character, if any.
        float kern = 0.0f;
        if (!last && !g.kerning.empty()) {
            auto k = g.kerning.find(following);
            if (k != g.kerning.end()) kern = k->second;
        }
        pen += g.width + spacing + kern;
        // The pen itself is not used here, so the next white space measures from this picture's
        // drawn edge.
        prevRight = box.left + g.sw;
        c = following;
    }
}

float BitmapFont::measure(const utf8string& text, float extraSpacing, int32_t which, int32_t first,
                          int32_t count) const {
    // The range is empty exactly where layoutLetters lays out nothing.
    const int32_t n = text.length();
    // For an empty range, kAdvanceEnd answers the pen's starting place, maxPadding, on a non-empty
    // text.
    if (std::max(first, 0) >= n || count == 0) return (which == kAdvanceEnd && n > 0) ? maxPadding : 0.0f;
    LetterLayout layout;
    layoutLetters(text, layout, extraSpacing, first, count);
    // An unknown which answers 0.
    switch (which) {
        case kPaddedRight: return layout.maxPaddedRight;
        case kAdvanceEnd: return layout.maxAdvanceEnd;
        case kExtent: return layout.maxExtent;
        default: return 0.0f;
    }
}

void BitmapFont::prepareQuads(QVVector<QuadList>& quadLists, const QVVector<TextLine>& lines,
                              float extraSpacing) const {
    // Every character counted across all lines is an upper bound on the quads; white space and
    // characters without a glyph are dropped and the lists are cut to size at the end.
    int32_t total = 0;
    for (const TextLine& line : lines) total += line.text.length();

    // The texture size each layer samples: its own image, else the main image; 0 when neither.
    const int32_t layerCount = layers.size();
    QVVector<Point_t<float>> textureSizes;
    for (const boost::shared_ptr<FontLayer>& layer : layers) {
        boost::shared_ptr<ImageFrame> frame = firstSharedElement(layerImage(layer.get()));
        const bool usable = frame && frame->rect.width > 0 && frame->rect.height > 0;
        textureSizes.push_back(usable ? Point_t<float>{static_cast<float>(frame->rect.width),
                                                       static_cast<float>(frame->rect.height)}
                                      : Point_t<float>{0.0f, 0.0f});
    }
    quadLists.resize(layerCount);
    // A layer with nothing to sample from gets an empty list and is skipped below.
    for (int32_t m = 0; m < layerCount; ++m) quadLists[m].resize(textureSizes[m].x > 0.0f ? total : 0);

    // k counts the letters that get quads, over all lines, and is the same slot index in every
    // layer's list.
    int32_t k = 0;
    LetterLayout layout;
    for (const TextLine& line : lines) {
        layout.letters.clear();
        layoutLetters(line.text, layout, extraSpacing, 0, -1);
        CharCursor cursor(line.text);
        for (int32_t j = 0; j < layout.letters.size(); ++j) {
            // The cursor steps once per laid-out letter, so r belongs to letter j.
            const uint32_t r = resolveChar(cursor.next());
            if (r == 0 || isWhiteSpace(r)) continue;
            const float px = line.x + layout.letters[j].left;
            const float py = line.y + layout.letters[j].top;
            const Glyph* found = findGlyph(r);
            const Glyph& g = found ? *found : defaultGlyph;
            for (int32_t m = 0; m < layerCount; ++m) {
                const Point_t<float> size = textureSizes[m];
                if (size.x <= 0.0f) continue;
                const float pad = layers[m]->padding;
                // Existing quad objects are overwritten in place; a new one is made only for an
                // empty slot.
                boost::shared_ptr<Quad>& slot = quadLists[m][k];
                if (!slot) slot = Quad::makeShared();
                *slot = Quad(px - pad, py - pad, g.sw + 2.0f * pad, g.sh + 2.0f * pad);
                // Each atlas column and row to the left and above adds twice the layer's padding.
                // Example: ix 3, pad 2 and sx 40 give left 52; with sw 10 the right edge is 66,
                // both divided by the texture width.
                const float left = static_cast<float>(g.ix) * 2.0f * pad + g.sx;
                const float top = static_cast<float>(g.iy) * 2.0f * pad + g.sy;
                slot->setUVRect(left / size.x, top / size.y, (left + g.sw + 2.0f * pad) / size.x,
                                (top + g.sh + 2.0f * pad) / size.y);
            }
            ++k;
        }
    }
    for (int32_t m = 0; m < layerCount; ++m) {
        // Lists left empty for layers without a texture are not grown.
        if (quadLists[m].size() > k) quadLists[m].resize(k);
    }
}

// ---- Drawing

void BitmapFont::draw(Graphics& graphics, const QVVector<QuadList>& quadLists, const QVVector<Color>* colours) {
    const Color own = graphics.color;
    float alpha = own.a;
    const QVVector<Color>& stack = graphics.getColorStack();
    // The parent colour's alpha scales the context's own unless the context ignores parents'
    // alpha.
    if (!stack.empty() && !graphics.hasFlag(kIgnoreParentsAlpha)) alpha *= stack.back().a;
    if (alpha == 0.0f || graphics.scaleX == 0.0f || graphics.scaleY == 0.0f) return;

    // The quads carry their own texture coordinates: the context draws them as plain images.
    const boost::shared_ptr<ImageFrame> savedFrame = graphics.imageFrame;
    const boost::shared_ptr<Quad> savedQuad = graphics.quad;
    const bool savedQuadOwned = graphics.quadOwned;
    const uint32_t savedFlip = graphics.flip;
    const Rectangle_t<float> savedTile = graphics.tileRect;
    const int32_t savedStyle = graphics.drawStyle;
    graphics.flip = 0;
    graphics.tileRect = {0.0f, 0.0f, 1.0f, 1.0f};
    graphics.drawStyle = GraphicsSettings::kDrawImage;

    graphics.pushColor(own);
    // The last layer draws first, so the first layer ends up on top.
    for (int32_t m = layers.size() - 1; m >= 0; --m) {
        // Layers beyond the lists given are left out.
        if (m >= quadLists.size()) continue;
        const FontLayer& layer = *layers[m];
        boost::shared_ptr<ImageFrame> frame = firstSharedElement(layerImage(&layer));
        if (!frame) continue;
        // A caller colour replaces the whole colour; otherwise the layer's tint takes the place of
        // the RGB while the context's own alpha stays.
        if (colours && m < colours->size()) {
            if ((*colours)[m].a == 0.0f) continue;
            graphics.color = (*colours)[m];
        } else {
            graphics.color = own;
            graphics.color.setRGB(layer.color);
        }
        graphics.setImageFrame(frame);
        for (const boost::shared_ptr<Quad>& quad : quadLists[m]) {
            if (!quad) continue;
            // Each quad is shared into the context before drawing it with the layer's frame.
            graphics.shareQuad(quad);
            graphics.draw();
        }
    }
    graphics.popColor();

    graphics.color = own;
    graphics.setImageFrame(savedFrame);
    graphics.quad = savedQuad;
    graphics.quadOwned = savedQuadOwned;
    graphics.flip = savedFlip;
    graphics.tileRect = savedTile;
    graphics.drawStyle = savedStyle;
}

// ---- State

Color BitmapFont::getTextColor() const { return layers.empty() ? Color(1.0f, 0.0f, 0.0f, 0.0f) : layers.back()->color; }

bool BitmapFont::isEmpty() const {
    // Whether the first layer is empty decides; without layers the main image is asked.
    const boost::shared_ptr<Image>& image = layerImage(layers.empty() ? nullptr : layers[0].get());
    return !image || image->getFrameCount() == 0;
}

boost::shared_ptr<FontLayer> BitmapFont::getLayer(int32_t index) const {
    // An index outside the layers gives an empty pointer.
    if (index < 0 || index >= layers.size()) return {};
    return layers[index];
}

}  // namespace QV
