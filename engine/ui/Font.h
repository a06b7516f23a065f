#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <utility>

#include "engine/core/BaseObject.h"
#include "engine/core/Color.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class Graphics;
class Image;
class Quad;

// One image layer of a font: an atlas (empty: the font's main image stands in), the margin in
// pixels its image keeps around every glyph, and the tint it is drawn with. Owned by the font
// through a shared pointer; callers may hold it longer.
struct FontLayer {
    FontLayer() = default;
    FontLayer(boost::shared_ptr<Image> layerImage, float layerPadding, const Color& layerColor)
        : image(std::move(layerImage)), padding(layerPadding), color(layerColor) {}

    boost::shared_ptr<Image> image;
    float padding = 0.0f;
    Color color;
};

// Where one character of a text goes, in text units from the start of the laid-out range.
struct LetterBox {
    float left = 0.0f;         // left edge of the glyph picture
    float top = 0.0f;          // top edge of the glyph picture
    float paddedRight = 0.0f;  // right edge plus the font's largest layer padding
    float advanceEnd = 0.0f;   // pen position after the character, spacing included
    float extent = 0.0f;       // right edge; plus the padding for the text's last character
};

// The boxes of a laid-out range and the largest of their last three values.
struct LetterLayout {
    QVVector<LetterBox> letters;
    float maxPaddedRight = 0.0f;
    float maxAdvanceEnd = 0.0f;
    float maxExtent = 0.0f;
};

// One line of a label's text and the position of its origin in the label.
struct TextLine {
    utf8string text;
    float x = 0.0f;
    float y = 0.0f;
};

// The quads of one layer, one per visible letter; owned by the caller and reused between calls.
using QuadList = QVVector<boost::shared_ptr<Quad>>;

// What labels draw their text with: measuring, letter layout, the textured quads of every
// visible letter per layer, and drawing those. The operations keep this order; implementations
// override them all. Owned through shared pointers (the font resource holds the one it made).
// Main thread only.
class Font : public BaseObject {
public:
    // Which maximum measure answers.
    enum Measure : int32_t { kPaddedRight = 0, kAdvanceEnd = 1, kExtent = 2 };

    ~Font() override = default;

    // The description's "size": the height the font was drawn for, which labels scale their text
    // size against; 0 when the description gave none.
    float getSize() const { return size; }

    // Draws the quads of each layer (quadLists[m] for layer m) into the context. colours, when
    // given, replace the layers' own tints entry by entry.
    virtual void draw(Graphics& graphics, const QVVector<QuadList>& quadLists, const QVVector<Color>* colours) = 0;
    // Appends one box per character of text[first, first + count) (a negative count: to the end).
    virtual void layoutLetters(const utf8string& text, LetterLayout& out, float extraSpacing, int32_t first,
                               int32_t count) const = 0;
    // Rebuilds the quad lists, one list per layer, for the lines at their positions.
    virtual void prepareQuads(QVVector<QuadList>& quadLists, const QVVector<TextLine>& lines,
                              float extraSpacing) const = 0;
    // One maximum of the range's layout (Measure).
    virtual float measure(const utf8string& text, float extraSpacing, int32_t which, int32_t first,
                          int32_t count) const = 0;
    // Whether the font draws something of its own for the character (itself or a substitute).
    virtual bool hasChar(uint32_t codePoint) const = 0;
    // Two flags whose use is not settled: B is true, A false, for every font made so far.
    virtual bool getFlagB() const = 0;
    virtual void setFlagB(bool on) = 0;
    virtual bool getFlagA() const = 0;
    virtual float getHeight() const = 0;
    virtual float getBaseline() const = 0;
    virtual float getCharSpacing() const = 0;
    virtual float getLineHeight() const = 0;
    virtual Color getTextColor() const = 0;
    // True when the font has no picture to draw from.
    virtual bool isEmpty() const = 0;
    // Empty for an index outside the layers.
    virtual boost::shared_ptr<FontLayer> getLayer(int32_t index) const = 0;
    virtual int32_t getLayerCount() const = 0;
    virtual float getMaxPadding() const = 0;

protected:
    float size = 0.0f;
};

}  // namespace QV
