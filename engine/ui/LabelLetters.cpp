// The letter-animated label: letters rebuilt from the label's glyph quads in the draw after a
// text change, and the container kept at minus the anchor point.
#include "engine/ui/LabelLetters.h"

#include <algorithm>

#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/ui/BitmapFont.h"

namespace QV {
namespace {

// Whether the layer's image can be drawn: only then does its letter take a colour.
bool hasTexture(const boost::shared_ptr<Image>& image) {
    if (!image) return false;
    boost::shared_ptr<ImageFrame> frame = image->getFrame(0);
    return frame && frame->getImageData();
}

}  // namespace

LabelLetters::LabelLetters() : container(new GameNode()) {
    setLuaClass("LabelLetters");
    addChild(container.get());
    setFlag(kColorChildren, true);
}

LabelLetters::~LabelLetters() {
    removeLetters();
    bitmapFont.reset();
    container = nullptr;
}

// ---- Drawing

void LabelLetters::draw(Graphics& /*graphics*/) {
    if (!dirty) return;
    dirty = false;
    removeLetters();
    if (bitmapFont) buildLetters();
}

void LabelLetters::removeLetters() {
    for (const QVVector<SmartPtr<Sprite>>& list : letters) {
        for (const SmartPtr<Sprite>& letter : list) {
            if (letter) letter->setObsolete(true);
        }
    }
    letters.clear();
}

void LabelLetters::buildLetters() {
    updateLayout();
    const QVVector<QuadList>& glyphs = getLayerGlyphs();
    if (!bitmapFont || glyphs.empty()) return;

    // The letters are counted on a layer of the largest padding: its quads are the visible
    // letters, whatever the other layers hold.
    const float padding = bitmapFont->getMaxPadding();
    int32_t counted = 0;
    for (int32_t m = 0; m < bitmapFont->getLayerCount(); ++m) {
        boost::shared_ptr<FontLayer> layer = bitmapFont->getLayer(m);
        if (layer && layer->padding == padding) {
            counted = m;
            break;
        }
    }
    const int32_t n = counted < glyphs.size() ? glyphs[counted].size() : 0;
    const QVVector<Color>& colours = getLayerColors();

    for (int32_t m = glyphs.size() - 1; m >= 0; --m) {
        letters.push_back(QVVector<SmartPtr<Sprite>>());
        QVVector<SmartPtr<Sprite>>& list = letters.back();
        const QuadList& quads = glyphs[m];
        boost::shared_ptr<FontLayer> layer = bitmapFont->getLayer(m);
        const boost::shared_ptr<Image> image = bitmapFont->layerImage(layer.get());
        // A layer may hold fewer quads than the counted one (a layer with nothing to draw
        // from has none): its missing letters are left out.
        const int32_t available = std::min(n, quads.size());
        for (int32_t i = 0; i < available; ++i) {
            if (!quads[i]) continue;
            SmartPtr<Sprite> letter(image ? new Sprite(0.0f, 0.0f, image) : new Sprite(0.0f, 0.0f));
            Quad glyph = *quads[i];
            const Rectangle_t<float> bounds = glyph.getBounds();
            const float x0 = glyph.corners[0].x;
            const float y0 = glyph.corners[0].y;
            letter->setPosition(x0 + bounds.width / 2.0f + padding, y0 + bounds.height / 2.0f + padding);
            glyph.translate({-x0, -y0});
            letter->copyQuad(glyph);
            letter->setAnchorKind(AnchorValue::kCenter);
            if (hasTexture(image)) {
                letter->setColorRGB(m < colours.size() ? colours[m] : layer->color);
            }
            list.push_back(letter);
            container->addChild(letter.get());
        }
    }

    setImage({});
    const Rectangle_t<float> own = quad ? quad->getBounds() : Rectangle_t<float>{0.0f, 0.0f, 0.0f, 0.0f};
    setSize(own.width, own.height);
    placeContainer();
}

void LabelLetters::placeContainer() { container->setPosition(-anchor.x, -anchor.y); }

// ---- Settings

void LabelLetters::reset() {
    Label::reset();
    removeLetters();
    bitmapFont.reset();
    dirty = true;
    setFlag(kColorChildren, true);
    placeContainer();
}

void LabelLetters::setup(const LuaVar& desc) {
    Label::setup(desc);
    bitmapFont = boost::dynamic_pointer_cast<BitmapFont>(getFont());
}

void LabelLetters::setText(const utf8string& value) {
    Label::setText(value);
    dirty = true;
}

void LabelLetters::setFont(const boost::shared_ptr<Font>& value) {
    Label::setFont(value);
    bitmapFont = boost::dynamic_pointer_cast<BitmapFont>(value);
}

void LabelLetters::setAnchorKind(int32_t kind) {
    Label::setAnchorKind(kind);
    placeContainer();
}

void LabelLetters::setAnchor(const AnchorValue& value) {
    Label::setAnchor(value);
    placeContainer();
}

void LabelLetters::setAnchorPoint(float x, float y) {
    Label::setAnchorPoint(x, y);
    placeContainer();
}

// ---- Factory

SmartPtr<GameNode> LabelLetters::LabelLettersFactory::create(const LuaVar& desc) {
    SmartPtr<LabelLetters> label(new LabelLetters());
    LuaObject& scriptable = *label;
    scriptable.setup(desc);
    scriptable.layout();
    return label;
}

}  // namespace QV
