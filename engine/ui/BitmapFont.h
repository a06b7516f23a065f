#pragma once
#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <unordered_map>

#include "engine/ui/Font.h"

namespace QV {
class LuaVar;
class PropertyNode;

// The metrics of one glyph: its place in the atlas grid and in the unpadded atlas, the size of
// its picture, the picture's offset from the pen and the top of the line, its advance, and the
// extra advance when a given character follows it. Everything is 0 in a new entry.
struct Glyph {
    int32_t ix = 0;       // atlas column: each column to the left adds twice a layer's padding
    int32_t iy = 0;       // atlas row, the same vertically
    float sx = 0.0f;      // picture's left in the unpadded atlas, pixels
    float sy = 0.0f;      // picture's top in the unpadded atlas
    float sw = 0.0f;      // picture size
    float sh = 0.0f;
    float bx = 0.0f;      // picture offset from the pen
    float by = 0.0f;      // picture offset from the top of the line
    float width = 0.0f;   // advance
    std::unordered_map<uint32_t, float> kerning;  // next character -> extra advance
};

// The engine's font: glyph pictures in one or more atlas layers (each its own image, tint and
// glyph margin), glyph metrics by code point, kerning pairs, a few global metrics and four
// substitution groups (quotes, apostrophes, degree signs, dashes) for characters the font lacks.
// Made by the font resource from a description (a Lua table or the "font" node of a property
// file) and its main image; the resource then adds the layers. Missing or wrongly typed keys keep
// their defaults. Owned through shared pointers. Main thread only.
class BitmapFont : public Font {
public:
    // Code points 32..255 answer from a byte table before the glyph map is asked.
    static constexpr uint32_t kTableFirst = 32;
    static constexpr uint32_t kTableLast = 255;
    static constexpr int32_t kSubstitutionGroupCount = 4;

    // mainImage may be empty: layers without an image of their own then draw nothing.
    BitmapFont(const LuaVar& description, boost::shared_ptr<Image> mainImage);
    BitmapFont(const PropertyNode& description, boost::shared_ptr<Image> mainImage);
    ~BitmapFont() override;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Font
    // Layers last to first, so the first ends on top; nothing when the effective alpha or a scale
    // of the context is 0. A colour entry with alpha 0 leaves its layer out. The context's own
    // state is restored afterwards.
    void draw(Graphics& graphics, const QVVector<QuadList>& quadLists, const QVVector<Color>* colours) override;
    // The first character of the whole text stands at the pen whatever its bx; kerning reads the
    // text's next character even beyond the range.
    void layoutLetters(const utf8string& text, LetterLayout& out, float extraSpacing, int32_t first,
                       int32_t count) const override;
    // Quads reuse the caller's objects. A layer with no image while the font has no main image
    // either has nothing to sample from: its list is left empty.
    void prepareQuads(QVVector<QuadList>& quadLists, const QVVector<TextLine>& lines,
                      float extraSpacing) const override;
    // An empty range gives the largest padding for kAdvanceEnd on a non-empty text, else 0.
    float measure(const utf8string& text, float extraSpacing, int32_t which, int32_t first,
                  int32_t count) const override;
    bool hasChar(uint32_t codePoint) const override { return resolveChar(codePoint) != 0; }
    bool getFlagB() const override { return flagB; }
    void setFlagB(bool on) override { flagB = on; }
    bool getFlagA() const override { return flagA; }
    // Twice the largest padding plus the tallest glyph.
    float getHeight() const override { return 2.0f * maxPadding + glyphHeight; }
    float getBaseline() const override { return baseline; }
    float getCharSpacing() const override { return charSpacing; }
    // The description's line height when above 0, else getHeight.
    float getLineHeight() const override { return lineHeight > 0.0f ? lineHeight : getHeight(); }
    // The last layer's tint; opaque black without layers.
    Color getTextColor() const override;
    // The first layer's image (else the main image) has no frame.
    bool isEmpty() const override;
    boost::shared_ptr<FontLayer> getLayer(int32_t index) const override;
    int32_t getLayerCount() const override { return layers.size(); }
    float getMaxPadding() const override { return maxPadding; }

    // BitmapFont
    // Appends the layer and raises the largest padding to its padding; an empty layer is refused.
    void addLayer(const boost::shared_ptr<FontLayer>& layer);
    // The code point whose glyph stands for c: c itself when it has a glyph or is white space, else
    // the first member of a substitution group holding c that has a glyph; 0 when none does.
    uint32_t resolveChar(uint32_t c) const;
    // The glyph drawn for c: the entry resolveChar names, else the default glyph.
    const Glyph& glyphFor(uint32_t c) const;
    // The glyph map's own entry for c; null when there is none.
    const Glyph* findGlyph(uint32_t c) const;
    // Twice the space's advance, the mean bx of all entries, nothing else.
    const Glyph& getDefaultGlyph() const { return defaultGlyph; }
    const std::unordered_map<uint32_t, Glyph>& getGlyphs() const { return glyphs; }
    float getGlyphHeight() const { return glyphHeight; }
    const boost::shared_ptr<Image>& getMainImage() const { return mainImage; }
    // What a layer draws from: its own image, else the main image (either may be empty).
    const boost::shared_ptr<Image>& layerImage(const FontLayer* layer) const {
        return layer && layer->image ? layer->image : mainImage;
    }
    const QVVector<utf8string>& getSubstitutionGroups() const { return substitutionGroups; }

private:
    explicit BitmapFont(boost::shared_ptr<Image> mainImage);
    void readLua(const LuaVar& description);
    void readProperties(const PropertyNode& description);
    // The entries of U+0020, U+00A0 and U+2002 for a space advance.
    void setSpaces(float spaceWidth);
    // The entry of c, created (all zero) when missing.
    Glyph& entry(uint32_t c);
    // Stores amount for every pair of one kerning run (escapes decoded; a run whose leading escape
    // is malformed is skipped).
    void addKerningRun(const utf8string& run, float amount);
    // The byte table and the default glyph, once every entry exists.
    void finish();

    boost::shared_ptr<Image> mainImage;
    QVVector<boost::shared_ptr<FontLayer>> layers;
    std::unordered_map<uint32_t, Glyph> glyphs;
    float charSpacing = 0.0f;
    float lineHeight = 0.0f;
    float glyphHeight = 0.0f;
    float baseline = 0.0f;
    bool flagA = false;
    bool flagB = true;
    float maxPadding = 0.0f;
    Glyph defaultGlyph;
    QVVector<utf8string> substitutionGroups;
    std::array<uint8_t, kTableLast - kTableFirst + 1> hasGlyph{};
};

}  // namespace QV
