#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Factory.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/modifiers/iLayerColors.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Font.h"

namespace QV {
class AnimTree;
class Graphics;
class LuaState;
class LuaVar;

// How a label breaks its text into lines: only at line feeds, also between words at maxWidth,
// or one line per paragraph cut with an ellipsis at maxWidth.
enum eTextWrapStyle : int32_t {
    kWrapAuto = 0,
    kWrapWord = 1,
    kWrapTruncate = 2,
};

// One line of a layout: its text, its width (font units, before the text scale) and where its
// origin lies in the label.
struct LabelLine {
    utf8string text;
    float width = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// The engine's text node: a sprite that shows one UTF-8 text in a font, broken into lines by its
// wrap style, aligned to its widest line, optionally cut with an ellipsis, scaled to a text size
// and tinted per font layer. Every setter that changes something lays the text out again at
// once (updateLayout): the glyph quads, the text box and the sprite's size always match the
// settings. Registered as "Label" (base "Sprite"). Owned through the node's reference count;
// shares its font with the resource manager. Main thread only.
class Label : public Sprite, public iLayerColors {
public:
    enum Align : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
    enum PadStyle : int32_t { kPadOffset = 0, kPadNone = 1 };
    // Layer indices outside 0 ... kMaxLayers - 1 are refused (a font has a handful of layers;
    // a bigger index is a script's mistake, not a reason to grow the colour list without end).
    static constexpr int32_t kMaxLayers = 256;

    class LabelFactory;

    // No font, an empty box, "auto".
    Label();
    // The sprite (x, y, w, h); maxWidth and maxHeight are the resulting box's size. Sets
    // "roundPos". Lays nothing out: the first effective setter does.
    Label(const boost::shared_ptr<Font>& font, float x, float y, float w, float h, eTextWrapStyle wrapStyle);
    ~Label() override;
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    // ---- GameNode
    // The sprite's reset, then every label field back to its default; no layout.
    void reset() override;
    // The font's draw of the glyph quads at the position plus the pad offset; nothing without a
    // font or glyphs, at alpha 0, or with a scale of 0.001 or less on either axis.
    void draw(Graphics& graphics) override;
    // The sprite's key groups, then "text" (set at once), "layerColor" with "layer" (set at once
    // for a duration of 0, else tweened).
    boost::shared_ptr<Modifier> createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) override;

    // ---- ToStringable: the node's text, then the text quoted with \r, \n and \t escaped.
    utf8string toString() const override;

    // ---- LuaObject (and the render state's setup): the sprite's keys, then "font" (an object,
    // or a resource name with "section"), "color0"… and "alpha0"…, "wrapStyle", "padStyle",
    // "align|alignH", "autoFitHeight", "lineHeight", "maxWidth", "maxHeight", "textSize",
    // "charSpacing", and "textID|textId" or else "text". Each key applied through its setter,
    // so the description lays out once per changed key.
    void setup(const LuaVar& desc) override;

    // ---- GraphicsSettings: nothing when the anchor stays; otherwise the sprite's, then a layout
    // (the pad offset follows the anchor kind).
    void setAnchorKind(int32_t kind) override;
    void setAnchor(const AnchorValue& value) override;
    void setAnchorPoint(float x, float y) override;

    // ---- Label, in the order subclasses override them
    // Keeps the slot after it in place; answers null.
    virtual void* reservedSlot1() const { return nullptr; }
    virtual int32_t getAlign() const { return align; }
    // Keeps the slot after it in place; does nothing.
    virtual void reservedSlot3(int32_t /*value*/) {}
    virtual void setAlign(int32_t value);
    // (padX, padY, width, height): the pad offset of the drawing and the size of the laid-out
    // text, both after the text scale but for the offset.
    virtual Rectangle_t<float>& getTextRect() { return textRect; }
    // With convertNewlines, each backslash-"n" pair becomes a line feed first. Nothing happens
    // when that gives the current text.
    virtual void setText(const utf8string& value);
    virtual const utf8string& getText() const { return text; }
    // A negative width stores 0.
    virtual void setMaxWidth(float value);
    virtual float getMaxWidth() const { return maxWidth; }
    virtual void setMaxHeight(float value);
    virtual float getMaxHeight() const { return maxHeight; }
    virtual void setTextSize(float value);
    // The set size when 0 or more, else the font's size, else 10.
    virtual float getTextSize() const;
    // getTextSize over the font's size (a size of 0 counts as 1).
    virtual float getTextScale() const;
    // Always lays out, the same font included.
    virtual void setFont(const boost::shared_ptr<Font>& value);
    virtual const boost::shared_ptr<Font>& getFont() const { return font; }
    // Both grow the colour list to the layer first (new entries opaque white), then lay out
    // when the entry changes. An index outside 0 ... kMaxLayers - 1 is refused with a log line.
    virtual void setLayerColor(const Color& value, int32_t layer);
    virtual void setLayerAlpha(float alpha, int32_t layer);
    virtual void setWrapStyle(int32_t value);
    virtual int32_t getWrapStyle() const { return wrapStyle; }
    // Applies to later setText calls; no layout.
    virtual void setConvertNewlines(bool on) { convertNewlines = on; }

    // ---- Settings that lay out when they change
    void setAutoFitHeight(bool on);
    bool isAutoFitHeight() const { return autoFitHeight; }
    void setLineHeight(float value);
    float getLineHeight() const { return lineHeight; }
    void setCharSpacing(float value);
    float getCharSpacing() const { return charSpacing; }
    void setPadStyle(int32_t value);
    int32_t getPadStyle() const { return padStyle; }
    bool getConvertNewlines() const { return convertNewlines; }

    // ---- Layer colours. Reading creates the entries up to the layer (opaque white), and the
    // font then draws those layers in them instead of in their own colours. Out-of-range
    // indices answer opaque white and create nothing.
    Color getLayerColor(int32_t layer);
    float getLayerAlpha(int32_t layer);
    const QVVector<Color>& getLayerColors() const { return layerColors; }

    // setText with the localised text of the key; nothing without the application's texts.
    void setTextID(const utf8string& id);

    // ---- Layout (LabelLayout.cpp)
    // Breaks the text into lines by the wrap style, places them, has the font build the glyph
    // quads, scales them to the text size and sizes the sprite to the text box (ceil), capped by
    // maxWidth ("word", "truncate") and by maxHeight when autoFitHeight is off. Without a font
    // nothing is laid out and the size stays.
    void updateLayout();
    // The lines of "word": breaks after the last break opportunity that still fits, a word
    // wider than the line at its widest fitting prefix (a character at least).
    void buildWrappedLines(QVVector<LabelLine>& lines) const;
    // The lines of "truncate": a paragraph that does not fit becomes its longest prefix that
    // fits with the ellipsis (U+2026 when the font has it, else "...") after it.
    void buildTruncatedLines(QVVector<LabelLine>& lines) const;
    // Measures and places the lines (aligned to the widest), fills the text box, the pad offset
    // and the line count.
    void positionLines(QVVector<LabelLine>& lines);
    int32_t getLineCount() const { return lineCount; }
    // Per font layer, the glyph quads of the last layout.
    const QVVector<QuadList>& getLayerGlyphs() const { return layerGlyphs; }

    // ---- iLayerColors (the colour tween's way in)
    Color getTweenLayerColor(int32_t layer) override { return getLayerColor(layer); }
    void setTweenLayerColor(const Color& value, int32_t layer) override { setLayerColor(value, layer); }

    // The Lua class "Label" (base "Sprite"), in LabelLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // The render state the draw context copies: the label's, positioned at the drawing position.
    using DrawState = PlacedGraphicsSettings;

    // The width of the first count characters of s (all for -1) in the font; 0 without font.
    float widthOf(const utf8string& s, int32_t count = -1) const;
    // widthOf(s) > limit, measuring no more of a long s than needed.
    bool widerThan(const utf8string& s, float limit) const;
    // The paragraphs of "word" and "truncate": the parts between line feeds, an empty one
    // included, the part after the last line feed only when it is not empty.
    QVVector<utf8string> paragraphs() const;
    // The limit of "word" and "truncate" in the font's own units.
    float unscaledLimit() const;
    // layerColors grown to hold index layer; false (one log line) for an index out of range.
    bool growLayerColors(int32_t layer, const char* caller);

    QVVector<Color> layerColors;
    QVVector<QuadList> layerGlyphs;
    boost::shared_ptr<Font> font;
    utf8string text;
    Rectangle_t<float> textRect{0.0f, 0.0f, 0.0f, 0.0f};  // (padX, padY, width, height)
    int32_t wrapStyle = kWrapAuto;
    int32_t align = kAlignLeft;
    int32_t padStyle = kPadOffset;
    bool autoFitHeight = true;
    float maxWidth = 0.0f;
    float maxHeight = 0.0f;
    float textSize = -1.0f;
    float lineHeight = -1.0f;
    float charSpacing = 0.0f;
    bool convertNewlines = true;
    int32_t lineCount = 0;

    DrawState drawState;          // reused by every draw
    QVVector<Color> drawColors;   // the colours handed to the font, reused by every draw
    QVVector<TextLine> fontLines;  // the lines handed to the font, reused by every layout
};

// Makes "Label" nodes: no font, an empty box, "auto"; then the description, then the layout
// hook of the Lua table.
class Label::LabelFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { Label::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

// Fonts reach scripts as light userdata (a label's "font"). Only an address handed out here is
// taken back, and only while that font lives, so a stray or stale address is never used. Main
// thread only.
LuaVar fontToLua(LuaState* state, const boost::shared_ptr<Font>& font);
// Empty for anything else, nil and the "null" object included.
boost::shared_ptr<Font> fontFromLua(const LuaVar& value);

}  // namespace QV
