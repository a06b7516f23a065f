// The label: its settings and their setters, layer colours, the description, drawing, the text
// form, the animation step keys and the fonts handed to scripts. The layout is LabelLayout.cpp.
#include "engine/ui/Label.h"

#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/render/Graphics.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace QV {
namespace {

// The description scans layer keys up to here at least, and further only while keys follow.
constexpr int32_t kScannedLayers = 10;

// A name's position is the value stored: "auto" is 0, "word" 1, "truncate" 2. setup passes the
// index it finds straight to the setter, so reordering a list changes the meaning of stored
// values.
const char* const kWrapStyleNames[] = {"auto", "word", "truncate"};
const char* const kPadStyleNames[] = {"offset", "none"};
const char* const kAlignNames[] = {"left", "center", "right"};

// Fonts handed to scripts, by address. Entries of fonts that died are pruned now and then.
std::unordered_map<const void*, boost::weak_ptr<Font>>& handedOutFonts() {
    // The map holds weak pointers, so handing a font to a script does not keep it alive. It is
    // keyed by raw address, so handing out a new font at a dead one's address replaces that entry.
    static std::unordered_map<const void*, boost::weak_ptr<Font>> fonts;
    return fonts;
}

// A NaN fails the self-comparison and gives 0. Values beyond int32 saturate instead of overflowing
// the cast. Examples: 3.9 gives 3, and -1e12 gives the int32 minimum.
int32_t truncated(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// A number always carries an alpha; a table carries one where the colour reader takes it.
bool carriesAlpha(const LuaVar& value) {
    if (value.isNumber()) return true;
    if (!value.isTable()) return false;
    // A table counts when its first array item is a number, or when it has an "a" or "alpha"
    // number field. A string never counts.
    return value.getIndex(1).isNumber() || value.getField("a").isNumber() || value.getField("alpha").isNumber();
}

// A number key of a description through its setter.
void readNumber(const LuaVar& desc, const char* key, Label& label, void (Label::*setter)(float)) {
    // Any value that is not a number, nil included, leaves the setting unchanged.
    LuaVar value = desc.getField(key);
    if (value.isNumber()) (label.*setter)(luaNumberToFloat(value.toNumber()));
}

}  // namespace

// The label starts with no font, a zero rectangle and auto wrapping; the factory fills it from the
// description.
Label::Label() : Label(boost::shared_ptr<Font>(), 0.0f, 0.0f, 0.0f, 0.0f, kWrapAuto) {}

Label::Label(const boost::shared_ptr<Font>& font, float x, float y, float w, float h, eTextWrapStyle wrapStyle)
    : Sprite(x, y, w, h), font(font), wrapStyle(wrapStyle) {
    // The size limits start at the rectangle given. reset later sets them to 0 instead.
    maxWidth = getWidth();
    maxHeight = getHeight();
    setFlag(kRoundPos, true);
    setLuaClass("Label");
}

Label::~Label() {
    // The animations (a tween of a layer colour, a spinner) let go of the label before its
    // fields go.
    removeAllModifiers();
}

// reset does not call updateLayout. Because layerGlyphs is emptied, draw shows nothing until the
// next layout. A textSize of -1 means the size follows the font again.
void Label::reset() {
    Sprite::reset();
    font.reset();
    text = utf8string();
    textRect = {0.0f, 0.0f, 0.0f, 0.0f};
    layerGlyphs.clear();
    lineCount = 0;
    layerColors.clear();
    wrapStyle = kWrapAuto;
    align = kAlignLeft;
    autoFitHeight = true;
    padStyle = kPadOffset;
    maxWidth = 0.0f;
    maxHeight = 0.0f;
    textSize = -1.0f;
    lineHeight = -1.0f;
    charSpacing = 0.0f;
    convertNewlines = true;
}

// ---- Setters

void Label::setAlign(int32_t value) {
    // Like the setters below, an unchanged value returns early and skips the re-layout; any change
    // lays the text out again.
    if (value == align) return;
    align = value;
    updateLayout();
}

void Label::setText(const utf8string& value) {
    utf8string copy = value;
    // The escape sequence backslash-n becomes a real newline before the comparison, so an escaped
    // text and its converted form count as equal.
    if (convertNewlines) copy.replace("\\n", "\n", true);
    if (copy == text) return;
    text = std::move(copy);
    updateLayout();
}

void Label::setMaxWidth(float value) {
    // The value is compared with getMaxWidth, and a negative value is stored as 0. Example: -5
    // stores 0.
    if (value == getMaxWidth()) return;
    maxWidth = value < 0.0f ? 0.0f : value;
    updateLayout();
}

void Label::setMaxHeight(float value) {
    if (value == getMaxHeight()) return;
    maxHeight = value;
    updateLayout();
}

void Label::setTextSize(float value) {
    if (value == getTextSize()) return;
    textSize = value;
    updateLayout();
}

float Label::getTextSize() const {
    // A negative textSize follows the font: the font's size, or 10 with no font.
    if (textSize >= 0.0f) return textSize;
    return font ? font->getSize() : 10.0f;
}

float Label::getTextScale() const {
    // Example: textSize 24 on a 12-point font gives scale 2. With no font, or a font of size 0,
    // the text size itself is returned.
    const float size = font ? font->getSize() : 0.0f;
    return size != 0.0f ? getTextSize() / size : getTextSize();
}

void Label::setFont(const boost::shared_ptr<Font>& value) {
    // There is no equality check, so setting the same font still re-lays out.
    font = value;
    updateLayout();
}

bool Label::growLayerColors(int32_t layer, const char* caller) {
    // A layer outside 0 to kMaxLayers-1 is logged and refused. A valid layer grows the list with
    // white entries up to it, which is why the getters are non-const: reading layer 3 of an empty
    // list adds four white entries.
    if (layer < 0 || layer >= kMaxLayers) {
        logf("Label: %s refused layer %d (layers are 0 to %d)\n", caller, static_cast<int>(layer),
             static_cast<int>(kMaxLayers - 1));
        return false;
    }
    while (layerColors.size() <= layer) layerColors.push_back(Color::white());
    return true;
}

void Label::setLayerColor(const Color& value, int32_t layer) {
    if (!growLayerColors(layer, "setLayerColor")) return;
    // A false result from compare counts as equal, so the layout is skipped.
    if (!layerColors[layer].compare(value)) return;
    layerColors[layer] = value;
    updateLayout();
}

void Label::setLayerAlpha(float alpha, int32_t layer) {
    if (!growLayerColors(layer, "setLayerAlpha")) return;
    Color& entry = layerColors[layer];
    if (alpha == entry.a) return;
    // Only the alpha changes. set takes the alpha first, then r, g and b.
    entry.set(alpha, entry.r, entry.g, entry.b);
    updateLayout();
}

Color Label::getLayerColor(int32_t layer) {
    // An invalid layer reads as opaque white and does not grow the list.
    if (!growLayerColors(layer, "getLayerColor")) return Color::white();
    return layerColors[layer];
}

float Label::getLayerAlpha(int32_t layer) {
    if (!growLayerColors(layer, "getLayerAlpha")) return 1.0f;
    return layerColors[layer].a;
}

void Label::setWrapStyle(int32_t value) {
    if (value == wrapStyle) return;
    wrapStyle = value;
    updateLayout();
}

void Label::setAutoFitHeight(bool on) {
    if (on == autoFitHeight) return;
    autoFitHeight = on;
    updateLayout();
}

void Label::setLineHeight(float value) {
    if (value == lineHeight) return;
    lineHeight = value;
    updateLayout();
}

void Label::setCharSpacing(float value) {
    if (value == charSpacing) return;
    charSpacing = value;
    updateLayout();
}

void Label::setPadStyle(int32_t value) {
    if (value == padStyle) return;
    padStyle = value;
    updateLayout();
}

void Label::setTextID(const utf8string& id) {
    // With no application data manager, the text stays as it was. Otherwise the looked-up text
    // goes through setText, including its newline conversion.
    DataManager* texts = getApplicationDataManager();
    if (!texts) return;
    setText(texts->getText(id));
}

// ---- Anchors

void Label::setAnchorKind(int32_t kind) {
    if (kind == anchor.kind) return;
    // The sprite takes the new anchor before updateLayout runs, so the layout sees it.
    Sprite::setAnchorKind(kind);
    updateLayout();
}

void Label::setAnchor(const AnchorValue& value) {
    if (!(value != anchor)) return;
    Sprite::setAnchor(value);
    updateLayout();
}

void Label::setAnchorPoint(float x, float y) {
    if (anchor.kind == AnchorValue::kPoint && anchor.x == x && anchor.y == y) return;
    Sprite::setAnchorPoint(x, y);
    updateLayout();
}

// ---- Description

void Label::setup(const LuaVar& desc) {
    Sprite::setup(desc);
    // A description that is not a table stops after the sprite's keys.
    if (!desc.isTable()) return;

    LuaVar value = desc.getField("font");
    if (value.isString()) {
        utf8string name = value.toString();
        if (!name.empty()) {
            utf8string section;
            // A non-empty "section" is appended before the resource lookup: font "ui" with section
            // "hd" asks for "ui:hd". With no resource manager the font is cleared; an empty name
            // leaves the font unchanged.
            if (desc.tryGetStringField("section", section) && !section.empty()) name += ":" + section;
            ResourceManager* manager = getApplicationResourceManager();
            setFont(manager ? manager->getFont(name) : boost::shared_ptr<Font>());
        }
    } else if (void* address = nullptr; value.toCppObject(address) && address) {
        // A font object: only one handed out to scripts and still alive counts.
        if (boost::shared_ptr<Font> given = fontFromLua(value)) {
            setFont(given);
        } else {
            log("Label: \"font\" ignored: it is not a live font\n");
        }
    }

    // Layer colours and alphas: the first kScannedLayers + 1 keys always, then while they follow.
    for (int32_t n = 0; n < kMaxLayers; ++n) {
        value = desc.getField(utf8string("color" + std::to_string(n)));
        // Keys color0 to color10 are always read, even with gaps. From color11 on, the first
        // missing key ends the scan.
        if (value.isNil() && n > kScannedLayers) break;
        if (value.isNumber() || value.isTable() || value.isString()) setLayerColor(colorFromLua(value), n);
    }
    for (int32_t n = 0; n < kMaxLayers; ++n) {
        value = desc.getField(utf8string("alpha" + std::to_string(n)));
        if (value.isNil() && n > kScannedLayers) break;
        // The alpha keys run after the colour keys, so alpha2 overrides any alpha that color2
        // brought.
        if (value.isNumber()) setLayerAlpha(luaNumberToFloat(value.toNumber()), n);
    }

    int index = desc.getEnumField("wrapStyle", kWrapStyleNames, 3);
    // Only a non-negative index is applied; any other result leaves the setting as it was.
    if (index >= 0) setWrapStyle(index);
    index = desc.getEnumField("padStyle", kPadStyleNames, 2);
    if (index >= 0) setPadStyle(index);
    value = desc.getField("align|alignH");
    if (value.isString()) {
        index = value.toEnumIndex(kAlignNames, 3);
        if (index >= 0) setAlign(index);
    }
    bool on = false;
    if (desc.tryGetBool("autoFitHeight", on)) setAutoFitHeight(on);
    readNumber(desc, "lineHeight", *this, &Label::setLineHeight);
    // maxWidth goes through setMaxWidth, so a negative value becomes 0.
    readNumber(desc, "maxWidth", *this, &Label::setMaxWidth);
    readNumber(desc, "maxHeight", *this, &Label::setMaxHeight);
    readNumber(desc, "textSize", *this, &Label::setTextSize);
    readNumber(desc, "charSpacing", *this, &Label::setCharSpacing);

    utf8string id;
    // When "textID" or "textId" is present, "text" is not read, even if the lookup changes
    // nothing.
    if (desc.tryGetStringField("textID|textId", id)) {
        setTextID(id);
    } else if (utf8string given; desc.tryGetStringField("text", given)) {
        setText(given);
    }
}

// ---- Drawing and text form

void Label::draw(Graphics& graphics) {
    // Nothing is drawn before a layout has made glyphs, nor when the label is fully transparent or
    // scaled to almost nothing on either axis. The negated comparisons also skip NaN values.
    if (!font || layerGlyphs.empty()) return;
    if (!(color.a > 0.0f) || !(std::fabs(scaleX) > 0.001f) || !(std::fabs(scaleY) > 0.001f)) return;
    drawState.copyFrom(*this);
    // The text is drawn at the node's position plus the text rectangle's offset, using the member
    // drawState as scratch.
    drawState.x = GameNode::getX() + textRect.x;
    drawState.y = GameNode::getY() + textRect.y;
    graphics.copyFrom(drawState);
    // Every layer gets a colour: its entry, else its own. The font pushes the label's colour and
    // then draws each layer in the colour given, so the label's alpha applies once whether a
    // layer has an entry or not.
    drawColors = layerColors;
    // Example: two colour entries on a four-layer font leave layers 2 and 3 to take their font
    // layer's colour, or white where the layer is missing.
    for (int32_t m = drawColors.size(); m < font->getLayerCount(); ++m) {
        boost::shared_ptr<FontLayer> layer = font->getLayer(m);
        drawColors.push_back(layer ? layer->color : Color::white());
    }
    font->draw(graphics, layerGlyphs, &drawColors);
}

utf8string Label::toString() const {
    std::string escaped;
    // Only \r, \n and \t are escaped, byte by byte. Quotes and multi-byte UTF-8 pass through
    // unchanged.
    escaped.reserve(static_cast<size_t>(text.byteLength()));
    for (char c : text.str()) {
        switch (c) {
            case '\r': escaped += "\\r"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            default: escaped += c; break;
        }
    }
    return GameNode::toString() + " \"" + utf8string(std::move(escaped)) + "\"; ";
}

// ---- Animation steps

boost::shared_ptr<Modifier> Label::createAnimationStep(AnimTree* tree, const LuaVar& step, int32_t duration) {
    // The sprite's step keys are added first. last ends up as the most recent modifier added, or
    // the sprite's result when this step adds none.
    boost::shared_ptr<Modifier> last = Sprite::createAnimationStep(tree, step, duration);
    if (!tree || !step.isTable()) return last;
    // The closures hold a weak pointer, so a step that fires after the label is gone does nothing.
    WeakPtr<Label> self(this);

    LuaVar value = step.getField("text");
    if (value.isString()) {
        const utf8string newText = value.toString();
        auto m = makeModifierFunction(nullptr, [self, newText] {
            if (SmartPtr<Label> alive = self.lock()) alive->setText(newText);
        });
        if (ModifierPtr added = tree->addAnimation(this, m, duration)) last = added;
    }

    value = step.getField("layerColor");
    if (value.isTable() || value.isNumber() || value.isString()) {
        const FractionFunctionPair pair = readEaseStyle(step);
        // Parsing starts from the label's own colour, so any channel the value leaves out keeps
        // the label's value. The packed form is refreshed afterwards.
        Color colour = color;
        parseColor(colour, value);
        colour.packed = colour.pack();
        const bool withAlpha = carriesAlpha(value);
        LuaVar layerValue = step.getField("layer");
        // The layer defaults to 0 and is truncated. An out-of-range layer drops only the colour
        // step, because the text step may already have been added.
        const int32_t layer = layerValue.isNumber() ? truncated(layerValue.toNumber()) : 0;
        if (layer < 0 || layer >= kMaxLayers) {
            logf("Label: step key \"layerColor\" refused layer %d\n", static_cast<int>(layer));
            return last;
        }
        ModifierPtr m;
        // With duration 0, the colour is set in one call through setLayerColor. Otherwise a
        // ModifierColor tween uses the step's ease curves and is told whether the value carried an
        // alpha.
        if (duration == 0) {
            m = makeModifierFunction(nullptr, [self, colour, layer] {
                if (SmartPtr<Label> alive = self.lock()) alive->setLayerColor(colour, layer);
            });
        } else {
            auto tween = ModifierColor::create(this, colour, layer, duration, withAlpha);
            tween->setCurves(pair);
            m = tween;
        }
        if (ModifierPtr added = tree->addAnimation(this, m, duration)) last = added;
    }
    return last;
}

// ---- Factory

SmartPtr<GameNode> Label::LabelFactory::create(const LuaVar& desc) {
    SmartPtr<Label> label(new Label());
    LuaObject& scriptable = *label;
    // The description is applied, then the layout, before the label is returned.
    scriptable.setup(desc);
    scriptable.layout();
    return label;
}

// ---- Fonts handed to scripts

LuaVar fontToLua(LuaState* state, const boost::shared_ptr<Font>& font) {
    // A null font becomes nil.
    if (!font) return LuaVar(state);
    auto& fonts = handedOutFonts();
    static size_t pruneAt = 64;
    // Expired entries are swept only when the map reaches pruneAt. The next threshold is twice the
    // survivors, and never below 64. Example: at 64 entries, 10 live set the next sweep at 64, and
    // 50 live set it at 100.
    if (fonts.size() >= pruneAt) {
        std::erase_if(fonts, [](const auto& entry) { return entry.second.expired(); });
        pruneAt = std::max<size_t>(64, 2 * fonts.size());
    }
    // Handing out the same address again overwrites its entry, so the address now leads to the
    // newest font.
    fonts[font.get()] = font;
    return LuaVar::fromPointer(state, font.get());
}

boost::shared_ptr<Font> fontFromLua(const LuaVar& value) {
    void* address = nullptr;
    // Only an address found in the map whose font is still alive at that address comes back.
    // Anything else returns null, which setup logs as not a live font.
    if (!value.toCppObject(address) || !address) return {};
    auto& fonts = handedOutFonts();
    auto it = fonts.find(address);
    if (it == fonts.end()) return {};
    boost::shared_ptr<Font> font = it->second.lock();
    if (!font || font.get() != address) return {};
    return font;
}

}  // namespace QV
